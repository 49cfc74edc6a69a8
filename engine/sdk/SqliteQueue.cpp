/*
 * Stores text records in an SQLite table, oldest first, and falls back to memory while the file
 * fails. A record sits in the file, in a `:memory:` database that takes its place behind `db_`, or
 * in `unsaved_` when the current database did not take it. Retry() moves the ones in memory into
 * the file in push order, and Peek() reads from `db_` alone. Refused removals wait as id ranges in
 * `pending_`. Push(), Peek(), Retry() and the like lock `mu_`, which is not recursive, so code
 * already holding it must not call them.
 */
#include "engine/sdk/SqliteQueue.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/SqliteFile.h"

namespace wm {
namespace fs = std::filesystem;

namespace {
// AUTOINCREMENT keeps the id of a deleted row from being handed out again. With rows 1 to 3,
// deleting 3 makes the next id 4; a plain INTEGER PRIMARY KEY would give 3 again, and a range
// waiting in `pending_` could then hit a newer record.
const sqlite::TableSpec kTable{
    "queue",
    "CREATE TABLE queue (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)",
    {"id", "body"}};

struct Row {
    std::int64_t id;
    std::string body;
};

std::vector<Row> ReadRows(sqlite3* db, bool salvage) {
    // Keyed by id, so a row delivered by both the ascending and the descending query is kept once,
    // and the result comes out in id order whichever query found it.
    std::map<std::int64_t, std::string> rows;
    sqlite::SalvageRows(
        db, "SELECT id, body FROM queue ORDER BY id",
        salvage ? "SELECT id, body FROM queue ORDER BY id DESC" : nullptr, [&](sqlite3_stmt* st) {
            const unsigned char* t = sqlite3_column_text(st, 1);
            rows[sqlite3_column_int64(st, 0)] = t ? std::string(reinterpret_cast<const char*>(t),
                                                                size_t(sqlite3_column_bytes(st, 1)))
                                                  : "";
        });
    std::vector<Row> out;
    out.reserve(rows.size());
    for (auto& [id, body] : rows) out.push_back({id, std::move(body)});
    return out;
}

// Inserts the records in one transaction (keeping their ids when `keepIds`).
bool InsertAll(sqlite3* db, const std::vector<Row>& rows, bool keepIds, std::string* why) {
    // Nothing to insert counts as success and opens no transaction. `why` must not be null,
    // because a failing statement writes to it directly.
    if (rows.empty()) return true;
    // IMMEDIATE takes the write lock here, so a locked file fails before any row is inserted.
    if (!sqlite::Exec(db, "BEGIN IMMEDIATE", why)) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 keepIds ? "INSERT INTO queue (id, body) VALUES (?1, ?2)"
                                         : "INSERT INTO queue (body) VALUES (?2)",
                                 -1, &st, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        sqlite3_reset(st);
        if (keepIds) sqlite3_bind_int64(st, 1, rows[i].id);
        // The body is parameter 2 in both statements, so this bind serves either one; without
        // `keepIds` parameter 1 is unused and SQLite assigns the id.
        sqlite3_bind_text(st, 2, rows[i].body.data(), static_cast<int>(rows[i].body.size()),
                          SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // Read before the finalize and the ROLLBACK, which can replace the connection's last error.
    if (!ok) *why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (ok && sqlite::Exec(db, "COMMIT", why)) return true;
    sqlite::Exec(db, "ROLLBACK", nullptr);
    return false;
}
}  // namespace

SqliteQueue::SqliteQueue(const fs::path& file, std::chrono::milliseconds quitBudget)
    : file_(file), quitBudget_(quitBudget) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    sqlite::OpenResult r;
    if (ec) r.why = "cannot create its directory: " + ec.message();
    if (!ec) r = sqlite::Open(file, kTable);
    std::string why;
    if (r.status == sqlite::OpenStatus::Damaged) {
        // The readable rows must be copied out before the file is moved aside and a fresh one
        // takes its path. They go in with their old ids, so their order stays the same.
        std::vector<Row> rows;
        std::string readWhy, moveWhy;
        if (sqlite::Connection old = sqlite::OpenForReading(file, &readWhy))
            rows = ReadRows(old.get(), true);
        std::optional<fs::path> moved = sqlite::MoveAside(file, &moveWhy);
        sqlite::OpenResult fresh;
        if (moved) fresh = sqlite::Open(file, kTable);
        if (fresh.status == sqlite::OpenStatus::Ok && InsertAll(fresh.db.get(), rows, true, &why)) {
            Debug::LogErrorf(
                "Queue {} is unreadable ({}); moved it to {} and started afresh with the {} "
                "record(s) still readable",
                file.string(), r.why, moved->string(), rows.size());
            r = std::move(fresh);
        } else {
            // No fresh file took the rows, so they wait in `unsaved_` in id order, and the Trouble
            // status leads to the memory fallback below.
            for (Row& row : rows) unsaved_.push_back(std::move(row.body));
            r.why += moved ? "; moved it to " + moved->string() + " but a fresh file fails"
                           : "; cannot move it aside (" + moveWhy + ")";
            r.status = sqlite::OpenStatus::Trouble;
        }
    }
    if (r.status == sqlite::OpenStatus::Ok) {
        // From here the raw handle belongs to this object, and Finalize() closes it.
        db_ = r.db.release();
        if (Prepare(&why)) {
            persistent_ = true;
            return;
        }
        Finalize();
        r.why = why;
    }
    // Set here because the message below already reports the trouble; Push() then stays quiet
    // about refused records until Retry() succeeds.
    troubleLogged_ = true;
    OpenMemory();
    Debug::LogErrorf(
        "Queue {} cannot be used now ({}); records are kept in memory and moved into it once it "
        "works",
        file.string(), r.why);
}

SqliteQueue::~SqliteQueue() {
    // Records still in memory get a few more tries: space may be back since the last one.
    const auto until = std::chrono::steady_clock::now() + quitBudget_;
    // Retry() and Unstored() lock `mu_` themselves, so the lock is taken after this loop. Even a
    // zero budget gets one try; 500 ms with 50 ms pauses allows about ten. With no record in
    // memory the loop ends at once, even if the file still fails.
    while (!Retry() && Unstored() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mu_);
    if (!FlushRemovals(nullptr))
        Debug::LogErrorf(
            "Queue {}: {} delivered record(s) could not be removed ({}); the next run delivers "
            "them again",
            file_.string(), CountPending(), removeWhy_);
    {
        std::int64_t left = UnstoredLocked();
        if (left > 0) {
            Debug::LogErrorf("Queue {}: {} record(s) could not be stored before exit",
                             file_.string(), left);
            std::fprintf(stderr, "wobblemoor: %s could not be written; %lld record(s) lost\n",
                         file_.c_str(), static_cast<long long>(left));
        }
    }
    Finalize();
}

std::int64_t SqliteQueue::Unstored() {
    std::lock_guard lock(mu_);
    return UnstoredLocked();
}

// Records not in the file: waiting in memory, or in the memory database while the file fails.
std::int64_t SqliteQueue::UnstoredLocked() {
    std::int64_t left = static_cast<std::int64_t>(unsaved_.size());
    if (!persistent_ && db_) {
        sqlite3_reset(count_);
        if (sqlite3_step(count_) == SQLITE_ROW) left += sqlite3_column_int64(count_, 0);
        sqlite3_reset(count_);
    }
    return left;
}

// On failure `db_` is left null, and Push() then puts records straight into `unsaved_`.
bool SqliteQueue::OpenMemory() {
    Finalize();
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
        Finalize();
        return false;
    }
    std::string why;
    if (!sqlite::Exec(db_, kTable.createSql, &why) || !Prepare(&why)) {
        Finalize();
        return false;
    }
    return true;
}

// After the first failure the remaining statements are skipped, so `why` keeps the first error.
// Some statements may be ready by then; callers run Finalize() when this returns false.
bool SqliteQueue::Prepare(std::string* why) {
    bool ok = true;
    auto prepare = [&](const char* sql, sqlite3_stmt** st) {
        if (ok &&
            sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) != SQLITE_OK) {
            *why = sqlite3_errmsg(db_);
            ok = false;
        }
    };
    prepare("INSERT INTO queue (body) VALUES (?1)", &push_);
    prepare("SELECT id, body FROM queue ORDER BY id LIMIT ?1", &peek_);
    prepare("DELETE FROM queue WHERE id BETWEEN ?1 AND ?2", &remove_);
    prepare("SELECT count(*) FROM queue", &count_);
    return ok;
}

// Can be called repeatedly or on a half-prepared object: finalizing a null statement does nothing,
// and the pointers are cleared afterwards.
void SqliteQueue::Finalize() {
    for (sqlite3_stmt** st : {&push_, &peek_, &remove_, &count_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteQueue::IsPersistent() {
    std::lock_guard lock(mu_);
    return persistent_ && unsaved_.empty();
}

bool SqliteQueue::Push(std::string_view body) {
    std::lock_guard lock(mu_);
    // While older records wait in `unsaved_`, a new one joins them even if the database would take
    // it; otherwise it would overtake them.
    if (db_ && unsaved_.empty()) {
        sqlite3_reset(push_);
        sqlite3_bind_text(push_, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(push_);
        sqlite3_reset(push_);
        sqlite3_clear_bindings(push_);
        // A record taken by the memory database is queued, yet the result is false because it is
        // not on disk.
        if (rc == SQLITE_DONE) return persistent_;
        if (!troubleLogged_)
            Debug::LogErrorf("Queue {}: cannot store a record ({}); kept in memory and retried",
                             file_.string(), sqlite3_errmsg(db_));
        troubleLogged_ = true;
    }
    unsaved_.emplace_back(body);
    return false;
}

bool SqliteQueue::Retry() {
    std::lock_guard lock(mu_);
    std::string why;
    if (!persistent_) {
        // Try the file again; what the memory database holds moves into it in order.
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        sqlite::OpenResult r = sqlite::Open(file_, kTable);
        // Any status but Ok, damage included, leaves the records in memory untouched; salvage
        // happens in the constructor alone.
        if (r.status != sqlite::OpenStatus::Ok) return false;
        std::vector<Row> rows = db_ ? ReadRows(db_, false) : std::vector<Row>{};
        // Records removed by the caller are not carried over (the memory database never
        // refuses a removal, so this is a guard only).
        std::erase_if(rows, [&](const Row& r) { return IsPending(r.id); });
        pending_.clear();
        // Rows from the memory database come first because they were pushed before those in
        // `unsaved_`. All get new ids in the file, so ids from an earlier Peek() no longer
        // identify them.
        for (std::string& b : unsaved_) rows.push_back({0, std::move(b)});
        unsaved_.clear();
        if (!InsertAll(r.db.get(), rows, false, &why)) {
            for (Row& row : rows) unsaved_.push_back(std::move(row.body));
            if (db_) {
                // The memory database keeps its own records; only the extra ones wait here.
                sqlite3_reset(count_);
                std::int64_t inMemory =
                    sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int64(count_, 0) : 0;
                sqlite3_reset(count_);
                // With 3 rows in the memory database and 2 extra ones, the loop above put back 5;
                // dropping the first 3 leaves the 2 extras, and nothing is held twice.
                unsaved_.erase(unsaved_.begin(), unsaved_.begin() + inMemory);
            }
            return false;
        }
        Finalize();
        db_ = r.db.release();
        // The rows are already committed to the file here, so if this fails the new memory
        // database starts empty and no record is stored twice.
        if (!Prepare(&why)) {
            Finalize();
            OpenMemory();
            return false;
        }
        persistent_ = true;
        troubleLogged_ = false;
        Debug::Logf("Queue {}: stored on disk again", file_.string());
        return true;
    }
    if (unsaved_.empty()) return true;
    std::vector<Row> rows;
    // Copied, not moved, so `unsaved_` is still whole if the insert fails.
    for (std::string& b : unsaved_) rows.push_back({0, b});
    if (!InsertAll(db_, rows, false, &why)) return false;
    unsaved_.clear();
    troubleLogged_ = false;
    Debug::Logf("Queue {}: stored on disk again", file_.string());
    return true;
}

std::vector<SqliteQueue::Item> SqliteQueue::Peek(int max) {
    std::lock_guard lock(mu_);
    std::vector<Item> out;
    if (!db_ || max <= 0) return out;
    sqlite3_reset(peek_);
    // Records waiting for removal are read past, not handed out again.
    sqlite3_bind_int64(peek_, 1, std::int64_t{max} + CountPending());
    int rc;
    while ((rc = sqlite3_step(peek_)) == SQLITE_ROW && out.size() < static_cast<size_t>(max)) {
        std::int64_t id = sqlite3_column_int64(peek_, 0);
        if (IsPending(id)) continue;
        const unsigned char* t = sqlite3_column_text(peek_, 1);
        int n = sqlite3_column_bytes(peek_, 1);
        out.push_back({id, t ? std::string(reinterpret_cast<const char*>(t), size_t(n)) : ""});
    }
    if (rc == SQLITE_ROW) rc = SQLITE_DONE;  // stopped at `max`
    if (rc != SQLITE_DONE)
        Debug::LogErrorf("Queue {}: cannot read: {}", file_.string(), sqlite3_errmsg(db_));
    // Ends the read; a SELECT left unfinished would keep its read transaction open.
    sqlite3_reset(peek_);
    return out;
}

bool SqliteQueue::Remove(std::int64_t first, std::int64_t last) {
    std::lock_guard lock(mu_);
    if (!db_) return false;
    if (first > last) return true;
    // The range is noted before the delete is tried, so after a refusal it is already in place for
    // Peek() to skip and RemovePending() to retry.
    pending_.emplace_back(first, last);
    return FlushRemovals(nullptr);
}

bool SqliteQueue::RemovePending(std::int64_t* removed) {
    std::lock_guard lock(mu_);
    return FlushRemovals(removed);
}

std::int64_t SqliteQueue::PendingRemoval() {
    std::lock_guard lock(mu_);
    return CountPending();
}

bool SqliteQueue::IsPending(std::int64_t id) const {
    for (auto [a, b] : pending_)
        if (id >= a && id <= b) return true;
    return false;
}

// Every waiting removal in one transaction: all of them land or none.
bool SqliteQueue::FlushRemovals(std::int64_t* removed) {
    if (removed) *removed = 0;
    if (pending_.empty()) return true;
    if (!db_) return false;
    std::string why;
    if (!sqlite::Exec(db_, "BEGIN IMMEDIATE", &why)) {
        removeWhy_ = why;
        return false;
    }
    std::int64_t n = 0;
    bool ok = true;
    for (auto [a, b] : pending_) {
        sqlite3_reset(remove_);
        sqlite3_bind_int64(remove_, 1, a);
        sqlite3_bind_int64(remove_, 2, b);
        if (sqlite3_step(remove_) != SQLITE_DONE) {
            why = sqlite3_errmsg(db_);
            ok = false;
            break;
        }
        n += sqlite3_changes64(db_);
    }
    sqlite3_reset(remove_);
    if (ok && sqlite::Exec(db_, "COMMIT", &why)) {
        pending_.clear();
        // Reported after COMMIT succeeds; a rolled-back attempt leaves the 0 set at the start, and
        // `pending_` keeps its ranges.
        if (removed) *removed = n;
        return true;
    }
    sqlite::Exec(db_, "ROLLBACK", nullptr);
    removeWhy_ = why;
    return false;
}

// Counts rows that exist, not the width of the ranges: a range 1 to 100 with 40 rows left in the
// table adds 40.
std::int64_t SqliteQueue::CountPending() {
    if (pending_.empty() || !db_) return 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM queue WHERE id BETWEEN ?1 AND ?2", -1, &st,
                           nullptr) != SQLITE_OK)
        return 0;
    std::int64_t n = 0;
    for (auto [a, b] : pending_) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, a);
        sqlite3_bind_int64(st, 2, b);
        if (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return n;
}

std::int64_t SqliteQueue::Count() {
    std::lock_guard lock(mu_);
    std::int64_t n = static_cast<std::int64_t>(unsaved_.size());
    if (!db_) return n;
    sqlite3_reset(count_);
    n += sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int64(count_, 0) : 0;
    sqlite3_reset(count_);
    // With 12 rows in the table, 2 in `unsaved_` and 3 awaiting removal, the result is 11.
    return n - CountPending();
}

}  // namespace wm
