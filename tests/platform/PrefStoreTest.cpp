/*
 * Checks that saved preferences read back correctly, survive a restart or a kill, and cope with
 * files that are damaged, foreign, locked or impossible to create. One parameterised suite holds
 * the memory and SQLite stores to the same contract; the remaining store tests prepare a file in a
 * temporary directory, open a SqlitePrefStore on it and look at values, log lines and moved files.
 * Stores sit in inner blocks where the next step needs them closed first. The last test covers the
 * choice of the default data directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/PrefStore.h"
#include "tests/platform/TempDir.h"

namespace wm {
namespace {
namespace fs = std::filesystem;

// Finds the files a store has moved aside, by name prefix. A write-ahead log moved along with its
// database is skipped, so one bad database counts as one copy.
std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0 &&
            e.path().string().find("-wal") == std::string::npos)
            out.push_back(e.path());
    return out;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs raw SQL behind the store's back, to plant content the store itself would not write. A
// failed ASSERT leaves only this helper, and the calling test carries on.
void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The contract both stores share.
class PrefStoreContract : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        Debug::SetEcho(false);
        // Wrapped in std::string so that the text is compared; two const char* would compare by
        // address.
        if (std::string(GetParam()) == "memory")
            store_ = std::make_unique<MemoryPrefStore>();
        else
            store_ = std::make_unique<SqlitePrefStore>(dir_.path());
    }
    test::TempDir dir_;
    // Declared after dir_ so that it is destroyed first, closing the database before its directory
    // object goes.
    std::unique_ptr<IPrefStore> store_;
};

TEST_P(PrefStoreContract, AbsentKeysReadAsTheDefault) {
    EXPECT_EQ(store_->GetInt("CurrentLevel", 1), 1);
    EXPECT_EQ(store_->GetString("Current_Ball_Type", "Reguler_Ball"), "Reguler_Ball");
    EXPECT_FALSE(store_->HasKey("CurrentLevel"));
}

TEST_P(PrefStoreContract, ValuesRoundTrip) {
    // The explicit length keeps all three bytes; without it the string would end at the NUL and
    // hold just "a".
    const std::string nul("a\0b", 3);
    for (int v : {0, 1, -1, INT_MIN, INT_MAX}) {
        store_->SetInt("n", v);
        // The default 42 is not among the values tried, so a lost write cannot pass as a good
        // read. "def" does the same for the strings below, where an empty string must stay
        // distinct from an absent key.
        EXPECT_EQ(store_->GetInt("n", 42), v);
    }
    for (const std::string& s :
         {std::string(), std::string("Primimum_Ball"), std::string("ünï ✓"), nul}) {
        store_->SetString("t", s);
        EXPECT_EQ(store_->GetString("t", "def"), s);
    }
    // Keys are data, never SQL.
    const std::string evil = "x'); DROP TABLE prefs; --";
    store_->SetInt(evil, 7);
    store_->SetInt("BallSKinReguler_Ball3", 1);
    EXPECT_EQ(store_->GetInt(evil, 0), 7);
    EXPECT_EQ(store_->GetInt("BallSKinReguler_Ball3", 0), 1);
    EXPECT_EQ(store_->GetInt("", 5), 5);
}

TEST_P(PrefStoreContract, ReadingTheOtherKindGivesTheDefault) {
    // Nothing is converted between kinds: the integer 3 does not read as "3", and further down the
    // string "3" does not read as 3. HasKey ignores the kind.
    store_->SetInt("k", 3);
    EXPECT_EQ(store_->GetString("k", "def"), "def");
    EXPECT_TRUE(store_->HasKey("k"));
    store_->SetString("k", "3");  // the key changes kind
    EXPECT_EQ(store_->GetInt("k", -9), -9);
    EXPECT_EQ(store_->GetString("k", ""), "3");
    store_->DeleteKey("k");
    EXPECT_FALSE(store_->HasKey("k"));
    EXPECT_EQ(store_->GetString("k", "gone"), "gone");
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreContract, ::testing::Values("memory", "sqlite"));

TEST(SqlitePrefStore, ValuesOutliveTheStoreObject) {
    test::TempDir dir;
    {
        SqlitePrefStore s(dir.path() / "nested" / "dir");
        ASSERT_TRUE(s.IsPersistent());
        s.SetInt("CurrentLevel", 12);
        s.SetString("Current_Ball_Type", "Primimum_Ball");
    }
    SqlitePrefStore s(dir.path() / "nested" / "dir");
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 12);
    EXPECT_EQ(s.GetString("Current_Ball_Type", ""), "Primimum_Ball");
}

// The child reports through a pipe once both setters have returned, then sleeps until killed.
// SIGKILL runs no destructors, so whatever the parent reads back must have reached the file during
// the calls themselves.
TEST(SqlitePrefStore, WriteSurvivesSigkillRightAfterItReturns) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        {
            SqlitePrefStore s(dir.path());
            s.SetInt("CurrentLevelNumber", 77);
            s.SetString("Current_Ball_Type", "Primimum_Ball");
            char done = 1;
            if (write(fds[1], &done, 1) != 1) _exit(3);
            for (;;) pause();  // killed here, with the store still open
        }
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 and the
    // test fail, rather than block forever.
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Debug::Clear();
    SqlitePrefStore s(dir.path());
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.GetInt("CurrentLevelNumber", 1), 77);
    EXPECT_EQ(s.GetString("Current_Ball_Type", ""), "Primimum_Ball");
    // Files left behind by a killed process must not be mistaken for damage.
    EXPECT_TRUE(CorruptCopies(dir.path()).empty());
}

// One way to spoil the database file. The name also becomes the test's suffix, so it may hold only
// letters, digits and underscores.
struct BadFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class SqlitePrefStoreRecovery : public ::testing::TestWithParam<BadFile> {};

TEST_P(SqlitePrefStoreRecovery, MovesTheBadFileAsideAndStartsFresh) {
    Debug::SetEcho(false);
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    GetParam().make(file);
    // Taken before the store opens the file, to prove later that the moved copy is byte for byte
    // the same.
    const std::string before = ReadFile(file);
    Debug::Clear();

    SqlitePrefStore s(dir.path());
    EXPECT_TRUE(s.IsPersistent());
    // No maker writes this key, so it must be absent even if readable rows are carried over from
    // the damaged file.
    EXPECT_FALSE(s.HasKey("CurrentLevel"));
    s.SetInt("CurrentLevel", 4);
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 4);

    auto copies = CorruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), before);
    bool logged = false;
    for (auto& l : Debug::PeekLines())
        logged |= l.level == LogLevel::Error && l.text.find("unreadable") != std::string::npos &&
                  l.text.find(copies[0].string()) != std::string::npos;
    EXPECT_TRUE(logged) << "expected one error line naming the moved file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqlitePrefStoreRecovery,
    ::testing::Values(BadFile{"garbage",
                              [](const fs::path& f) {
                                  std::string junk(5000, '\0');
                                  // Gives 0, 138, 25 and so on, repeating every 251 bytes, so the
                                  // file lacks the header text that begins a SQLite database.
                                  for (size_t i = 0; i < junk.size(); ++i)
                                      junk[i] = char(i * 7919 % 251);
                                  WriteFile(f, junk);
                              }},
                      BadFile{"foreign_schema",
                              [](const fs::path& f) {
                                  // A valid SQLite database without the prefs table: SQLite opens
                                  // it, yet the store must still set it aside.
                                  Sql(f, "CREATE TABLE scores(id INTEGER, pts REAL)");
                              }},
                      BadFile{"damaged_pages",
                              [](const fs::path& f) {
                                  {
                                      SqlitePrefStore s(f.parent_path());
                                      for (int i = 0; i < 3000; ++i)
                                          s.SetString("key" + std::to_string(i),
                                                      std::string(40, 'v'));
                                  }
                                  std::string bytes = ReadFile(f);
                                  ASSERT_GT(bytes.size(), 12000u);
                                  // Starts 100 bytes into the second 4096-byte page and ends
                                  // inside the third. The first page, with the file header and
                                  // schema, stays intact, so the damage shows only when later
                                  // pages are read. The size check above keeps the loop in bounds.
                                  for (size_t i = 4096 + 100; i < 12000; ++i) bytes[i] = char(0xA5);
                                  WriteFile(f, bytes);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefStore, FallsBackToMemoryWhenNoFileCanBeMade) {
    Debug::SetEcho(false);
    test::TempDir dir;
    const fs::path notADir = dir.path() / "file";
    WriteFile(notADir, "x");
    Debug::Clear();
    // A directory cannot be created beneath a regular file, so the store has nowhere to put its
    // database.
    SqlitePrefStore s(notADir / "data");
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(Debug::Contains("kept in memory"));
    s.SetInt("CurrentPercentage", 40);
    EXPECT_EQ(s.GetInt("CurrentPercentage", 0), 40);
}

TEST(SqlitePrefStore, LeavesAStoreLockedByAnotherProcessAlone) {
    Debug::SetEcho(false);
    test::TempDir dir;
    {
        SqlitePrefStore s(dir.path());
        s.SetInt("CurrentLevel", 9);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
    // A second connection in this process plays the other one. In WAL mode BEGIN EXCLUSIVE alone
    // still admits readers; the exclusive locking mode shuts them out too.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        SqlitePrefStore s(dir.path());
        EXPECT_FALSE(s.IsPersistent());
        EXPECT_TRUE(CorruptCopies(dir.path()).empty());
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // Exclusive locking mode keeps the lock past COMMIT, so the connection has to close before the
    // store can open the file again.
    sqlite3_close(other);
    SqlitePrefStore s(dir.path());
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 9);
}

TEST(SqlitePrefStore, OutOfRangeIntegerReadsAsTheDefault) {
    Debug::SetEcho(false);
    test::TempDir dir;
    { SqlitePrefStore s(dir.path()); }
    // The value is 2^40, far above INT_MAX (2147483647). SQLite stores it in full, and cutting it
    // to 32 bits would yield 0 instead of the default.
    Sql(dir.path() / "prefs.sqlite3",
        "INSERT INTO prefs(key, kind, int_value) VALUES ('CurrentLevel', 0, 1099511627776)");
    SqlitePrefStore s(dir.path());
    Debug::Clear();
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 1);
    EXPECT_TRUE(Debug::Contains("out of range"));
}

TEST(SqlitePrefStore, AKeyHeldAsBytesDoesNotHideTheValueWritten) {
    Debug::SetEcho(false);
    test::TempDir dir;
    { SqlitePrefStore s(dir.path()); }
    // SQLite never treats a BLOB and a TEXT value as equal, so this row can sit beside a text key
    // with the same bytes. Its 7 must not surface on the first read, nor mask the 2 after
    // reopening.
    Sql(dir.path() / "prefs.sqlite3",
        "INSERT INTO prefs(key, kind, int_value) VALUES (CAST('CurrentLevel' AS BLOB), 0, 7)");
    {
        SqlitePrefStore s(dir.path());
        EXPECT_EQ(s.GetInt("CurrentLevel", 1), 1);
        s.SetInt("CurrentLevel", 2);
    }
    SqlitePrefStore s(dir.path());
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 2);
}

TEST(DataDirectory, FollowsXdgRules) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointers getenv returned. From here on those
    // pointers serve only to tell a variable that was unset from one that was empty.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/pat", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataDirectory(), fs::path("/data/xdg/wobblemoor"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DefaultDataDirectory(), fs::path("/home/pat/.local/share/wobblemoor"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDirectory(), fs::path("/home/pat/.local/share/wobblemoor"));

    // The environment belongs to the whole process, so it is put back for the tests that follow.
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace wm
