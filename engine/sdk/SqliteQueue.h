// A durable first-in first-out queue of text records in one SQLite file, used by the service
// clients to keep work that must survive the program being killed (analytics events).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wm {

class SqliteQueue {
  public:
    struct Item {
        std::int64_t id;   // increases with every push, never reused within a file
        std::string body;  // the record as pushed
    };

    // Opens (or creates) `file`. A damaged or foreign file is moved aside to
    // <file>.corrupt-<timestamp> after its readable records are copied into a fresh one. A file
    // that cannot be written now (disk full, read-only, locked) is left alone: records are kept
    // in memory and moved into the file by Retry() once it works. Each case logs one line.
    // `quitBudget`: how long the destructor retries what waits in memory. With the preference
    // store's own, a clean quit waits 2 s at most.
    static constexpr std::chrono::milliseconds kQuitBudget{500};
    explicit SqliteQueue(const std::filesystem::path& file,
                         std::chrono::milliseconds quitBudget = kQuitBudget);
    // Retries what waits in memory for up to the quit budget; what is still not stored is
    // counted on standard error.
    ~SqliteQueue();
    SqliteQueue(const SqliteQueue&) = delete;
    SqliteQueue& operator=(const SqliteQueue&) = delete;

    // False while records are kept in memory only.
    bool IsPersistent();
    // Appends a record; committed to disk (WAL, synchronous=FULL) when it returns true. When
    // the disk refuses it, the record waits in memory for Retry() and false is returned.
    bool Push(std::string_view body);
    // Tries to move records kept in memory into the file; true when none is left in memory.
    // Called by the delivering thread between deliveries (never while a Peek batch is out).
    bool Retry();
    // Up to `max` oldest records, none of them waiting for removal.
    std::vector<Item> Peek(int max);
    // Removes every record with an id from `first` to `last`. When the file refuses (disk full,
    // locked), the records are kept as removed in this object: Peek and Count skip them, and
    // RemovePending() retries. False then.
    bool Remove(std::int64_t first, std::int64_t last);
    // Retries the removals the file refused; true when none waits any more. `*removed` (when
    // set) gets the number of records it removed now.
    bool RemovePending(std::int64_t* removed = nullptr);
    // Records waiting for a removal the file refused.
    std::int64_t PendingRemoval();
    // Records queued, those waiting for removal not counted.
    std::int64_t Count();

  private:
    bool Prepare(std::string* why);
    void Finalize();
    bool OpenMemory();
    bool FlushRemovals(std::int64_t* removed);  // with mu_ held
    std::int64_t Unstored();
    std::int64_t UnstoredLocked();          // with mu_ held
    std::int64_t CountPending();            // with mu_ held
    bool IsPending(std::int64_t id) const;  // with mu_ held

    std::mutex mu_;
    std::filesystem::path file_;
    std::chrono::milliseconds quitBudget_;
    bool persistent_ = false;  // db_ is the file (not a memory database)
    sqlite3* db_ = nullptr;
    std::vector<std::string> unsaved_;  // pushed, refused by the disk, waiting for Retry()
    // Id ranges removed by the caller that the file refused to delete (in the file database).
    std::vector<std::pair<std::int64_t, std::int64_t>> pending_;
    std::string removeWhy_;  // why the last removal failed
    bool troubleLogged_ = false;
    sqlite3_stmt* push_ = nullptr;
    sqlite3_stmt* peek_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

}  // namespace wm
