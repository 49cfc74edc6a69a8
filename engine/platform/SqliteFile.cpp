/*
 * Opens SQLite files, sorts failures into damage and trouble, and helps recover what a damaged
 * file still holds. Open works through fixed steps on one connection, and the first step that
 * fails decides the status; the connection moves into the result only at the very end, so an early
 * return closes it through Connection's destructor. OpenForReading, SalvageRows and MoveAside do
 * not depend on Open having succeeded. The busy timeout is the one piece of shared state, read
 * whenever a connection is opened.
 */
#include "engine/platform/SqliteFile.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <ctime>

namespace wm::sqlite {
namespace fs = std::filesystem;

namespace {
// Atomic because it is plain global state; SQLite keeps the timeout per connection, so a change
// reaches only connections opened afterwards.
std::atomic<int> gBusyTimeoutMs{1};

std::string Timestamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// The single text of the first row; nullopt (with *code and *why) on an error.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, int* code, std::string* why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        *code = sqlite3_extended_errcode(db);
        *why = sqlite3_errmsg(db);
        // A failed prepare leaves st null, so there is nothing to finalize here.
        return std::nullopt;
    }
    std::optional<std::string> out;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        // An SQL NULL and an empty result both become empty text, which leaves nullopt to mean an
        // error and nothing else.
        out = t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    } else if (rc == SQLITE_DONE) {
        out = std::string();
    } else {
        *code = sqlite3_extended_errcode(db);
        *why = sqlite3_errmsg(db);
    }
    // The text was copied into out first, because the pointer from sqlite3_column_text dies with
    // the statement.
    sqlite3_finalize(st);
    return out;
}

std::set<std::string> Columns(sqlite3* db, const std::string& table) {
    std::set<std::string> cols;
    sqlite3_stmt* st = nullptr;
    std::string sql = "PRAGMA table_info(" + table + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            if (const unsigned char* n = sqlite3_column_text(st, 1))
                cols.insert(reinterpret_cast<const char*>(n));
    sqlite3_finalize(st);
    return cols;
}

// A path as a file: URI (characters with a meaning in URIs percent-encoded).
std::string FileUri(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        // Left as it is, a '?' would start the query and a '%' an escape. A space (0x20) has the
        // halves 2 and 0 and becomes %20.
        if (c == '?' || c == '#' || c == '%' || c < 0x21 || c >= 0x7f) {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}
}  // namespace

Connection::~Connection() { reset(); }

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        // The old handle is closed before the new one is taken, or it would leak; the self-check
        // above keeps a self-move from closing the handle it should keep.
        reset();
        db_ = o.db_;
        o.db_ = nullptr;
    }
    return *this;
}

void Connection::reset() {
    // The v2 close accepts statements that are still open: the connection lingers until the last
    // of them is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SetBusyTimeoutMs(int ms) { gBusyTimeoutMs = ms < 0 ? 0 : (ms > 60000 ? 60000 : ms); }
int BusyTimeoutMs() { return gBusyTimeoutMs; }

bool IsDamage(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool Exec(sqlite3* db, const char* sql, std::string* why) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    if (why) *why = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return false;
}

OpenResult Open(const fs::path& file, const TableSpec& table) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before rc is looked at, because SQLite may hand back a handle even when the open
    // fails, and that handle must be closed too.
    Connection db(raw);
    // Each result is made where it is returned (GCC 12 warns, wrongly, on moving a kept one).
    auto result = [](OpenStatus status, std::string why) {
        OpenResult out;
        out.status = status;
        out.why = std::move(why);
        return out;
    };
    auto fail = [&](int code, std::string why) {
        return result(IsDamage(code) ? OpenStatus::Damaged : OpenStatus::Trouble, std::move(why));
    };
    if (rc != SQLITE_OK) return fail(rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMs());

    int code = SQLITE_OK;
    std::string why;
    std::optional<std::string> check = QueryText(raw, "PRAGMA quick_check", &code, &why);
    if (!check) return fail(code, why);
    // A sound file gives the single row "ok"; otherwise the first row already describes a problem,
    // and it is cut to 200 characters.
    if (*check != "ok")
        return result(OpenStatus::Damaged, "integrity check failed: " + check->substr(0, 200));
    std::optional<std::string> tables =
        QueryText(raw, "SELECT count(*) FROM sqlite_master", &code, &why);
    if (!tables) return fail(code, why);
    if (*tables == "0" && !Exec(raw, table.createSql, &why))
        return fail(sqlite3_extended_errcode(raw), why);
    // Compared as sets, so column order does not matter, but one missing or extra column is enough
    // to refuse the file.
    if (Columns(raw, table.name) != table.columns)
        return result(OpenStatus::Damaged, "not a file of ours (unknown tables)");
    // WAL with a full sync of the log on each commit: a returned write has reached the disk,
    // and a commit costs one fsync rather than the several of a rollback journal.
    std::optional<std::string> mode = QueryText(raw, "PRAGMA journal_mode=WAL", &code, &why);
    if (!mode) return fail(code, why);
    if (*mode != "wal") return fail(SQLITE_CANTOPEN, "cannot switch to the WAL journal");
    if (!Exec(raw, "PRAGMA synchronous=FULL", &why))
        return fail(sqlite3_extended_errcode(raw), why);
    OpenResult ok = result(OpenStatus::Ok, {});
    ok.db = std::move(db);
    return ok;
}

Connection OpenForReading(const fs::path& file, std::string* why) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        *why = "no file";
        return {};
    }
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* raw = nullptr;
        std::string uri = FileUri(file, query);
        int rc =
            sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        Connection db(raw);
        if (rc != SQLITE_OK) {
            *why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            continue;
        }
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, BusyTimeoutMs());
        int code = 0;
        // SQLite opens files lazily, so this query is the first real read. When it fails, db
        // closes and the next URI is tried.
        if (QueryText(raw, "SELECT count(*) FROM sqlite_master", &code, why)) return db;
    }
    return {};
}

int SalvageRows(sqlite3* db, const char* selectSql, const char* reverseSql,
                const std::function<void(sqlite3_stmt*)>& row) {
    int calls = 0;
    bool stoppedEarly = false;
    for (int pass = 0; pass < 2; ++pass) {
        const char* sql = pass == 0 ? selectSql : reverseSql;
        if (pass == 1 && (!stoppedEarly || !reverseSql)) break;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            stoppedEarly = true;
            continue;
        }
        int rc;
        // Bounded: a damaged b-tree cannot loop us for ever.
        for (int n = 0; (rc = sqlite3_step(st)) == SQLITE_ROW && n < 10'000'000; ++n) {
            row(st);
            ++calls;
        }
        // Reaching the row limit leaves rc at SQLITE_ROW, so that also counts as stopping early
        // and lets the reverse run start.
        if (rc != SQLITE_DONE) stoppedEarly = true;
        sqlite3_finalize(st);
    }
    return calls;
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string* why) {
    std::error_code ec;
    fs::path target = file;
    target += ".corrupt-" + Timestamp();
    // Two moves within one second would share a name, and a rename can replace an existing file,
    // so -1, -2 and so on are tried.
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        target = file;
        target += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    }
    fs::rename(file, target, ec);
    if (ec) {
        *why = ec.message();
        return std::nullopt;
    }
    // A log left next to the broken file belongs to it, never to the fresh one.
    for (const char* suffix : {"-wal", "-journal"}) {
        // SQLite finds a log by the database's name plus the suffix, so the log has to take the
        // new name to stay usable with the moved file.
        fs::path side = file, sideTarget = target;
        side += suffix;
        sideTarget += suffix;
        if (fs::exists(side, ec)) fs::rename(side, sideTarget, ec);
    }
    fs::path shm = file;
    shm += "-shm";
    fs::remove(shm, ec);
    return target;
}

}  // namespace wm::sqlite
