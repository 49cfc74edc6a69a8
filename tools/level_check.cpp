// level_check: loads every level file and reports its errors; exit code 1 when any has one.
//   level_check [--budget] [DIR | FILE...]   (default: the assets' Levels folder)
//   level_check --fair [--levels A-B|N,M,...] [-j J] [--scripts FILE] [--assets DIR]
// Besides the loader's own checks it holds each level to what the game needs of it: levels
// numbered 1..N without gaps, a level manager with its five-slot parade ground, a finish
// trigger, and ground under the ball's start. --fair also plays the assets' levels headless
// and refuses one where a straight pull of 0.8 to 1.0 along a way ahead, from the start or
// from a resting place of the level's recorded winning script (the level tests' table,
// tests/levels/scripts.json), falls into the water or comes to rest within 1 m of a
// water edge; each way of a fork is tried. --budget plays each level headless (a full shot
// down the track) and refuses one whose frame costs more than 1 ms.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelRules.h"
#include "tools/fairness.h"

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
            app.engine().templates().RegisterResourceFolder(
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

int Usage() {
    std::fprintf(stderr,
                 "usage: level_check [--budget] [DIR | FILE...]\n"
                 "       level_check --fair [--levels A-B|N,M,...] [-j J] [--scripts FILE] "
                 "[--assets DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    std::vector<std::string> a(argv + 1, argv + argc);
    bool fair = false;
    bool budget = false;
    int jobs = 4;
    std::vector<int> levels;
    fs::path scriptsFile =
        fs::path(WM_SOURCE_ASSETS_DIR).parent_path() / "tests/levels/scripts.json";
    bool scriptsGiven = false;
    bot::BotOptions options;
    std::vector<std::string> rest;
    for (size_t i = 0; i < a.size(); ++i) {
        auto value = [&]() -> const std::string* { return i + 1 < a.size() ? &a[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a[i] == "--fair") {
            fair = true;
        } else if (a[i] == "--budget") {
            budget = true;
        } else if ((a[i] == "-j" || a[i] == "--jobs") && (v = value())) {
            jobs = std::max(1, std::atoi(v->c_str()));
        } else if (a[i] == "--levels" && (v = value())) {
            if (!bot::ParseLevels(*v, levels)) return Usage();
        } else if (a[i] == "--scripts" && (v = value())) {
            scriptsFile = *v;
            scriptsGiven = true;
        } else if (a[i] == "--assets" && (v = value())) {
            options.assetsDir = *v;
            SetAssetsDir(*v);
        } else if (a[i].rfind('-', 0) == 0) {
            return Usage();
        } else {
            rest.push_back(a[i]);
        }
    }
    if (fair && !rest.empty()) return Usage();  // the fair check plays the assets' own levels

    std::vector<fs::path> files;
    std::vector<LevelError> errors;
    fs::path dir = AssetsDir() / "Levels";
    if (rest.size() == 1 && fs::is_directory(rest[0])) dir = rest[0];
    if (!rest.empty() && !fs::is_directory(rest[0])) {
        for (auto& f : rest) files.emplace_back(f);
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
    if (!fair) return errors.empty() ? 0 : 1;

    // The level tests' scripts belong to the shipped levels, not to another assets folder's.
    std::string why = "the recorded scripts are the shipped levels' (--scripts names others)";
    std::map<int, std::vector<std::string>> scripts;
    if (options.assetsDir.empty() || scriptsGiven)
        scripts = bot::ReadLevelScripts(scriptsFile, &why);
    if (scripts.empty())
        std::fprintf(stderr, "level_check: %s; checking from the starts only\n", why.c_str());
    if (levels.empty())
        for (int i = 1; i <= static_cast<int>(files.size()); ++i) levels.push_back(i);
    for (int l : levels)
        if (l > static_cast<int>(files.size())) {
            std::fprintf(stderr, "level_check: there is no level %d (%zu levels)\n", l,
                         files.size());
            return 2;
        }
    auto reports = bot::CheckFairnessLevels(levels, scripts, jobs, options);
    size_t refused = 0;
    for (auto& r : reports) {
        std::printf("Level %d: %s (%d places, %d pulls)\n", r.level,
                    r.refusals.empty() ? "fair" : "UNFAIR", r.places, r.probes);
        for (auto& n : r.notes) std::printf("  note: %s\n", n.c_str());
        for (auto& l : r.refusals) std::fprintf(stderr, "%s\n", l.c_str());
        refused += r.refusals.empty() ? 0 : 1;
    }
    std::printf("fairness: %zu of %zu level(s) refused\n", refused, reports.size());
    return errors.empty() && refused == 0 ? 0 : 1;
}
