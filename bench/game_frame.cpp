// One full game frame headless (physics, behaviours, routines, tweens, interface events and
// layout) on the busiest level: the one with the largest level file. The ball is shot down
// the track and the scene is reloaded every ten seconds of play, outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "game/content/Assets.h"
#include "game/core/Helper.h"

using namespace wm;
namespace fs = std::filesystem;

namespace {

int BusiestLevel() {
    int best = 1;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(AssetsDir() / "Levels", ec)) {
        std::string stem = e.path().stem().string();
        if (e.path().extension() != ".json" || stem.rfind("Level ", 0) != 0) continue;
        int n = std::atoi(stem.c_str() + 6);
        uintmax_t size = e.file_size(ec);
        if (n > 0 && size > bestSize) {
            bestSize = size;
            best = n;
        }
    }
    return best;
}

void BM_GameFrame(benchmark::State& state) {
    Debug::SetEcho(false);
    fs::path dir = fs::temp_directory_path() / ("wm-bench-frame-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        GameOptions o;
        o.dataDir = dir;
        GameApp app(o);
        app.Start();
        Driver d(app);
        int level = BusiestLevel();
        Helper::CurrentLevel = level;
        auto play = [&] {
            d.Execute("key space");  // reload on the chosen level
            d.Execute("frames 5");
            d.Execute("tap StartButton");
            d.Execute("shoot 0.1 0.8");
            Debug::Clear();
        };
        play();
        int frames = 0;
        for (auto _ : state) {
            app.Frame(Driver::kFrameTime);
            if (++frames % 600 == 0) {
                state.PauseTiming();
                play();
                state.ResumeTiming();
            }
        }
        state.SetLabel("Level " + std::to_string(level));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
