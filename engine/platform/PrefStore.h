// The persistent preference store: integers and texts under text keys, kept across runs.
// SqlitePrefStore owns <data dir>/prefs.sqlite3; every write is durable when it returns.
// MemoryPrefStore keeps values in memory only (benchmarks, fakes, and the last-resort fallback).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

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
// created when missing. A file that is not a sound store of ours is moved aside to
// prefs.sqlite3.corrupt-<timestamp> and a fresh one is made; if no file can be used at all the
// store keeps values in memory for this run. Either way an error line is logged, nothing throws.
class SqlitePrefStore final : public IPrefStore {
  public:
    explicit SqlitePrefStore(const std::filesystem::path& dir);
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int GetInt(std::string_view key, int def) override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view def) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;

    // False when the store fell back to memory (nothing will outlive this run).
    bool IsPersistent() const { return db_ != nullptr; }
    // Path of the store file (even when the store fell back to memory).
    const std::filesystem::path& FilePath() const { return path_; }

  private:
    using Value = std::variant<int, std::string>;
    // Ok; Broken: the file is damaged or not ours; InUse: locked or out of memory, not damaged.
    enum class OpenResult { Ok, Broken, InUse };
    // Opens and checks path_; on failure db_ stays null and *why says what is wrong.
    OpenResult Open(std::string* why);
    void Close();
    // Renames the store file (and its journal) out of the way; the new path, or nullopt.
    std::optional<std::filesystem::path> MoveAside(std::string* why);
    std::optional<Value> Read(std::string_view key);
    void Write(std::string_view key, const Value& v);

    std::filesystem::path path_;
    std::mutex mu_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    // Values whose write failed (disk full, I/O error): kept so this run still sees them.
    std::unordered_map<std::string, Value> unsaved_;
    MemoryPrefStore memory_;  // used instead of the file when no file could be opened
};

}  // namespace wm
