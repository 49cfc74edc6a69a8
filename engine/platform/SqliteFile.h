// The one way this game opens its SQLite files (the preference store and the service queue):
// open, check, switch to WAL, and tell damage from trouble. Only a file that fails its check is
// damaged; a full disk, a read-only directory, a lock or an I/O error is trouble, and a file in
// trouble is never moved or rewritten.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace wm::sqlite {

// Owns one connection; closes it (finalizing nothing: statements belong to their users).
class Connection {
  public:
    Connection() = default;
    explicit Connection(sqlite3* db) : db_(db) {}
    ~Connection();
    Connection(Connection&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    Connection& operator=(Connection&& o) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    void reset();
    // Gives up ownership: the caller closes the handle.
    sqlite3* release() {
        sqlite3* d = db_;
        db_ = nullptr;
        return d;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The one table a file of ours holds.
struct TableSpec {
    const char* name;
    const char* createSql;          // run when the file holds no table yet
    std::set<std::string> columns;  // a file whose table has other columns is not ours
};

enum class OpenStatus {
    Ok,       // open, checked, WAL with synchronous=FULL
    Damaged,  // fails the integrity check, is not a database, or is not ours
    Trouble,  // cannot be used now (disk full, read-only, locked, I/O); not a sign of damage
};

struct OpenResult {
    OpenStatus status = OpenStatus::Trouble;
    Connection db;    // set when Ok
    std::string why;  // when not Ok: what went wrong, for the log
};

// Busy timeout of every connection opened here, in milliseconds (a setting: `store.busyTimeoutMs`).
// Short, so a file locked by another process costs a frame at most this much.
void SetBusyTimeoutMs(int ms);
int BusyTimeoutMs();

// Opens `file` read-write (created when missing), checks it and prepares it for use.
OpenResult Open(const std::filesystem::path& file, const TableSpec& table);

// Opens `file` for reading only, without writing anything next to it: first normally, then as
// an immutable file (a directory that cannot take the WAL's index). Null when neither works.
Connection OpenForReading(const std::filesystem::path& file, std::string* why);

// Reads every row of `selectSql` it can from a possibly damaged file: the statement is run
// forwards and, when it stops on damage, `reverseSql` (the same rows in the other order) picks
// up the rows past the damaged part (`reverseSql` may be null: no second run). `row` is called once
// per row read (possibly twice for one row when both runs reach it: the caller keys them). Returns
// the number of calls.
int SalvageRows(sqlite3* db, const char* selectSql, const char* reverseSql,
                const std::function<void(sqlite3_stmt*)>& row);

// Renames a damaged `file` (and its WAL or journal) to <file>.corrupt-<timestamp>; removes its
// WAL index. The new path, or nullopt with *why set.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string* why);

// Runs `sql` (no rows); false with *why set on failure.
bool Exec(sqlite3* db, const char* sql, std::string* why);

// True for result codes that mean damage rather than trouble.
bool IsDamage(int code);

}  // namespace wm::sqlite
