// level_check: loads every level file and reports its errors; exit code 1 when any has one.
//   level_check [--budget] [DIR | FILE...]   (default: the assets' Levels folder)
// Besides the loader's own checks it holds each level to what the game needs of it: levels
// numbered 1..N without gaps, a level manager with its five-slot parade ground, a finish
// trigger, and ground under the ball's start. With --budget it also plays each level headless
// (a full shot down the track) and refuses one whose frame costs more than 1 ms.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "game/content/Assets.h"
#include "game/content/LevelChecks.h"

using namespace wm;
namespace fs = std::filesystem;

namespace {

constexpr double kBudgetMs = 1.0;  // one headless frame of a level, physics and behaviours
constexpr int kMeasuredFrames = 240;

// Milliseconds of wall time per frame while a full shot rolls down the level: the game on the
// file alone, its store in memory and no ad networks. The best of three runs, since the
// machine may be busy with something else.
double FrameCostMs(const fs::path& file) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const fs::path dir =
            fs::temp_directory_path() / ("wm-level-budget-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(std::random_device{}()));
        {
            GameOptions o;
            o.dataDir = dir;
            o.seed = 1;
            o.configureServices = [](Services& s) {
                s.prefs = std::make_shared<MemoryPrefStore>();
                s.ads.reset();
            };
            GameApp app(o);
            app.engine().RegisterResourceFolder(
                "Levels", CountLevelTemplates,
                [file](const std::string&) { return LevelTemplateFromFile(file); });
            app.Start();
            Driver d(app);
            for (const char* line : {"wait 0.5", "tap StartButton", "wait 0.2", "shoot 0 1"}) {
                std::string err = d.Execute(line);
                if (!err.empty()) {
                    std::fprintf(stderr, "%s: cannot play it (%s: %s)\n", file.string().c_str(),
                                 line, err.c_str());
                    break;
                }
            }
            auto start = std::chrono::steady_clock::now();
            d.RunFrames(kMeasuredFrames);
            std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count() / kMeasuredFrames);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    bool budget = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--budget") == 0)
            budget = true;
        else
            args.emplace_back(argv[i]);
    }
    std::vector<fs::path> files;
    std::vector<LevelError> errors;
    fs::path dir = AssetsDir() / "Levels";
    if (!args.empty() && fs::is_directory(args[0])) dir = args[0];
    if (!args.empty() && !fs::is_directory(args[0])) {
        for (auto& a : args) files.emplace_back(a);
    } else {
        files = LevelFilesIn(dir, errors);
    }
    for (auto& f : files) {
        auto errs = CheckLevel(f);
        std::string cost;
        if (budget && errs.empty()) {
            double ms = FrameCostMs(f);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.3f ms a frame", ms);
            cost = buf;
            if (ms > kBudgetMs) {
                char msg[160];
                std::snprintf(msg, sizeof msg,
                              "a headless frame costs %.2f ms, over the budget of %.1f ms: fewer "
                              "moving bodies or colliders",
                              ms, kBudgetMs);
                errs.push_back({f.string(), "", msg});
            }
        }
        std::printf("%-40s %-8s %s\n", f.filename().string().c_str(),
                    errs.empty() ? "ok" : "ERRORS", cost.c_str());
        errors.insert(errors.end(), errs.begin(), errs.end());
    }
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.Text().c_str());
    std::printf("%zu level file(s), %zu error(s)\n", files.size(), errors.size());
    return errors.empty() ? 0 : 1;
}
