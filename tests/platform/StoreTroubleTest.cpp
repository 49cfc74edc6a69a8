// The store on a machine in trouble: a full disk, a read-only directory, a lock held by another
// process, a damaged page, a kill in the middle of one game event's writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/SqliteFile.h"
#include "tests/platform/FaultyVfs.h"
#include "tests/platform/TempDir.h"

namespace wm {
namespace {
namespace fs = std::filesystem;
using test::FaultyVfs;

// Counts the files that a store has renamed as damaged. The write-ahead log is skipped, so a store
// moved aside together with its log counts once.
size_t MovedAside(const fs::path& dir) {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".corrupt-") != std::string::npos &&
             e.path().string().find("-wal") == std::string::npos;
    return n;
}

// Counts from the last Debug::Clear, which SetUp calls after its own writes, so a test sees only
// the lines it caused.
size_t ErrorLinesWith(std::string_view needle) {
    size_t n = 0;
    for (auto& l : Debug::PeekLines())
        n += l.level == LogLevel::Error && l.text.find(needle) != std::string::npos;
    return n;
}

class StoreTrouble : public ::testing::Test {
  protected:
    // Leaves a closed store file with level 7 in it for each test to open. The VFS is installed
    // first because SQLite picks one when a file is opened.
    void SetUp() override {
        Debug::SetEcho(false);
        FaultyVfs::Install();
        SqlitePrefStore s(dir.path());
        s.SetInt("CurrentLevel", 7);
        s.SetInt("CurrentLevelNumber", 7);
        s.SetString("Current_Ball_Type", "Primimum_Ball");
        Debug::Clear();
    }
    // The fault switches are static, so one left on would spoil the seeding of the next test.
    void TearDown() override { FaultyVfs::Reset(); }
    test::TempDir dir;
    // For stores that have to recover while a test waits; both times are tiny beside the ten
    // seconds given to WaitUntilSaved.
    SqlitePrefStore::Options fast{std::chrono::milliseconds(5), std::chrono::milliseconds(20)};
};

// Trouble at start-up is not damage: the file is read, left in place, and the run's changes
// reach it once the trouble is over.
struct StartTrouble {
    // Ends up as the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<void()> begin;
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const StartTrouble& c, std::ostream* os) { *os << c.name; }

class StoreTroubleAtStart : public StoreTrouble,
                            public ::testing::WithParamInterface<StartTrouble> {};

TEST_P(StoreTroubleAtStart, KeepsTheProgressAndSavesOnceItCan) {
    // The trouble begins after SetUp has written the file, so the store meets good data that it
    // cannot write to.
    GetParam().begin();
    {
        SqlitePrefStore s(dir.path(), fast);
        EXPECT_FALSE(s.IsPersistent());
        EXPECT_EQ(s.GetInt("CurrentLevel", 1), 7);
        EXPECT_EQ(s.GetString("Current_Ball_Type", ""), "Primimum_Ball");
        // Held in memory for now: reads give 8 at once, although the file cannot take the change
        // yet.
        s.SetInt("CurrentLevel", 8);
        s.SetInt("CurrentLevelNumber", 8);
        EXPECT_EQ(s.GetInt("CurrentLevel", 1), 8);
        EXPECT_EQ(ErrorLinesWith("cannot be written"), 1u);
        EXPECT_EQ(MovedAside(dir.path()), 0u);

        FaultyVfs::Reset();  // space is back / the directory is writable again
        // Has to succeed before the scope ends, because the store that holds the pending changes
        // is destroyed there.
        EXPECT_TRUE(s.WaitUntilSaved(std::chrono::seconds(10)));
    }
    // A new store knows only what is on disk, so the 8 read below proves that the change reached
    // the file.
    SqlitePrefStore again(dir.path());
    EXPECT_TRUE(again.IsPersistent());
    EXPECT_EQ(again.GetInt("CurrentLevel", 1), 8);
    EXPECT_EQ(again.GetInt("CurrentLevelNumber", 1), 8);
    EXPECT_EQ(MovedAside(dir.path()), 0u);
}

// Each kind only flips static switches in FaultyVfs, which is why a single Reset in the test body
// can end either of them.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreTroubleAtStart,
                         ::testing::Values(StartTrouble{"full_disk",
                                                        [] {
                                                            FaultyVfs::diskFull = true;
                                                            FaultyVfs::noShm = true;
                                                        }},
                                           StartTrouble{"read_only_dir",
                                                        [] { FaultyVfs::readOnly = true; }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Space comes back just before the player quits, long before the worker's next try: the quit
// opens the file itself and everything of the run lands.
TEST_P(StoreTroubleAtStart, AQuitRightAfterTheTroubleEndsSavesEverything) {
    GetParam().begin();
    {
        SqlitePrefStore::Options slow;
        slow.firstRetry = std::chrono::milliseconds(60000);  // the worker never tries in time
        SqlitePrefStore s(dir.path(), slow);
        EXPECT_FALSE(s.IsPersistent());
        s.BeginBatch();
        s.SetInt("CurrentLevel", 8);
        s.SetInt("CurrentLevelNumber", 8);
        s.CommitBatch();
        s.SetInt("Music", 1);
        FaultyVfs::Reset();
    }
    SqlitePrefStore again(dir.path());
    EXPECT_EQ(again.GetInt("CurrentLevel", 1), 8);
    EXPECT_EQ(again.GetInt("CurrentLevelNumber", 1), 8);
    EXPECT_EQ(again.GetInt("Music", 0), 1);
    EXPECT_EQ(again.GetString("Current_Ball_Type", ""), "Primimum_Ball");
}

// The trouble outlasts the quit's tries: each value lost is named on standard error.
TEST_P(StoreTroubleAtStart, WhatTheQuitCannotSaveIsPrintedKeyByKey) {
    GetParam().begin();
    auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    {
        SqlitePrefStore::Options o = fast;
        o.quitBudget = std::chrono::milliseconds(200);
        SqlitePrefStore s(dir.path(), o);
        s.SetInt("CurrentLevel", 8);
        s.SetString("Current_Ball_Type", "Reguler_Ball");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_NE(err.find("prefs.sqlite3"), std::string::npos) << err;
    EXPECT_NE(err.find("CurrentLevel = 8"), std::string::npos) << err;
    EXPECT_NE(err.find("Current_Ball_Type = \"Reguler_Ball\""), std::string::npos) << err;
    EXPECT_EQ(err.find("CurrentLevelNumber"), std::string::npos) << "only what is lost: " << err;
}

TEST_F(StoreTrouble, WritesRefusedByAFullDiskAreRetriedUntilTheyLand) {
    {
        SqlitePrefStore s(dir.path(), fast);
        // The disk fills up after a normal open, so here it is the single writes that fail and not
        // the start.
        FaultyVfs::diskFull = true;
        s.SetInt("CurrentPercentage", 40);
        s.SetInt("Sound", 1);
        // One for each key set since the disk filled up; the reads are answered from these pending
        // values.
        EXPECT_EQ(s.Unsaved(), 2u);
        EXPECT_EQ(s.GetInt("CurrentPercentage", 0), 40);
        EXPECT_EQ(ErrorLinesWith("cannot save"), 1u) << "one line for the whole streak";
        FaultyVfs::diskFull = false;
        EXPECT_TRUE(s.WaitUntilSaved(std::chrono::seconds(10)));
    }
    SqlitePrefStore again(dir.path());
    EXPECT_EQ(again.GetInt("CurrentPercentage", 0), 40);
    EXPECT_EQ(again.GetInt("Sound", 0), 1);
}

TEST_F(StoreTrouble, ALockHeldElsewhereDelaysWritesWithoutLosingThem) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
    {
        SqlitePrefStore s(dir.path(), fast);
        // Takes the write lock at once without changing anything, so the store can still read but
        // its writes find the database busy.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        s.SetInt("CurrentLevel", 8);  // waits the busy timeout (1 ms), not 2 s
        s.SetInt("CurrentLevelNumber", 8);
        EXPECT_EQ(s.GetInt("CurrentLevel", 1), 8);
        EXPECT_GT(s.Unsaved(), 0u);
        // Ends the empty transaction and frees the lock, after which the waiting writes can go
        // through.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        EXPECT_TRUE(s.WaitUntilSaved(std::chrono::seconds(10)));
    }
    sqlite3_close(other);
    SqlitePrefStore again(dir.path());
    EXPECT_EQ(again.GetInt("CurrentLevel", 1), 8);
    EXPECT_EQ(again.GetInt("CurrentLevelNumber", 1), 8);
}

TEST_F(StoreTrouble, BusyTimeoutIsASetting) {
    EXPECT_EQ(sqlite::BusyTimeoutMs(), 1);
    sqlite::SetBusyTimeoutMs(250);
    EXPECT_EQ(sqlite::BusyTimeoutMs(), 250);
    sqlite::SetBusyTimeoutMs(-5);
    EXPECT_EQ(sqlite::BusyTimeoutMs(), 0);
    // The setting outlives the test, so the starting value of 1 is put back for the tests that run
    // later.
    sqlite::SetBusyTimeoutMs(1);
}

// One damaged page loses the rows on it, not the store.
TEST_F(StoreTrouble, ReadableRowsOfADamagedStoreAreKept) {
    const fs::path file = dir.path() / "prefs.sqlite3";
    {
        SqlitePrefStore s(dir.path());
        // The values alone take 3000 * 40 = 120000 bytes, about 29 pages of 4096, so one lost page
        // is a small part of the table.
        for (int i = 0; i < 3000; ++i) s.SetString("key" + std::to_string(i), std::string(40, 'v'));
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The store is closed by now, so its rows should have moved from the write-ahead log into the
    // main file. A shorter file would make the page chosen below meaningless.
    ASSERT_GT(bytes.size(), 40000u);
    // One leaf page in the middle of the table.
    const size_t page = 4096, at = (bytes.size() / page / 2) * page;
    // A file of 131072 bytes has 32 pages, so the damage starts in page 16 at byte 65536. The
    // first 8 bytes, the header length of a leaf page, stay intact: the page still looks like a
    // leaf, but its cell pointers and rows are garbage.
    for (size_t i = at + 8; i < at + page; ++i) bytes[i] = char(0xA5);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Opening the store is all it takes: the damaged file is moved aside and the rows that can be
    // read are carried over.
    SqlitePrefStore s(dir.path());
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_EQ(MovedAside(dir.path()), 1u);
    int kept = 0;
    for (int i = 0; i < 3000; ++i) kept += s.HasKey("key" + std::to_string(i));
    // A page has room for at most about 102 values of 40 characters, and the bound tolerates 199
    // missing rows.
    EXPECT_GT(kept, 2800) << "only the rows of the damaged page may go";
    EXPECT_EQ(s.GetInt("CurrentLevel", 1), 7);
    EXPECT_EQ(ErrorLinesWith("still readable"), 1u);
}

// A kill in the middle of one event's writes leaves all of them or none.
TEST_F(StoreTrouble, ABatchLandsWholeOrNotAtAll) {
    // The order matters, since both rounds use the same file. The uncommitted round must find 7
    // still stored; after the committed one the file holds 8 for good.
    for (bool commit : {false, true}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SqlitePrefStore s(dir.path());
            s.BeginBatch();
            s.SetInt("CurrentLevel", 8);
            s.SetInt("CurrentLevelNumber", 8);
            if (commit) s.CommitBatch();
            // SIGKILL cannot be caught and runs no destructors, so nothing can finish or undo the
            // batch on the way out. The exit below is reached only if the kill fails, and the
            // parent's WIFSIGNALED check then reports it.
            kill(getpid(), SIGKILL);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        SqlitePrefStore s(dir.path());
        const int want = commit ? 8 : 7;
        // Both keys are compared with the same value, because a batch cut in half would show as 8
        // in one and 7 in the other.
        EXPECT_EQ(s.GetInt("CurrentLevel", 1), want) << commit;
        EXPECT_EQ(s.GetInt("CurrentLevelNumber", 1), want) << commit;
    }
}

}  // namespace
}  // namespace wm
