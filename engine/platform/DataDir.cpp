/*
 * Chooses the directory for the game's files from the environment and guards it with an flock on a
 * file inside it. The constructor does all the work and settles the state; only Held keeps the
 * descriptor open, and closing it in the destructor ends the lock. Under Emscripten the lock is a
 * stub that reports Held.
 */
#include "engine/platform/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wm {

std::filesystem::path DefaultDataDirectory() {
    namespace fs = std::filesystem;
    // XDG: a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "wobblemoor";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        // sysconf gives -1 when there is no fixed limit, hence the fallback size.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    if (!home.empty() && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "wobblemoor";
    return fs::path("wobblemoor-data");
}

#ifdef __EMSCRIPTEN__
// A page has its own storage and runs once per tab; nothing to lock.
DataDirLock::DataDirLock(const std::filesystem::path&) : state_(State::Held) {}
DataDirLock::~DataDirLock() = default;
#else
DataDirLock::DataDirLock(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / kFileName;
    // Opened without O_TRUNC: a second start gets here before it knows who holds the lock, and
    // truncating would erase the process id it reads below.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        why_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        // The holder's process id, for the message of a second start.
        std::string pid = std::to_string(::getpid()) + "\n";
        // The lock is already ours, so a failed write only fills why_ and the state is still Held.
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0)
            why_ = "cannot write " + file.string() + ": " + std::strerror(errno);
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::Busy;
        char buf[32] = {};
        // The last byte stays zero as terminator. strtol stops at the newline, so "4711\n" gives
        // 4711; an empty file leaves 0.
        ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
        if (n > 0) otherPid_ = std::strtol(buf, nullptr, 10);
        if (otherPid_ < 0) otherPid_ = 0;
    } else {
        why_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock
}
#endif

}  // namespace wm
