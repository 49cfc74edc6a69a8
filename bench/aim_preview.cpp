// The aim preview while the player holds the power control: the predicted roll to its
// resting place and the dots placed on screen, once per aiming frame. Budget: 1 ms a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "game/gameplay/AimPreview.h"
#include "game/gameplay/PowerUiController.h"

using namespace wm;
namespace fs = std::filesystem;

namespace {

void BM_AimPreviewFrame(benchmark::State& state) {
    Debug::SetEcho(false);
    fs::path dir = fs::temp_directory_path() / ("wm-bench-aim-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        GameOptions o;
        o.dataDir = dir;
        GameApp app(o);
        app.Start();
        Driver d(app);
        d.Execute("frames 5");
        d.Execute("tap StartButton");
        auto* power = app.engine().FindObjectOfType<PowerUiController>();
        auto* preview = app.engine().FindObjectOfType<AimPreview>();
        if (!power || !preview || !power->background) {
            state.SkipWithError("no power control or preview in the scene");
            return;
        }
        // Held: a full pull, a little to the side, so every dot is placed.
        Vec2 c = CanvasToTopLeft(power->background->WorldCenter());
        d.Execute("press " + std::to_string(c.x) + " " + std::to_string(c.y));
        d.Execute("drag " + std::to_string(c.x + 30) + " " + std::to_string(c.y + 160));
        for (auto _ : state) {
            preview->Refresh();
            benchmark::DoNotOptimize(preview->shown());
        }
        state.SetLabel(std::to_string(preview->shown()) + " dots");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_AimPreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
