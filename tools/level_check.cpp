// level_check: loads every level file and reports its errors; exit code 1 when any has one.
//   level_check [DIR | FILE...]   (default: the assets' Levels folder)
// Besides the loader's own checks it holds each level to what the game needs of it: levels
// numbered 1..N without gaps, a level manager with its five-slot parade ground, a finish
// trigger, and ground under the ball's start.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/content/Assets.h"
#include "game/content/LevelChecks.h"

using namespace wm;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    std::vector<fs::path> files;
    std::vector<LevelError> errors;
    fs::path dir = AssetsDir() / "Levels";
    if (argc > 1 && fs::is_directory(argv[1])) dir = argv[1];
    if (argc > 1 && !fs::is_directory(argv[1])) {
        for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
    } else {
        files = LevelFilesIn(dir, errors);
    }
    for (auto& f : files) {
        auto errs = CheckLevel(f);
        std::printf("%-40s %s\n", f.filename().string().c_str(), errs.empty() ? "ok" : "ERRORS");
        errors.insert(errors.end(), errs.begin(), errs.end());
    }
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.Text().c_str());
    std::printf("%zu level file(s), %zu error(s)\n", files.size(), errors.size());
    return errors.empty() ? 0 : 1;
}
