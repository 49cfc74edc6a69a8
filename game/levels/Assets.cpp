/*
 * Keeps one process-wide assets path that can be replaced at run time, and probes a fixed list of
 * folders for one that holds Levels.
 */
#include "game/levels/Assets.h"

#include <system_error>

namespace wm {
namespace {
std::filesystem::path& Dir() {
    static std::filesystem::path d = WM_SOURCE_ASSETS_DIR;
    return d;
}
}  // namespace

const std::filesystem::path& AssetsDir() { return Dir(); }
void SetAssetsDir(std::filesystem::path dir) { Dir() = std::move(dir); }

std::filesystem::path FindAssetsDir(const std::filesystem::path& programPath) {
    std::error_code ec;
    auto exeDir = std::filesystem::weakly_canonical(programPath, ec).parent_path();
    // The first match wins: a program in root/build/bin tries root/build/bin/assets,
    // root/build/assets, root/assets, then the working directory.
    for (auto candidate : {exeDir / "assets", exeDir.parent_path() / "assets",
                           exeDir.parent_path().parent_path() / "assets",
                           std::filesystem::current_path(ec) / "assets"})
        if (std::filesystem::is_directory(candidate / "Levels", ec)) return candidate;
    return WM_SOURCE_ASSETS_DIR;
}

}  // namespace wm
