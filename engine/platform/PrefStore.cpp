#include "engine/platform/PrefStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <set>

#include "engine/core/Log.h"

namespace wm {
namespace fs = std::filesystem;

// ---- MemoryPrefStore ----

int MemoryPrefStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mu_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

void MemoryPrefStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mu_);
    values_[std::string(key)] = value;
}

std::string MemoryPrefStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mu_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mu_);
    values_[std::string(key)] = std::string(value);
}

bool MemoryPrefStore::HasKey(std::string_view key) {
    std::lock_guard lock(mu_);
    return values_.count(std::string(key)) != 0;
}

void MemoryPrefStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mu_);
    values_.erase(std::string(key));
}

// ---- SqlitePrefStore ----

namespace {
constexpr int kKindInt = 0;
constexpr int kKindText = 1;

// One table; `kind` says which of the two value columns is meant.
constexpr const char* kSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " int_value INTEGER,"
    " text_value TEXT"
    ") WITHOUT ROWID";

std::string Timestamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Runs a statement that returns a single text (PRAGMAs); nullopt on any error.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, std::string* error) {
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return std::nullopt;
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    } else if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
    } else {
        out = std::string();
    }
    sqlite3_finalize(st);
    return out;
}

// True when the table `prefs` has exactly our columns.
bool SchemaMatches(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st, nullptr) != SQLITE_OK)
        return false;
    std::set<std::string> cols;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(st, 1);
        if (name) cols.insert(reinterpret_cast<const char*>(name));
    }
    sqlite3_finalize(st);
    return cols == std::set<std::string>{"key", "kind", "int_value", "text_value"};
}

void BindKey(sqlite3_stmt* st, std::string_view key) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}
}  // namespace

SqlitePrefStore::SqlitePrefStore(const fs::path& dir) : path_(dir / "prefs.sqlite3") {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Debug::LogErrorf(
            "Preference store: cannot create the data directory {} ({}); progress is kept in "
            "memory for this run only",
            dir.string(), ec.message());
        return;
    }
    std::string why;
    OpenResult first = Open(&why);
    if (first == OpenResult::Ok) return;
    if (first == OpenResult::InUse) {
        // Locked by another process is no sign of damage: leave the file alone.
        Debug::LogErrorf(
            "Preference store {} cannot be opened ({}); progress is kept in memory for this run "
            "only",
            path_.string(), why);
        return;
    }
    std::string moveError;
    std::optional<fs::path> moved = MoveAside(&moveError);
    if (!moved) {
        Debug::LogErrorf(
            "Preference store {} is unreadable ({}) and cannot be moved aside ({}); progress is "
            "kept in memory for this run only",
            path_.string(), why, moveError);
        return;
    }
    std::string freshWhy;
    if (Open(&freshWhy) == OpenResult::Ok) {
        Debug::LogErrorf(
            "Preference store {} is unreadable ({}); moved it to {} and started a fresh store",
            path_.string(), why, moved->string());
        return;
    }
    Debug::LogErrorf(
        "Preference store {} is unreadable ({}); moved it to {} but cannot create a fresh store "
        "({}); progress is kept in memory for this run only",
        path_.string(), why, moved->string(), freshWhy);
}

SqlitePrefStore::~SqlitePrefStore() { Close(); }

SqlitePrefStore::OpenResult SqlitePrefStore::Open(std::string* whyOut) {
    std::string why;
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    } else {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        std::optional<std::string> check = QueryText(db_, "PRAGMA quick_check", &why);
        std::optional<std::string> tables;
        if (check && *check != "ok") why = "integrity check failed: " + *check;
        if (why.empty()) tables = QueryText(db_, "SELECT count(*) FROM sqlite_master", &why);
        if (why.empty() && tables && *tables == "0") {
            char* err = nullptr;
            if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
                why = err ? err : "cannot create the table";
                sqlite3_free(err);
            }
        }
        if (why.empty() && !SchemaMatches(db_)) why = "not a preference store (unknown tables)";
        // WAL with a full sync of the log on each commit: a returned write has reached the disk,
        // and a commit costs one fsync rather than the several of a rollback journal.
        if (why.empty()) {
            std::optional<std::string> mode = QueryText(db_, "PRAGMA journal_mode=WAL", &why);
            if (mode && *mode != "wal") why = "cannot switch to the WAL journal";
        }
        if (why.empty() &&
            sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
            why = sqlite3_errmsg(db_);
        auto prepare = [&](const char* sql, sqlite3_stmt** st) {
            if (why.empty() && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st,
                                                  nullptr) != SQLITE_OK)
                why = sqlite3_errmsg(db_);
        };
        prepare("SELECT kind, int_value, text_value FROM prefs WHERE key = ?1", &get_);
        prepare(
            "INSERT INTO prefs (key, kind, int_value, text_value) VALUES (?1, 0, ?2, NULL) "
            "ON CONFLICT (key) DO UPDATE SET kind = 0, int_value = excluded.int_value, "
            "text_value = NULL",
            &setInt_);
        prepare(
            "INSERT INTO prefs (key, kind, int_value, text_value) VALUES (?1, 1, NULL, ?2) "
            "ON CONFLICT (key) DO UPDATE SET kind = 1, int_value = NULL, "
            "text_value = excluded.text_value",
            &setText_);
        prepare("DELETE FROM prefs WHERE key = ?1", &delete_);
    }
    if (why.empty()) return OpenResult::Ok;
    const int code = (db_ ? sqlite3_errcode(db_) : rc) & 0xff;
    *whyOut = why;
    Close();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM
               ? OpenResult::InUse
               : OpenResult::Broken;
}

void SqlitePrefStore::Close() {
    for (sqlite3_stmt** st : {&get_, &setInt_, &setText_, &delete_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

std::optional<fs::path> SqlitePrefStore::MoveAside(std::string* why) {
    std::error_code ec;
    fs::path target = path_;
    target += ".corrupt-" + Timestamp();
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        target = path_;
        target += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    }
    fs::rename(path_, target, ec);
    if (ec) {
        *why = ec.message();
        return std::nullopt;
    }
    // A log left next to the broken file belongs to it, never to the fresh store.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = path_;
        side += suffix;
        fs::path sideTarget = target;
        sideTarget += suffix;
        if (fs::exists(side, ec)) fs::rename(side, sideTarget, ec);
    }
    fs::path shm = path_;
    shm += "-shm";
    fs::remove(shm, ec);
    return target;
}

std::optional<SqlitePrefStore::Value> SqlitePrefStore::Read(std::string_view key) {
    if (auto it = unsaved_.find(std::string(key)); it != unsaved_.end()) return it->second;
    sqlite3_reset(get_);
    BindKey(get_, key);
    int rc = sqlite3_step(get_);
    std::optional<Value> out;
    if (rc == SQLITE_ROW) {
        int kind = sqlite3_column_int(get_, 0);
        if (kind == kKindInt) {
            sqlite3_int64 v = sqlite3_column_int64(get_, 1);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                out = static_cast<int>(v);
            else
                Debug::LogErrorf("Preference store: value of '{}' is out of range ({})", key, v);
        } else if (kind == kKindText) {
            const unsigned char* t = sqlite3_column_text(get_, 2);
            int n = sqlite3_column_bytes(get_, 2);
            out = t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
                    : std::string();
        }
    } else if (rc != SQLITE_DONE) {
        Debug::LogErrorf("Preference store: cannot read '{}': {}", key, sqlite3_errmsg(db_));
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return out;
}

void SqlitePrefStore::Write(std::string_view key, const Value& v) {
    sqlite3_stmt* st = std::holds_alternative<int>(v) ? setInt_ : setText_;
    sqlite3_reset(st);
    BindKey(st, key);
    if (const int* i = std::get_if<int>(&v)) {
        sqlite3_bind_int64(st, 2, *i);
    } else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_text(st, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) {
        unsaved_.erase(std::string(key));
        return;
    }
    Debug::LogErrorf("Preference store: cannot save '{}': {}", key, sqlite3_errmsg(db_));
    unsaved_[std::string(key)] = v;
}

int SqlitePrefStore::GetInt(std::string_view key, int def) {
    if (!db_) return memory_.GetInt(key, def);
    std::lock_guard lock(mu_);
    std::optional<Value> v = Read(key);
    const int* i = v ? std::get_if<int>(&*v) : nullptr;
    return i ? *i : def;
}

void SqlitePrefStore::SetInt(std::string_view key, int value) {
    if (!db_) return memory_.SetInt(key, value);
    std::lock_guard lock(mu_);
    Write(key, value);
}

std::string SqlitePrefStore::GetString(std::string_view key, std::string_view def) {
    if (!db_) return memory_.GetString(key, def);
    std::lock_guard lock(mu_);
    std::optional<Value> v = Read(key);
    const std::string* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? *s : std::string(def);
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
    if (!db_) return memory_.SetString(key, value);
    std::lock_guard lock(mu_);
    Write(key, std::string(value));
}

bool SqlitePrefStore::HasKey(std::string_view key) {
    if (!db_) return memory_.HasKey(key);
    std::lock_guard lock(mu_);
    return Read(key).has_value();
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
    if (!db_) return memory_.DeleteKey(key);
    std::lock_guard lock(mu_);
    unsaved_.erase(std::string(key));
    sqlite3_reset(delete_);
    BindKey(delete_, key);
    if (sqlite3_step(delete_) != SQLITE_DONE)
        Debug::LogErrorf("Preference store: cannot delete '{}': {}", key, sqlite3_errmsg(db_));
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
}

}  // namespace wm
