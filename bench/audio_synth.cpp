// Start-up synthesis of every sound. The target: all of it well under 300 ms of wall time on
// the development machine (BM_EverythingAsAtStartUp). The clips are rendered afresh on every
// iteration (the Synth cache is bypassed).
#include <benchmark/benchmark.h>

#include <future>
#include <thread>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/audio/SynthInternal.h"

namespace {
using namespace wm;

void Effects() {
    for (auto make : {synth::RenderClick, synth::RenderWin, synth::RenderLoss,
                      synth::RenderGiftOpen, synth::RenderBreak, synth::RenderPop})
        benchmark::DoNotOptimize(make());
}

void Animals(int from, int step) {
    for (int k = from; k < Synth::kAnimalKinds; k += step)
        benchmark::DoNotOptimize(Synth::AnimalVoice(Synth::AnimalPreset(k)));
}

void BM_Effects(benchmark::State& state) {
    for (auto _ : state) Effects();
}
BENCHMARK(BM_Effects)->Unit(benchmark::kMillisecond);

void BM_AnimalVoices(benchmark::State& state) {
    for (auto _ : state) Animals(0, 1);
}
BENCHMARK(BM_AnimalVoices)->Unit(benchmark::kMillisecond);

void BM_MusicLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synth::RenderMusicLoop(int(state.range(0))));
}
BENCHMARK(BM_MusicLoop)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything synthesized at once, split over threads as the boot once did (the game now
// makes only the effects at boot, the voices when first heard and the music when played).
void BM_EverythingAsAtStartUp(benchmark::State& state) {
    const int musicThreads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (auto _ : state) {
        std::vector<std::future<void>> jobs;
        jobs.push_back(std::async(std::launch::async, Effects));
        for (int j = 0; j < 3; ++j) jobs.push_back(std::async(std::launch::async, Animals, j, 3));
        benchmark::DoNotOptimize(synth::RenderMusicLoop(musicThreads));
        for (auto& j : jobs) j.get();
    }
}
BENCHMARK(BM_EverythingAsAtStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
