// The renderer alone on a synthetic scene at 720 x 1280: frames per second for 300 lit,
// shadow-casting meshes under a full-screen interface (software GL under xvfb in CI), time
// from this program's start to its first frame (the game's own start-up is not in it) and
// peak memory. The real game in its window, with the game's targets, is bench_game_window.
// Run under:
//   timeout 120 xvfb-run -a -s "-screen 0 1280x1400x24" bench_render
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ParticleBurst.h"
#include "engine/graphics/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"

namespace {

using namespace wm;
using Clock = std::chrono::steady_clock;

// Taken while the program loads, before main: "start" for the first-frame figure.
const Clock::time_point kProgramStart = Clock::now();

// Moves the mesh into shared, read-only storage, so one shape can back many entries in the frame's
// mesh list without its vertex data being copied for each.
MeshPtr Share(MeshData m) { return std::make_shared<const MeshData>(std::move(m)); }

// Reads the high-water mark of the whole process. It never falls, so a later benchmark's figure
// also covers whatever earlier ones used.
double PeakMemoryMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Everything one benchmark run draws. The burst is simulated apart from the frame: its particles
// reach the renderer only when AppendTo puts them in frame.particles.
struct Scene {
    RenderFrame frame;
    std::vector<TexturePtr> textures;
    ParticleBurst burst;
};

// A level's world: track, water, 300 lit, shadowed props and a burst.
void AddWorld(Scene& s) {
    RenderFrame& f = s.frame;
    f.camera.position = {0, 6.5f, -7.5f};
    // Needs the position set on the line before, because the view direction is target minus
    // position: (0, -5.5, 21.5), forward and slightly down.
    f.camera.rotation = Quat::LookRotation(Vec3{0, 1, 14} - f.camera.position);

    MeshPtr track = Share(Primitives::BevelBox({8, 0.8f, 44}, 0.12f, Color::Hex(0x8BD36B)));
    MeshPtr water = Share(Primitives::Plane({120, 160}, 60, 80));
    // Only five meshes exist for the 300 props. Each is referenced 60 times, so the load is in the
    // number of entries and not in distinct geometry.
    const MeshPtr props[] = {
        Share(Primitives::BevelBox({0.8f, 0.8f, 0.8f}, 0.06f)),
        Share(Primitives::Icosphere(0.45f, 2)),
        Share(Primitives::Cylinder(0.3f, 1.0f, 12)),
        Share(Primitives::Cone(0.4f, 1.0f, 10)),
        Share(Primitives::Capsule(0.25f, 1.0f, 10, 3)),
    };
    const Color palette[] = {Color::Hex(0xF6C453), Color::Hex(0x9B8CFF), Color::Hex(0xFF8FAB),
                             Color::Hex(0xD9A066), Color::Hex(0xE5484D), Color::Hex(0x7DE3F0)};
    f.meshes.push_back({track, Mat4::Translate({0, -0.4f, 18}), {}});
    Material wm;
    wm.color = Color::Hex(0x2F9BDB);
    wm.patternColor = Color::Hex(0x7CC8F0);
    wm.water = true;
    wm.castsShadow = false;
    f.meshes.push_back({water, Mat4::Translate({0, -1.3f, 40}), wm});
    // Ten columns by thirty rows, filled row by row. For i = 37, col is 7 and row is 3, giving x =
    // 1.85 and z = 4.9, with the cylinder and the second colour. Shapes repeat every 5 and colours
    // every 6, so all 30 pairings occur, ten times each.
    for (int i = 0; i < 300; ++i) {
        int col = i % 10, row = i / 10;
        Material m;
        m.color = palette[i % 6];
        m.sparkle = i % 6 == 5;
        Vec3 pos{-3.4f + col * 0.75f, 0.5f, 1.f + row * 1.3f};
        f.meshes.push_back(
            {props[i % 5], Mat4::TRS(pos, Quat::Euler(0, i * 17.f, 0), Vec3::one()), m});
    }
    BurstSettings burst;
    burst.count = 50;
    s.burst.Play({0, 1, 6}, burst, 7);
}

// A shop-like interface covering the whole canvas: dim layer, panel, tabs, a 2 x 3 page of
// cells with pictures and marks, page dots, buttons and text.
void AddInterface(Scene& s) {
    ImageRGBA face(128, 128);
    Painter p(face);
    p.FillCircle({64, 64}, 58, Color::Hex(0xFFD43B));
    p.Ring({64, 64}, 58, 5, Color::Hex(0xE8A317));
    p.FillEllipse({44, 52}, {8, 12}, Color::Hex(0x2B2D42));
    p.FillEllipse({84, 52}, {8, 12}, Color::Hex(0x2B2D42));
    p.Arc({64, 70}, 30, 20, 160, 8, Color::Hex(0x2B2D42));
    // The painting has to be complete by here, since face is moved from and must not be used
    // afterwards.
    s.textures.push_back(Texture::Create(std::move(face), {}, "emoji"));
    Sprite emoji = Sprite::Whole(s.textures.back());

    // Entries go in back to front: the dim layer, the banner, the panel, then what sits on the
    // panel. A label follows its background and shares its rectangle.
    UiDrawList& ui = s.frame.ui;
    ui.Add(UiRect{.rect = {0, 0, 720, 1280}, .color = Color::black().withAlpha(0.45f)});
    ui.Add(UiRect{.rect = {0, 0, 720, 112}, .color = Color::Hex(0xF1F3F5)});
    ui.Add(UiText{.text = "Test Ad: banner", .box = {0, 0, 720, 112}, .style = {.size = 28}});
    ui.Add(UiRect{.rect = {32, 140, 656, 1108},
                  .color = Color::white().withAlpha(0.94f),
                  .radius = 32,
                  .shadow = {Color::black().withAlpha(0.3f), {0, 10}, 30, 0}});
    ui.Add(UiText{.text = "SHOP",
                  .box = {32, 160, 656, 80},
                  .style = {.face = FontFace::Bold, .size = 56},
                  .color = Color::Hex(0xFF8A3D)});
    for (int t = 0; t < 2; ++t) {
        // The tabs start at x = 72 and x = 368, leaving a gap of 16 between them and 40 on either
        // side inside the panel. The radius of 40 is half the height, which makes the ends round.
        Rect2D tab{72.f + t * 296, 250, 280, 80};
        ui.Add(UiRect{.rect = tab,
                      .color = t == 0 ? Color::Hex(0x4C6EF5) : Color::Hex(0xDEE2E6),
                      .radius = 40});
        ui.Add(UiText{.text = t == 0 ? "Balls" : "Animals",
                      .box = tab,
                      .style = {.face = FontFace::Bold, .size = 36},
                      .color = t == 0 ? Color::white() : Color::Hex(0x2B2D42)});
    }
    // Limits the cells to y 350 to 1050. It must be matched by PopClip before the page dots, which
    // lie at y = 1070 and would otherwise fall outside the clip.
    ui.PushClip({32, 350, 656, 700});
    for (int c = 0; c < 6; ++c) {
        // Fills left to right, then down. Cell 5 has col 1 and row 2, so it starts at (370, 820)
        // and ends at y = 1025, still inside the clip.
        const int col = c % 2, row = c / 2;
        Rect2D cell{80.f + static_cast<float>(col * 290), 370.f + static_cast<float>(row * 225),
                    270, 205};
        ui.Add(UiRect{.rect = cell,
                      .color = Color::Hex(0xF8F9FA),
                      .radius = 28,
                      .outlineWidth = 4,
                      .outlineColor = c == 0 ? Color::Hex(0x40C057) : Color::Hex(0xDEE2E6),
                      .shadow = {Color::black().withAlpha(0.12f), {0, 6}, 14, 0}});
        ui.Add(UiImage{.rect = {cell.x + 75, cell.y + 30, 120, 120}, .sprite = emoji});
        ui.Add(UiText{.text = c == 0 ? "In use" : "3 videos",
                      .box = {cell.x, cell.y + 155, cell.w, 40},
                      .style = {.size = 24}});
    }
    ui.PopClip();
    for (int d = 0; d < 4; ++d)
        ui.Add(UiRect{.rect = {318.f + d * 24, 1070, 14, 14},
                      .color = d == 0 ? Color::Hex(0x4C6EF5) : Color::Hex(0xCED4DA),
                      .radius = 7});
    ui.Add(UiRect{.rect = {180, 1120, 360, 96},
                  .color = Color::Hex(0xFF8A3D),
                  .radius = 48,
                  .shadow = {Color::black().withAlpha(0.25f), {0, 8}, 16, 0}});
    ui.Add(UiText{.text = "UNLOCK RANDOM",
                  .box = {180, 1120, 360, 96},
                  .style = {.face = FontFace::Bold, .size = 40, .shrinkToFit = true},
                  .color = Color::white()});
}

// A level-sized scene under a full-screen interface.
std::unique_ptr<Scene> BuildScene() {
    // Built afresh for each run because a benchmark may change its scene, for example by clearing
    // the interface.
    auto s = std::make_unique<Scene>();
    AddWorld(*s);
    AddInterface(*s);
    return s;
}

// One window and renderer per multisampling setting, kept for the whole run.
struct Context {
    std::unique_ptr<Window> window;
    // Declared after the window so that it is destroyed first, while the window still exists.
    std::unique_ptr<Renderer> renderer;
};

// Returns the cached pair for this sample count or replaces the cached one. The pointer stays
// valid until a call with a different count clears the map. On failure it returns null and stores
// nothing, so the next call tries again.
Context* GetContext(int samples, std::string* error) {
    static std::map<int, Context> contexts;
    auto it = contexts.find(samples);
    if (it != contexts.end()) return &it->second;
    contexts.clear();  // one window at a time
    Context c;
    c.window = Window::Create({.title = "bench",
                               .width = 720,
                               .height = 1280,
                               .vsync = false,
                               .msaaSamples = samples,
                               .resizable = false},
                              error);
    if (!c.window) return nullptr;
    c.renderer = Renderer::Create({}, error);
    if (!c.renderer) return nullptr;
    return &(contexts[samples] = std::move(c));
}

// Has to be the first benchmark to run: from_start_ms counts from program load, so anything run
// earlier would be included, and a window already cached would drop out of the second figure.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto t0 = Clock::now();
        Context* c = GetContext(4, &error);
        if (!c) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto scene = BuildScene();
        Viewport vp = c->window->GetViewport();
        c->renderer->Render(scene->frame, vp);
        c->window->SwapBuffers();
        c->renderer->Finish();
        auto t1 = Clock::now();
        state.counters["from_start_ms"] =
            std::chrono::duration<double, std::milli>(t1 - kProgramStart).count();
        state.counters["window_renderer_scene_ms"] =
            std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
}
// A single iteration, because a second pass would find the window and renderer cached and measure
// only a scene and a frame.
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Arguments: multisampling (4 or 0) and what to leave out (1: shadows, 2: interface), so the
// report shows where the time goes.
void BM_Frame300Meshes(benchmark::State& state) {
    std::string error;
    // Window, renderer and scene are prepared before the timed loop, so their cost stays out of
    // the frame rate.
    Context* c = GetContext(static_cast<int>(state.range(0)), &error);
    if (!c) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto scene = BuildScene();
    // A bit mask: 1 drops shadows, 2 drops the interface, and 3 would drop both.
    int omit = static_cast<int>(state.range(1));
    if (omit & 1) scene->frame.light.castShadows = false;
    if (omit & 2) scene->frame.ui.Clear();
    Viewport vp = c->window->GetViewport();
    float t = 0;
    for (auto _ : state) {
        // Scene time advances by a fixed 1/60 per iteration, whatever the real speed, so a slow
        // machine steps through the same animation as a fast one.
        t += 1.f / 60.f;
        scene->frame.time = t;
        scene->burst.Advance(1.f / 60.f);
        BurstSettings burst;
        burst.count = 50;
        // Restarts a finished burst before the particles are gathered, so the particle load
        // continues however many iterations run.
        if (!scene->burst.IsPlaying()) scene->burst.Play({0, 1, 6}, burst, 7);
        // The list is refilled every frame; without the clear, particles from earlier frames would
        // pile up and each frame would cost more.
        scene->frame.particles.clear();
        scene->burst.AppendTo(scene->frame.particles);
        c->window->PollEvents([](const InputEvent&) {});
        c->renderer->Render(scene->frame, vp);
        c->window->SwapBuffers();
        // Inside the loop on purpose, so the time spent finishing a frame is charged to that
        // frame.
        c->renderer->Finish();
    }
    const RenderStats& st = c->renderer->stats();
    // A rate counter is divided by elapsed time, which UseRealTime makes wall time: 120 iterations
    // in 2 seconds report 60.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["meshes"] = st.meshesDrawn;
    state.counters["casters"] = st.shadowCasters;
    state.counters["ui_quads"] = st.uiQuads;
    state.counters["msaa"] = c->window->msaaSamples();
    state.counters["peak_MiB"] = PeakMemoryMiB();
}
// Compare rows to find a cost: the first two differ only in multisampling, and the last two each
// remove one part from the second. Keeping equal sample counts adjacent also lets the runs share a
// window.
BENCHMARK(BM_Frame300Meshes)
    ->ArgNames({"msaa", "omit"})
    ->Args({4, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    const char* d = std::getenv("DISPLAY");
    // An unset or empty DISPLAY counts as a skip and exits with 0, so a machine without a display
    // does not report a failure.
    if (!d || !*d) {
        std::printf("bench_render: no display; run under xvfb-run. Skipped.\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %.1f MiB\n", PeakMemoryMiB());
    return 0;
}
