/*
 * Implements the two preference stores: a locked map, and a map mirrored in an SQLite table. In
 * the second, setters go through Put, which updates values_ and hands the change to batch_ or to
 * Save; Save writes it through db_ or parks it in waiting_. On the worker thread, Retry drains
 * waiting_ with TryWrite, which works on a connection of its own so the disk work can run without
 * mu_. Once the worker runs, values_, waiting_, batch_ and db_ are touched only under mu_, and Put
 * and Save rely on their caller holding it. Getters answer from values_ alone.
 */
#include "engine/platform/PrefStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/SqliteFile.h"

namespace wm {
namespace fs = std::filesystem;

// ---- MemoryPrefStore ----

int MemoryPrefStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mu_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return def;
    // get_if gives null when the variant holds the text, so a key of the other kind falls back to
    // `def` just as a missing key does.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

void MemoryPrefStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mu_);
    // Assigning also switches the variant's kind: a text stored here before is gone, and GetString
    // on this key then returns its default.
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
// These numbers are stored in the `kind` column, so changing them would make existing rows read as
// the other kind. A third kind would also need the table's CHECK widened.
constexpr int kKindInt = 0;
constexpr int kKindText = 1;

// One table; `kind` says which of the two value columns is meant.
const sqlite::TableSpec kTable{"prefs",
                               "CREATE TABLE prefs ("
                               " key TEXT PRIMARY KEY NOT NULL,"
                               " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
                               " int_value INTEGER,"
                               " text_value TEXT"
                               ") WITHOUT ROWID",
                               {"key", "kind", "int_value", "text_value"}};

// ReadRows addresses the columns by position (0 key, 1 kind, 2 int_value, 3 text_value), so both
// queries must keep this order.
constexpr const char* kSelectAll =
    "SELECT key, kind, int_value, text_value FROM prefs ORDER BY key";
constexpr const char* kSelectAllBackwards =
    "SELECT key, kind, int_value, text_value FROM prefs ORDER BY key DESC";

// Writes every change in one transaction; false (rolled back, *why set) on any failure.
template <class Changes>
bool WriteAll(sqlite3* db, const Changes& changes, std::string* why) {
    // An empty set succeeds without a transaction. This lets TryWrite restore a missing main
    // connection even when no change is waiting.
    if (changes.empty()) return true;
    // IMMEDIATE takes the write lock at the start, so a competing writer makes this line fail
    // before any row has been touched.
    if (!sqlite::Exec(db, "BEGIN IMMEDIATE", why)) return false;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    // The upsert overwrites the kind and both value columns, so a key that changes from integer to
    // text keeps no stale integer.
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT INTO prefs (key, kind, int_value, text_value) "
                                 "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key) DO UPDATE SET "
                                 "kind = excluded.kind, int_value = excluded.int_value, "
                                 "text_value = excluded.text_value",
                                 -1, &upsert, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) ==
                  SQLITE_OK;
    // `ok` is tested first: a failed prepare never enters the loop, and a failed step ends it.
    for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* st = it->second ? upsert : remove;
        sqlite3_reset(st);
        // Bindings survive sqlite3_reset. Without this, a text written after an integer 7 would
        // carry that 7 in int_value; cleared, the unused column is stored as NULL.
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (it->second) {
            if (const auto* i = std::get_if<std::int64_t>(&*it->second)) {
                sqlite3_bind_int(st, 2, kKindInt);
                sqlite3_bind_int64(st, 3, *i);
            } else {
                const std::string& t = std::get<std::string>(*it->second);
                sqlite3_bind_int(st, 2, kKindText);
                sqlite3_bind_text(st, 4, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // Read before the finalize and ROLLBACK calls, which can replace the connection's message.
    // `why` must not be null here.
    if (!ok) *why = sqlite3_errmsg(db);
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    if (ok && sqlite::Exec(db, "COMMIT", why)) return true;
    // Also reached when COMMIT fails, so the connection is not left inside a transaction that
    // would make the next BEGIN fail. Passing null keeps the first error in *why.
    sqlite::Exec(db, "ROLLBACK", nullptr);
    return false;
}
// Every row it can read into `out` (past damaged parts too when `salvage`).
template <class Map>
void ReadRows(sqlite3* db, bool salvage, Map& out) {
    sqlite::SalvageRows(
        db, kSelectAll, salvage ? kSelectAllBackwards : nullptr, [&](sqlite3_stmt* st) {
            // A key held as bytes (a damaged record) is not one of ours: it would sit beside
            // the text key written later and, read after it, hide the newer value.
            if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return;
            const unsigned char* k = sqlite3_column_text(st, 0);
            if (!k) return;
            // The length is taken after sqlite3_column_text because that call may convert the
            // value. Using it instead of a terminator keeps keys with embedded zero bytes whole.
            std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
            int kind = sqlite3_column_int(st, 1);
            if (kind == kKindInt) {
                out.insert_or_assign(key, sqlite3_column_int64(st, 2));
            } else if (kind == kKindText) {
                // A NULL text_value gives a null pointer and length 0, and so loads as an empty
                // string. Rows of an unknown kind are skipped.
                const unsigned char* t = sqlite3_column_text(st, 3);
                out.insert_or_assign(key, std::string(t ? reinterpret_cast<const char*>(t) : "",
                                                      size_t(sqlite3_column_bytes(st, 3))));
            }
        });
}
}  // namespace

SqlitePrefStore::SqlitePrefStore(const fs::path& dir, Options options)
    : dir_(dir), path_(dir / "prefs.sqlite3"), options_(options) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string why = ec ? "cannot create the data directory: " + ec.message() : "";
    sqlite::OpenResult r;
    if (!ec) r = sqlite::Open(path_, kTable);
    if (r.status == sqlite::OpenStatus::Ok) {
        db_ = std::make_unique<sqlite::Connection>(std::move(r.db));
        Load(db_->get(), false);
    } else if (r.status == sqlite::OpenStatus::Damaged) {
        // Damage: what can still be read goes into a fresh store; the file is kept aside.
        std::string readWhy, moveWhy;
        // The reading connection's scope ends with this statement, so it is gone before MoveAside
        // touches the file.
        if (sqlite::Connection old = sqlite::OpenForReading(path_, &readWhy)) Load(old.get(), true);
        // Set even when no row could be read: the damaged file has given what it can, and TryWrite
        // must not merge stored values over this run's changes later.
        haveImage_ = true;
        std::optional<fs::path> moved = sqlite::MoveAside(path_, &moveWhy);
        sqlite::OpenResult fresh;
        if (moved) fresh = sqlite::Open(path_, kTable);
        // The fresh file holds none of these values, so all are queued. If opening or writing it
        // fails, they stay in waiting_ for the worker.
        for (auto& [k, v] : values_) waiting_[k] = v;
        if (fresh.status == sqlite::OpenStatus::Ok) {
            db_ = std::make_unique<sqlite::Connection>(std::move(fresh.db));
            std::string writeWhy;
            if (WriteAll(db_->get(), waiting_, &writeWhy)) waiting_.clear();
            Debug::LogErrorf(
                "Preference store {} is unreadable ({}); moved it to {} and started a fresh "
                "store with the {} value(s) still readable",
                path_.string(), r.why, moved->string(), values_.size());
        } else {
            troubleLogged_ = true;
            Debug::LogErrorf(
                "Preference store {} is unreadable ({}){}; the {} readable value(s) are kept in "
                "memory and saved once a fresh store can be made",
                path_.string(), r.why,
                moved ? "; moved it to " + moved->string()
                      : " and cannot be moved aside (" + moveWhy + ")",
                values_.size());
        }
    } else {
        // Trouble: nothing is wrong with the file; read it as it is and retry the writes.
        if (why.empty()) why = r.why;
        std::string readWhy;
        std::error_code exists;
        // haveImage_ stays false when a file is there but cannot be read; TryWrite then reads it
        // before writing. With no file there is nothing to merge.
        if (sqlite::Connection ro = sqlite::OpenForReading(path_, &readWhy))
            Load(ro.get(), false);
        else
            haveImage_ = !fs::exists(path_, exists);
        troubleLogged_ = true;
        Debug::LogErrorf(
            "Preference store {} cannot be written ({}); {}; changes are kept in memory and "
            "saved once it can be written",
            path_.string(), why,
            haveImage_ ? fmt::format("{} stored value(s) read", values_.size())
                       : "its values cannot be read, progress is kept in memory for now");
    }
    // Started last, since the code above fills the shared members without taking mu_.
    worker_ = std::thread([this] { Retry(); });
}

SqlitePrefStore::~SqlitePrefStore() {
    {
        // Setting the flag under mu_ keeps the worker from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    // After the join this thread is the only user of retryDb_, which TryWrite uses without the
    // lock.
    if (worker_.joinable()) worker_.join();
    // The quit does not give up at once: space may be back since the worker's last try (its
    // wait grows to seconds). Open and write again for a bounded time.
    std::unique_lock lock(mu_);
    const auto until = std::chrono::steady_clock::now() + options_.quitBudget;
    while (!waiting_.empty()) {
        if (db_ && haveImage_) {
            std::string why;
            if (WriteAll(db_->get(), waiting_, &why)) {
                waiting_.clear();
                break;
            }
        }
        if (TryWrite(lock)) continue;  // reopened: write with the main connection next round
        // Tested after an attempt, so even a zero budget gets one try. With the defaults, 1500 ms
        // and pauses of 50 ms allow about 30 rounds, fewer when the attempts themselves are slow.
        if (std::chrono::steady_clock::now() >= until) break;
        lock.unlock();
        std::this_thread::sleep_for(std::min(options_.firstRetry, std::chrono::milliseconds(50)));
        lock.lock();
    }
    retryDb_.reset();
    if (waiting_.empty()) return;
    // Nothing else keeps them now: say what is lost where the player (or a bug report) sees it.
    Debug::LogErrorf("Preference store {}: {} change(s) could not be saved before exit",
                     path_.string(), waiting_.size());
    std::fprintf(stderr, "wobblemoor: %s could not be written; these values are lost:\n",
                 path_.c_str());
    for (auto& [k, v] : waiting_) {
        std::string value;
        if (!v)
            value = "(deleted)";
        else if (const auto* i = std::get_if<std::int64_t>(&*v))
            value = std::to_string(*i);
        else
            value = fmt::format("\"{}\"", EscapeNonUtf8(std::get<std::string>(*v)));
        std::fprintf(stderr, "  %s = %s\n", EscapeNonUtf8(k).c_str(), value.c_str());
    }
    std::fflush(stderr);
}

void SqlitePrefStore::Load(sqlite3* db, bool salvage) {
    ReadRows(db, salvage, values_);
    haveImage_ = true;
}

// Updates values_ first, so a getter sees the change whether or not it has reached the file.
// Inside a batch only the last change per key is kept: setting a key to 1 and then 2 writes one
// row holding 2.
void SqlitePrefStore::Put(std::string_view key, std::optional<Value> v) {
    if (v)
        values_.insert_or_assign(std::string(key), *v);
    else if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    if (batchDepth_ > 0) {
        batch_[std::string(key)] = std::move(v);
        return;
    }
    Changes one;
    one[std::string(key)] = std::move(v);
    Save(std::move(one));
}

// By value: the values are moved out into waiting_ when the write fails.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void SqlitePrefStore::Save(Changes changes) {
    if (changes.empty()) return;
    std::string why;
    // Nothing is written directly while older changes wait. If a key waited with 1 and a 2 went
    // straight to the file, the next retry would put the 1 back.
    if (waiting_.empty() && db_ && WriteAll(db_->get(), changes, &why)) return;
    // A newer change replaces the waiting one for the same key, so waiting_ grows with the number
    // of distinct keys, not of writes.
    for (auto& [k, v] : changes) waiting_[k] = std::move(v);
    if (!troubleLogged_) {
        troubleLogged_ = true;
        Debug::LogErrorf(
            "Preference store {}: cannot save ({}); changes are kept in memory and retried "
            "until they land",
            path_.string(), why.empty() ? "waiting for earlier changes" : why);
    }
    cv_.notify_all();
}

// Sleeps without a timeout while the store is healthy. Otherwise it tries after 50, 100, 200 ms
// and so on, up to 5000 ms with the default options; the wait starts over only once the store is
// healthy again.
void SqlitePrefStore::Retry() {
    std::unique_lock lock(mu_);
    std::chrono::milliseconds wait = options_.firstRetry;
    while (!stop_) {
        if (waiting_.empty() && db_) {
            wait = options_.firstRetry;
            cv_.wait(lock, [&] { return stop_ || !waiting_.empty() || !db_; });
            continue;
        }
        // Only stop_ ends this wait early. The notify from Save does not, so a burst of setter
        // calls cannot defeat the back-off.
        cv_.wait_for(lock, wait, [&] { return stop_; });
        if (stop_) break;
        wait = std::min(wait * 2, options_.maxRetry);
        TryWrite(lock);
    }
}

bool SqlitePrefStore::TryWrite(std::unique_lock<std::mutex>& lock) {
    // While the lock is dropped, Save cannot write through db_: either db_ is null or waiting_ is
    // not empty, and only this function removes entries then. New changes therefore collect in
    // waiting_ beside this copy.
    Changes snapshot = waiting_;
    bool needImage = !haveImage_;
    lock.unlock();
    // The disk work happens without the lock, so the game never waits for it.
    std::string why;
    std::map<std::string, Value, std::less<>> fileValues;
    bool ok = false;
    if (!retryDb_) {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        sqlite::OpenResult r = sqlite::Open(path_, kTable);
        if (r.status == sqlite::OpenStatus::Ok)
            retryDb_ = std::make_unique<sqlite::Connection>(std::move(r.db));
    }
    if (retryDb_ && needImage) {
        // The file could not be read at start: what it holds wins over this run's changes.
        ReadRows(retryDb_->get(), false, fileValues);
        for (auto it = snapshot.begin(); it != snapshot.end();)
            it = fileValues.count(it->first) ? snapshot.erase(it) : std::next(it);
    }
    if (retryDb_) ok = WriteAll(retryDb_->get(), snapshot, &why);
    // A failed connection is dropped, so the next attempt opens the file afresh.
    if (!ok) retryDb_.reset();
    lock.lock();
    if (!ok) return false;
    if (needImage) {
        for (auto it = waiting_.begin(); it != waiting_.end();)
            it = fileValues.count(it->first) ? waiting_.erase(it) : std::next(it);
        for (auto& [k, v] : waiting_)
            if (v) fileValues.insert_or_assign(k, *v);
        for (auto& [k, v] : snapshot)
            if (v) fileValues.insert_or_assign(k, *v);
        values_ = std::move(fileValues);
        haveImage_ = true;
    }
    // Removes only what was written unchanged. If the snapshot held 5 for a key and a setter made
    // it 7 during the write, the 7 stays and goes out in the next round.
    for (auto& [k, v] : snapshot)
        if (auto it = waiting_.find(k); it != waiting_.end() && it->second == v) waiting_.erase(it);
    // The main connection is replaced only when missing; otherwise the retry connection has done
    // its work and is closed below.
    if (!db_) db_ = std::move(retryDb_);
    retryDb_.reset();
    if (waiting_.empty()) {
        // Re-arms the error line, so a later failure is logged again.
        troubleLogged_ = false;
        Debug::Logf("Preference store {}: saved again", path_.string());
        cv_.notify_all();  // WaitUntilSaved
    }
    return true;
}

bool SqlitePrefStore::IsPersistent() {
    std::lock_guard lock(mu_);
    return db_ && waiting_.empty();
}

// Counts keys rather than calls: two writes to one key count once. Changes in an open batch are
// not included until it is committed.
size_t SqlitePrefStore::Unsaved() {
    std::lock_guard lock(mu_);
    return waiting_.size();
}

// Having nothing to write is not enough: while the main connection is missing this keeps waiting,
// and it returns false at the timeout.
bool SqlitePrefStore::WaitUntilSaved(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    // Woken by the write that lands (TryWrite).
    return cv_.wait_for(lock, timeout, [&] { return db_ && waiting_.empty(); });
}

// The batch belongs to the store, not to a thread, so writes from other threads join it while it
// is open. It must be committed, because the destructor writes waiting_ but not batch_.
void SqlitePrefStore::BeginBatch() {
    std::lock_guard lock(mu_);
    ++batchDepth_;
}

void SqlitePrefStore::CommitBatch() {
    std::lock_guard lock(mu_);
    // A commit without a matching begin is ignored. At depth 2 the inner commit only lowers it to
    // 1; the outer one brings it to 0 and saves.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    Changes batch;
    batch.swap(batch_);
    Save(std::move(batch));
}

int SqlitePrefStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::int64_t* v = std::get_if<std::int64_t>(&it->second);
    if (!v) return def;
    // The column holds 64 bits while the caller gets an int. With a 32-bit int, a stored
    // 3000000000 is logged and `def` returned instead of a truncated number.
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        Debug::LogErrorf("Preference store: value of '{}' is out of range ({})", key, *v);
        return def;
    }
    return static_cast<int>(*v);
}

void SqlitePrefStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mu_);
    Put(key, Value(std::int64_t{value}));
}

std::string SqlitePrefStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    const std::string* s = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return s ? *s : std::string(def);
}

void SqlitePrefStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mu_);
    Put(key, Value(std::string(value)));
}

bool SqlitePrefStore::HasKey(std::string_view key) {
    std::lock_guard lock(mu_);
    return values_.find(key) != values_.end();
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mu_);
    // The empty optional travels through batch_ or waiting_ as a deletion, which WriteAll turns
    // into a DELETE. Deleting an absent key succeeds too, as a DELETE matching no row is no error.
    Put(key, std::nullopt);
}

}  // namespace wm
