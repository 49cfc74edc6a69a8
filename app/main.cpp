// wobblemoor: the game in a portrait window, or headless driven by a script.
#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "app/Setup.h"
#include "app/windowed/Windowed.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Notifications.h"
#include "game/levels/Assets.h"

namespace {
// Exit code of a start on a data directory another game is using.
constexpr int kExitDataDirInUse = 3;

struct CommandLine {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string assetsDir;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::vector<std::string> sets;
    bool listNotifications = false;
    wm::WindowedOptions windowed;
};

void AddOptions(CLI::App& cli, CommandLine& c) {
    cli.add_flag("--headless", c.headless, "run without a window, audio or GL");
    cli.add_option("--script", c.script, "headless: commands to run (- for standard input)");
    cli.add_option("--data-dir", c.dataDir, "where progress and settings are kept");
    cli.add_option("--assets", c.assetsDir, "the assets folder (found automatically)");
    cli.add_option_function<uint64_t>(
        "--seed",
        [&c](uint64_t s) {
            c.seed = s;
            c.seedGiven = true;
        },
        "seed of the random numbers");
    cli.add_option("--screenshot", c.windowed.screenshot,
                   "render --frames frames, save a PNG, exit");
    cli.add_option("--frames", c.windowed.frames, "frames to render before the screenshot");
    cli.add_option("--set", c.sets, "override a setting: key=value (repeatable)");
    cli.add_flag("--stats", c.windowed.stats,
                 "print frames per second, ms per frame and memory once a second");
    cli.add_flag("--stats-overlay", c.windowed.statsOverlay,
                 "draw those figures over the game (F1 switches them on and off)");
    cli.add_flag("--notifications", c.listNotifications,
                 "list the notifications scheduled in the data directory and exit");
}

// --notifications: what the data directory has scheduled, without starting the game.
int ListNotifications(const wm::GameOptions& options) {
    std::string error;
    wm::NotificationSnapshot snapshot = wm::ReadNotifications(options.dataDir, &error);
    if (!error.empty()) std::cerr << "wobblemoor: " << error << "\n";
    std::cout << wm::FormatNotificationList(snapshot, std::chrono::system_clock::now());
    return error.empty() ? 0 : 1;
}

// One game per data directory: two would each keep their own copy of the progress, and the
// last to write would win. False (having said why) when another game holds it.
bool MayRunOn(const wm::DataDirLock& lock, const wm::GameOptions& options) {
    if (lock.state() == wm::DataDirLock::State::Busy) {
        std::cerr << "wobblemoor: the data directory " << options.dataDir.string()
                  << " is in use by another wobblemoor";
        if (lock.otherPid() > 0) std::cerr << " (process " << lock.otherPid() << ")";
        std::cerr << "; only one can run on it at a time\n";
        return false;
    }
    if (lock.state() == wm::DataDirLock::State::Failed)
        std::cerr << "wobblemoor: " << lock.why() << "; running without the lock\n";
    return true;
}

// The window's and renderer's settings (--set render.*, window.*, ui.height).
void ReadWindowSettings(const wm::GameOptions& options, wm::WindowedOptions& windowed) {
    for (auto& [key, value] : wm::SettingsWithPrefix(options, "render.")) {
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        bool ok = end && *end == 0 && !value.empty() && std::isfinite(v);
        if (ok && key == "scale" && v >= 0 && v <= 1)
            windowed.renderScale = static_cast<float>(v);
        else if (ok && key == "msaa" && v >= -1 && v <= 16)
            windowed.msaaSamples = static_cast<int>(v);
        else if (ok && key == "edge_filter")
            windowed.edgeFilter = v != 0;
        else if (ok && key == "smooth_edges")
            windowed.smoothEdges = v != 0;
        else
            std::cerr << "wobblemoor: --set render." << key << "=" << value
                      << ": not a render setting (scale 0..1, msaa -1..16, edge_filter 0/1, "
                         "smooth_edges 0/1)\n";
    }
    for (auto& [key, value] : wm::SettingsWithPrefix(options, "window.")) {
        int w = 0, h = 0;
        char tail = 0;
        if (key == "size" && std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) == 2 &&
            w >= 180 && h >= 320 && w <= 8192 && h <= 8192) {
            windowed.width = w;
            windowed.height = h;
        } else {
            std::cerr << "wobblemoor: --set window." << key << "=" << value
                      << ": not a window setting (size=WxH, at least 180x320)\n";
        }
    }
    if (auto tall = wm::UiHeightSetting(options)) windowed.canvasHeight = *tall;
}

int RunHeadless(const wm::GameOptions& options, const std::string& script) {
    if (script.empty()) {
        std::cerr << "wobblemoor: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    wm::Debug::SetEcho(false);
    wm::GameApp app(options);
    app.Start();
    wm::Driver driver(app);
    if (script == "-") return driver.Run(std::cin, std::cout, std::cerr);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "wobblemoor: cannot read script " << script << "\n";
        return 2;
    }
    return driver.Run(in, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Large blocks (level meshes) come from their own mappings and go back to the system when
    // freed: glibc would otherwise raise this threshold after the first frees and serve them
    // from the heap, which a long session then holds fragmented.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
#endif
    CLI::App cli{"Wobblemoor: shoot the ball, knock over the animals, reach the finish."};
    CommandLine c;
    AddOptions(cli, c);
    CLI11_PARSE(cli, argc, argv);

    wm::GameOptions options;
    options.headless = c.headless;
    options.dataDir =
        c.dataDir.empty() ? wm::DefaultDataDirectory() : std::filesystem::path(c.dataDir);
    options.assetsDir =
        c.assetsDir.empty() ? wm::FindAssetsDir(argv[0]) : std::filesystem::path(c.assetsDir);
    options.seed = c.seedGiven ? c.seed : static_cast<uint64_t>(std::random_device{}());
    options.settings = c.sets;
    if (c.listNotifications) return ListNotifications(options);

    wm::DataDirLock lock(options.dataDir);
    if (!MayRunOn(lock, options)) return kExitDataDirInUse;
    if (c.headless) return RunHeadless(options, c.script);
    c.windowed.script = c.script;  // played in the window, drawn as it runs
    ReadWindowSettings(options, c.windowed);
    return wm::RunWindowed(options, c.windowed);
}
