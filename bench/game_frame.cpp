// One full game frame headless (physics, contacts, behaviours, routines, tweens, interface
// events and layout; no window, no GL) on the busiest level, level 12, played to a win by a
// recorded script: shots, rolling, animals hit and collected, the finish, the parade and the
// level-complete screen. One iteration is the whole play from a fresh start (the start
// itself is not timed); the figure is the mean time per frame over it. The label says whether
// the play still wins: when the level, the ball or the physics change, record the script
// again (build/release/tools/shot_search search 12, as for tests/levels).
// Target: at most 0.6 times the time of commit f8700d6, measured side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "game/core/Progress.h"

using namespace wm;
namespace fs = std::filesystem;

namespace {

constexpr int kLevel = 12;
// The level's winning shots, as recorded for tests/levels.
const std::vector<std::string> kWinningPlay = {
    "shoot 0.00 0.90",  "wait 7",    "shoot 0.16 0.58",  "wait 8", "shoot 0.00 1.00",  "wait 2.25",
    "shoot -0.42 0.42", "wait 7.75", "shoot 0.13 0.99",  "wait 9", "shoot -0.12 0.89", "wait 7.5",
    "shoot -0.31 0.74", "wait 9",    "shoot 0.13 0.99",  "wait 9", "shoot 0.00 1.00",  "wait 4.75",
    "shoot 0.19 0.46",  "wait 6.75", "shoot -0.26 0.97", "wait 9"};

void BM_GameFrame(benchmark::State& state) {
    Debug::SetEcho(false);
    fs::path dir = fs::temp_directory_path() / ("wm-bench-frame-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    long long frames = 0;
    bool allWon = true;
    GameOptions o;
    o.dataDir = dir;
    o.seed = 1;
    for (auto _ : state) {
        // A fresh start each time, so the recorded play meets the same seed and scene.
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        {  // a player whose progress stands at the level
            GameApp setup(o);
            setup.Start();
            progress::GoToLevel(kLevel);
        }
        auto app = std::make_unique<GameApp>(o);
        app->Start();
        Driver d(*app);
        d.Execute("wait 1");
        d.Execute("tap StartButton");
        d.Execute("wait 0.5");
        Debug::Clear();
        auto before = static_cast<long long>(app->engine().clock().frameCount());
        state.ResumeTiming();
        for (const std::string& line : kWinningPlay) d.Execute(line);
        state.PauseTiming();
        frames += static_cast<long long>(app->engine().clock().frameCount()) - before;
        allWon = allWon && d.State()["IsGameWin"] == true;
        app.reset();
        Debug::Clear();
        state.ResumeTiming();
    }
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    // Seconds per frame, shown in microseconds.
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("Level " + std::to_string(kLevel) +
                   (allWon ? ", won (contacts, collection, parade)" : ", NOT WON: record again"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
