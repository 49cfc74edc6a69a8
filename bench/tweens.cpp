// Tween pass costs: 10,000 running tweens advanced per frame, and the churn of starting and
// finishing tweens through the pool. ns_per_tween is the time of one tween's update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace {

using namespace wm;

constexpr float kFrame = 1.f / 60.f;

// Wall time of the timed passes, read around each pass (the clock costs nanoseconds against
// a pass of hundreds of microseconds).
struct PassClock {
    std::chrono::steady_clock::duration total{};
    template <class F>
    void Time(F&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        total += std::chrono::steady_clock::now() - t0;
    }
    void Report(benchmark::State& state, int64_t tweens) const {
        const double ns = std::chrono::duration<double, std::nano>(total).count();
        const double updates = static_cast<double>(state.iterations()) * tweens;
        state.counters["ns_per_tween"] = updates > 0 ? ns / updates : 0.0;
        state.SetItemsProcessed(state.iterations() * tweens);
    }
};

// A level's worth of moving things, times a lot: walks, bobs, shrinks, spins and jumps,
// endless so every pass does full work. range(1) = 1 puts them under a parent, so every
// world-space write goes through the parent's matrix.
void BM_RunningTweens(benchmark::State& state) {
    Debug::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    const bool nested = state.range(1) != 0;
    Engine engine;
    TweenSystem tweens;
    Transform* parent = nested ? &engine.CreateGameObject("Level").transform() : nullptr;
    if (parent) parent->SetPosition({0, 0, 50});
    for (int i = 0; i < n; ++i) {
        Transform& t = engine.CreateGameObject("Mover", parent).transform();
        const int row = i / 100;
        const float x = static_cast<float>(i % 100), z = static_cast<float>(row);
        t.SetPosition({x, 0, z});
        const float duration = 0.5f + static_cast<float>(i % 7) * 0.1f;
        TweenHandle h;
        switch (i % 5) {
            case 0:
                h = Tweens::DOMove(t, {x, 0, z + 4}, duration).SetEase(Ease::Linear);
                break;
            case 1:
                h = Tweens::DOMoveY(t, 0.5f, duration).SetEase(Ease::Flash);
                break;
            case 2:
                h = Tweens::DOScale(t, 0.f, duration).SetEase(Ease::OutBack);
                break;
            case 3:
                h = Tweens::DOLocalRotate(t, {0, 0, 360}, duration, RotateMode::FastBeyond360)
                        .SetEase(Ease::Linear);
                break;
            default:
                h = Tweens::DOJump(t, {x + 1, 0.5f, z + 2}, 5.f, 1, duration);
                break;
        }
        h.SetLoops(-1, LoopType::Restart);
    }
    tweens.Advance(kFrame);  // start values read
    PassClock clock;
    for (auto _ : state) clock.Time([&] { tweens.Advance(kFrame); });
    if (tweens.activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended");
    clock.Report(state, n);
}
BENCHMARK(BM_RunningTweens)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"tweens", "nested"})
    ->Unit(benchmark::kMicrosecond);

// Every tween lives one pass: start, advance, complete with a callback, return to the pool.
void BM_StartAndFinish(benchmark::State& state) {
    Debug::SetEcho(false);
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    TweenSystem tweens;
    std::vector<Transform*> targets;
    targets.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) targets.push_back(&engine.CreateGameObject("T").transform());
    int64_t done = 0;
    PassClock clock;
    for (auto _ : state) {
        clock.Time([&] {
            for (Transform* t : targets)
                Tweens::DOScale(*t, 1.f, 0.f).OnComplete([&done] { ++done; });
            tweens.Advance(kFrame);
        });
    }
    benchmark::DoNotOptimize(done);
    if (done != state.iterations() * n) state.SkipWithError("callbacks missing");
    clock.Report(state, n);
}
BENCHMARK(BM_StartAndFinish)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
