// Scene reloads, as a restart or the next level does: the game's main scene loaded again by
// name with its level placed, on level 1 and on the busiest level (12), each followed by the
// first frame (which runs every Start). An empty scene gives the engine's own floor.
// Target: the busiest level at most 0.4 times the time of commit f8700d6, side by side.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/GameApp.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/Progress.h"
#include "game/scene/MainScene.h"

namespace {

void BM_EmptySceneReload(benchmark::State& state) {
    wm::Debug::SetEcho(false);
    wm::Engine engine;
    engine.RegisterScene("Empty", [](wm::Scene&) {});
    engine.LoadScene("Empty");
    for (auto _ : state) engine.LoadScene("Empty");
}
BENCHMARK(BM_EmptySceneReload);

void BM_GameSceneReload(benchmark::State& state) {
    wm::Debug::SetEcho(false);
    const int level = static_cast<int>(state.range(0));
    auto dir = std::filesystem::temp_directory_path() / "wm-bench-reload";
    std::filesystem::create_directories(dir);
    {
        wm::GameOptions o;
        o.dataDir = dir;
        wm::GameApp app(o);
        app.Start();
        wm::progress::GoToLevel(level);
        app.engine().LoadScene(wm::kMainSceneName);
        app.Frame(1.f / 60.f);
        for (auto _ : state) {
            app.engine().LoadScene(wm::kMainSceneName);
            app.Frame(1.f / 60.f);
            wm::Debug::Clear();
        }
        state.SetLabel("Level " + std::to_string(level));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameSceneReload)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
