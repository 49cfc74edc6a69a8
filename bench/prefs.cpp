// Preference store costs: a read and a durable write (WAL, synchronous=FULL: one fsync each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"

namespace {
namespace fs = std::filesystem;

// The process id keeps concurrent runs apart, and the constructor clears leftovers from an earlier
// process with the same id. Declare it before the store: locals are destroyed in reverse order, so
// the store goes before its directory is removed.
struct Dir {
    fs::path path = fs::temp_directory_path() / ("wm-bench-prefs-" + std::to_string(getpid()));
    Dir() { fs::remove_all(path); }
    ~Dir() { fs::remove_all(path); }
};

void BM_SqliteRead(benchmark::State& state) {
    Dir dir;
    wm::SqlitePrefStore store(dir.path);
    store.SetInt("CurrentLevelNumber", 12);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("CurrentLevelNumber", 1));
}
BENCHMARK(BM_SqliteRead);

// The directory starts empty and nothing is written, so the lookup misses and yields the default.
void BM_SqliteReadAbsent(benchmark::State& state) {
    Dir dir;
    wm::SqlitePrefStore store(dir.path);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("VideoPriminum_Animal5", 0));
}
BENCHMARK(BM_SqliteReadAbsent);

void BM_SqliteDurableWrite(benchmark::State& state) {
    Dir dir;
    wm::SqlitePrefStore store(dir.path);
    int v = 0;
    // The mask cycles the value through 0 to 127, so consecutive writes store different numbers.
    for (auto _ : state) store.SetInt("CurrentPercentage", v++ & 127);
}
BENCHMARK(BM_SqliteDurableWrite)->Unit(benchmark::kMicrosecond);

// Uses the same key and value as BM_SqliteRead, which makes the two figures comparable.
void BM_MemoryRead(benchmark::State& state) {
    wm::MemoryPrefStore store;
    store.SetInt("CurrentLevelNumber", 12);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("CurrentLevelNumber", 1));
}
BENCHMARK(BM_MemoryRead);

}  // namespace

int main(int argc, char** argv) {
    wm::Debug::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
