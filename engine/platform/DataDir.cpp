/*
 * Picks a per-user directory path from the environment, trying one source after another until one
 * gives an absolute path, and touches nothing on disk.
 */
#include "engine/platform/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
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
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when the system names no limit, hence the fallback size. pw_dir points
        // into this buffer, so it must live until home has copied the text.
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

}  // namespace wm
