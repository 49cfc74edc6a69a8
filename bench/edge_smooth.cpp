// The CPU edge smoothing of a software rasteriser's half-size scene (360 x 640), on a picture
// like the game's: a sky gradient, a track narrowing into the distance, round shapes and
// boxes, or a scene read back from the game (WM_BENCH_SCENE=FILE: 360 x 640 BGRA, bottom row
// first). Single-threaded here; the renderer splits each pass between a few threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/graphics/EdgeSmooth.h"

using namespace wm;

namespace {

std::vector<uint8_t> ScenePicture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 4];
            float fy = static_cast<float>(y) / h;
            // Sky, then water, then the track widening towards the bottom.
            int b = 240 - static_cast<int>(fy * 30), g = 200, r = 120;
            if (fy > 0.15f) b = 219, g = 155, r = 47;
            float half = 20.f + fy * 160.f;
            if (fy > 0.15f && std::fabs(x - w * 0.5f) < half) b = 107, g = 211, r = 139;
            for (int k = 0; k < 12; ++k) {  // balls and animals
                float cx = 30.f + k * 27.f, cy = 150.f + (k % 4) * 110.f, rad = 8.f + k % 3 * 9.f;
                if (std::hypot(x - cx, y - cy) < rad) b = 90, g = 150 + k * 5, r = 240;
            }
            o[0] = static_cast<uint8_t>(b), o[1] = static_cast<uint8_t>(g);
            o[2] = static_cast<uint8_t>(r), o[3] = 255;
        }
    return px;
}

void BM_EdgeSmooth(benchmark::State& state) {
    const int w = 360, h = 640;
    std::vector<uint8_t> src = ScenePicture(w, h), dst(src.size());
    if (const char* raw = std::getenv("WM_BENCH_SCENE")) {  // a scene read back from the game
        if (FILE* f = std::fopen(raw, "rb")) {
            size_t got = std::fread(src.data(), 1, src.size(), f);
            std::fclose(f);
            if (got != src.size()) state.SkipWithError("the scene file is short");
        }
    }
    EdgeSmoother smoother;
    for (auto _ : state) {
        smoother.Run({src.data(), w, h, w * 4}, dst.data(), w * 4,
                     [](int n, const auto& fn) { fn(0, n); });
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["edge_pixels"] = smoother.edgePixels();
}
BENCHMARK(BM_EdgeSmooth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
