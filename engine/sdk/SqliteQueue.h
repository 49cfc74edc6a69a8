// A durable first-in first-out queue of text records in one SQLite file, used by the service
// clients to keep work that must survive the program being killed (analytics events).
#pragma once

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
    // <file>.corrupt-<timestamp>; if no file can be used the queue lives in memory for this run.
    // Both cases log one error line.
    explicit SqliteQueue(const std::filesystem::path& file);
    ~SqliteQueue();
    SqliteQueue(const SqliteQueue&) = delete;
    SqliteQueue& operator=(const SqliteQueue&) = delete;

    // False when the queue fell back to memory.
    bool IsPersistent() const { return persistent_; }
    // Appends a record; committed to disk (WAL, synchronous=FULL) when it returns true.
    bool Push(std::string_view body);
    // Up to `max` oldest records.
    std::vector<Item> Peek(int max);
    // Removes every record with an id from `first` to `last`.
    void Remove(std::int64_t first, std::int64_t last);
    std::int64_t Count();

  private:
    bool Open(const std::string& target, std::string* why, bool* inUse);
    void Close();

    std::mutex mu_;
    std::filesystem::path file_;
    bool persistent_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* push_ = nullptr;
    sqlite3_stmt* peek_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

}  // namespace wm
