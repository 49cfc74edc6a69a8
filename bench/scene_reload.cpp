// Scene reloads: an empty scene, and the game's main scene with its level, as a restart does.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/GameApp.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/content/MainScene.h"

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
    auto dir = std::filesystem::temp_directory_path() / "wm-bench-reload";
    std::filesystem::create_directories(dir);
    {
        wm::GameOptions o;
        o.dataDir = dir;
        wm::GameApp app(o);
        app.Start();
        app.Frame(1.f / 60.f);
        for (auto _ : state) {
            app.engine().LoadScene(wm::kMainSceneName);
            app.Frame(1.f / 60.f);  // the first frame runs every Start
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameSceneReload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
