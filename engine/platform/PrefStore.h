// The persistent preference store: integers and texts under text keys, kept across runs.
// SqlitePrefStore owns <data dir>/prefs.sqlite3; every write is durable when it returns.
// MemoryPrefStore keeps values in memory only (benchmarks, fakes, and the last-resort fallback).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace wm::sqlite {
class Connection;
}

namespace wm {

// Key-value store of the player's progress. A key holds either an integer or a text; reading it
// as the other kind returns the caller's default. Safe to call from any thread.
class IPrefStore {
  public:
    virtual ~IPrefStore() = default;
    // The integer under `key`, or `def` when the key is absent or holds a text.
    virtual int GetInt(std::string_view key, int def) = 0;
    // Stores an integer under `key` (replacing a text there). Durable when it returns.
    virtual void SetInt(std::string_view key, int value) = 0;
    // The text under `key`, or `def` when the key is absent or holds an integer.
    virtual std::string GetString(std::string_view key, std::string_view def) = 0;
    // Stores a text under `key` (replacing an integer there). Durable when it returns.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    // True when `key` holds a value of either kind.
    virtual bool HasKey(std::string_view key) = 0;
    // Removes `key`. The game never deletes progress; this is for tests and tools.
    virtual void DeleteKey(std::string_view key) = 0;
    // Writes between BeginBatch and the matching CommitBatch reach the disk together or not at
    // all (one game event's values). Pairs nest; reads see the batch's values at once.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
};

// Values in memory, lost with the object.
class MemoryPrefStore final : public IPrefStore {
  public:
    int GetInt(std::string_view key, int def) override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view def) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;

  private:
    std::mutex mu_;
    std::unordered_map<std::string, std::variant<int, std::string>> values_;
};

// The store on disk: <dir>/prefs.sqlite3 (SQLite, WAL journal, synchronous=FULL), the directory
// created when missing. Every value is also kept in memory, so reads never wait on the disk.
// - A file that fails its check is damaged: its readable rows are copied into a fresh store and
//   the file is moved aside to prefs.sqlite3.corrupt-<timestamp>.
// - A file that cannot be written now (disk full, read-only directory, locked by another
//   process) is left alone: its values are read where possible, writes wait in memory and a
//   worker retries them with back-off until they land. One error line says so, one more when
//   the store is written again. The quit retries for a bounded time before it gives up.
// Writes inside BeginBatch()/CommitBatch() land together in one transaction.
class SqlitePrefStore final : public IPrefStore {
  public:
    struct Options {
        std::chrono::milliseconds firstRetry{50};  // wait before retrying waiting writes
        std::chrono::milliseconds maxRetry{5000};  // the wait doubles up to this
        // How long the quit goes on opening the file and writing what waits; what still
        // waits then is printed on standard error, key by key. With the analytics queue's
        // own (SqliteQueue::kQuitBudget), a quit waits 2 s at most.
        std::chrono::milliseconds quitBudget{1500};
    };
    explicit SqlitePrefStore(const std::filesystem::path& dir) : SqlitePrefStore(dir, Options{}) {}
    SqlitePrefStore(const std::filesystem::path& dir, Options options);
    // Stops the worker and writes what waits, retrying the open and the writes for up to
    // Options::quitBudget; what cannot be written is printed on standard error.
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int GetInt(std::string_view key, int def) override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view def) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void BeginBatch() override;
    void CommitBatch() override;

    // True when the file is open for writing and no write is waiting.
    bool IsPersistent();
    // Writes waiting to reach the file.
    size_t Unsaved();
    // Blocks until no write waits or `timeout` passes; true when none waits. Tests and tools.
    bool WaitUntilSaved(std::chrono::milliseconds timeout);
    // Path of the store file.
    const std::filesystem::path& FilePath() const { return path_; }

  private:
    using Value = std::variant<std::int64_t, std::string>;
    using Changes = std::map<std::string, std::optional<Value>>;  // nullopt: deleted
    void Load(sqlite3* db, bool salvage);
    void Put(std::string_view key, std::optional<Value> v);  // with mu_ held
    void Save(Changes changes);                              // with mu_ held
    void Retry();
    // One attempt (worker, or the quit once the worker is gone) at the waiting writes through
    // retryDb_, opened when needed; on success the main connection is set if it was not. Takes
    // `lock` (on mu_) held, drops it for the disk work. True when the writes landed.
    bool TryWrite(std::unique_lock<std::mutex>& lock);

    std::filesystem::path dir_, path_;
    Options options_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::unique_ptr<sqlite::Connection> db_;       // the main connection, null while in trouble
    std::unique_ptr<sqlite::Connection> retryDb_;  // the retrying side's own connection
    std::map<std::string, Value, std::less<>> values_;  // every value, as this run sees it
    Changes waiting_;                                   // not yet in the file
    Changes batch_;
    int batchDepth_ = 0;
    bool haveImage_ = false;  // values_ started from the file (or there was no file)
    bool troubleLogged_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace wm
