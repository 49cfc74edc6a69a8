// Where the game keeps its files (progress, queued analytics, notifications, remote values).
#pragma once

#include <filesystem>
#include <string>

namespace wm {

// The default data directory by the XDG rules: $XDG_DATA_HOME/wobblemoor when that is an
// absolute path, else $HOME/.local/share/wobblemoor (HOME from the password database when
// unset), else ./wobblemoor-data. Does not create it.
std::filesystem::path DefaultDataDirectory();

// One running game per data directory: an exclusive lock on <dir>/wobblemoor.lock, held while
// the object lives. The system drops it when the process ends, however it ends, so a killed
// game never leaves the directory locked. Not inherited by programs the game starts.
class DataDirLock {
  public:
    enum class State {
        Held,    // this process has the directory
        Busy,    // another process has it (otherPid() says which, when known)
        Failed,  // no lock could be taken (why()); the game goes on without one
    };
    // Creates the directory when missing, then takes the lock without waiting.
    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    State state() const { return state_; }
    long otherPid() const { return otherPid_; }  // 0 when unknown
    const std::string& why() const { return why_; }
    static constexpr const char* kFileName = "wobblemoor.lock";

  private:
    int fd_ = -1;
    State state_ = State::Failed;
    long otherPid_ = 0;
    std::string why_;
};

}  // namespace wm
