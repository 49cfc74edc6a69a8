#include "engine/sdk/SqliteQueue.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <set>

#include "engine/core/Log.h"

namespace wm {
namespace fs = std::filesystem;

namespace {
std::string Timestamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool Exec(sqlite3* db, const char* sql, std::string* why) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    *why = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return false;
}

// The single text of the first row, or an error.
bool QueryText(sqlite3* db, const char* sql, std::string* out, std::string* why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        return false;
    }
    int rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        *out = t ? reinterpret_cast<const char*>(t) : "";
    }
    if (!ok) *why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return ok;
}
}  // namespace

SqliteQueue::SqliteQueue(const fs::path& file) : file_(file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string why;
    bool inUse = false;
    if (!ec && Open(file.string(), &why, &inUse)) {
        persistent_ = true;
        return;
    }
    if (ec) why = "cannot create its directory: " + ec.message();
    std::string moved;
    if (!ec && !inUse) {
        fs::path target = file;
        target += ".corrupt-" + Timestamp();
        for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
            target = file;
            target += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
        }
        fs::rename(file, target, ec);
        if (!ec) {
            for (const char* suffix : {"-wal", "-journal"}) {
                fs::path side = file, sideTarget = target;
                side += suffix;
                sideTarget += suffix;
                if (fs::exists(side, ec)) fs::rename(side, sideTarget, ec);
            }
            fs::path shm = file;
            shm += "-shm";
            fs::remove(shm, ec);
            std::string freshWhy;
            if (Open(file.string(), &freshWhy, &inUse)) {
                persistent_ = true;
                Debug::LogErrorf("Queue {} is unreadable ({}); moved it to {} and started afresh",
                                 file.string(), why, target.string());
                return;
            }
            moved = "; moved it to " + target.string() + " but a fresh file fails too (" +
                    freshWhy + ")";
        }
    }
    std::string memWhy;
    if (!Open(":memory:", &memWhy, &inUse)) db_ = nullptr;
    Debug::LogErrorf("Queue {} is unusable ({}){}; keeping records in memory for this run only",
                     file.string(), why, moved);
}

SqliteQueue::~SqliteQueue() { Close(); }

bool SqliteQueue::Open(const std::string& target, std::string* why, bool* inUse) {
    int rc =
        sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok) *why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (ok) {
        sqlite3_busy_timeout(db_, 2000);
        std::string check, tables;
        ok = QueryText(db_, "PRAGMA quick_check", &check, why);
        if (ok && check != "ok") {
            *why = "integrity check failed: " + check;
            ok = false;
        }
        ok = ok && QueryText(db_, "SELECT count(*) FROM sqlite_master", &tables, why);
        if (ok && tables == "0")
            ok = Exec(db_,
                      "CREATE TABLE queue (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT "
                      "NULL)",
                      why);
        if (ok) {
            std::set<std::string> cols;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA table_info(queue)", -1, &st, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    if (auto* n = sqlite3_column_text(st, 1))
                        cols.insert(reinterpret_cast<const char*>(n));
            }
            sqlite3_finalize(st);
            if (cols != std::set<std::string>{"id", "body"}) {
                *why = "not a queue of ours (unknown tables)";
                ok = false;
            }
        }
        std::string mode;
        ok = ok && QueryText(db_, "PRAGMA journal_mode=WAL", &mode, why) &&
             Exec(db_, "PRAGMA synchronous=FULL", why);
        auto prepare = [&](const char* sql, sqlite3_stmt** st) {
            if (ok && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) !=
                          SQLITE_OK) {
                *why = sqlite3_errmsg(db_);
                ok = false;
            }
        };
        prepare("INSERT INTO queue (body) VALUES (?1)", &push_);
        prepare("SELECT id, body FROM queue ORDER BY id LIMIT ?1", &peek_);
        prepare("DELETE FROM queue WHERE id BETWEEN ?1 AND ?2", &remove_);
        prepare("SELECT count(*) FROM queue", &count_);
    }
    if (ok) return true;
    int code = (db_ ? sqlite3_errcode(db_) : rc) & 0xff;
    *inUse = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM;
    Close();
    return false;
}

void SqliteQueue::Close() {
    for (sqlite3_stmt** st : {&push_, &peek_, &remove_, &count_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteQueue::Push(std::string_view body) {
    std::lock_guard lock(mu_);
    if (!db_) return false;
    sqlite3_reset(push_);
    sqlite3_bind_text(push_, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(push_);
    sqlite3_reset(push_);
    sqlite3_clear_bindings(push_);
    if (rc == SQLITE_DONE) return true;
    Debug::LogErrorf("Queue {}: cannot store a record: {}", file_.string(), sqlite3_errmsg(db_));
    return false;
}

std::vector<SqliteQueue::Item> SqliteQueue::Peek(int max) {
    std::lock_guard lock(mu_);
    std::vector<Item> out;
    if (!db_ || max <= 0) return out;
    sqlite3_reset(peek_);
    sqlite3_bind_int(peek_, 1, max);
    int rc;
    while ((rc = sqlite3_step(peek_)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(peek_, 1);
        int n = sqlite3_column_bytes(peek_, 1);
        out.push_back({sqlite3_column_int64(peek_, 0),
                       t ? std::string(reinterpret_cast<const char*>(t), size_t(n)) : ""});
    }
    if (rc != SQLITE_DONE)
        Debug::LogErrorf("Queue {}: cannot read: {}", file_.string(), sqlite3_errmsg(db_));
    sqlite3_reset(peek_);
    return out;
}

void SqliteQueue::Remove(std::int64_t first, std::int64_t last) {
    std::lock_guard lock(mu_);
    if (!db_) return;
    sqlite3_reset(remove_);
    sqlite3_bind_int64(remove_, 1, first);
    sqlite3_bind_int64(remove_, 2, last);
    if (sqlite3_step(remove_) != SQLITE_DONE)
        Debug::LogErrorf("Queue {}: cannot remove records: {}", file_.string(),
                         sqlite3_errmsg(db_));
    sqlite3_reset(remove_);
}

std::int64_t SqliteQueue::Count() {
    std::lock_guard lock(mu_);
    if (!db_) return 0;
    sqlite3_reset(count_);
    std::int64_t n = sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int64(count_, 0) : 0;
    sqlite3_reset(count_);
    return n;
}

}  // namespace wm
