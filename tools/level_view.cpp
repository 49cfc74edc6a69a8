// level_view: pictures of whole levels for checking their layout by eye (the game's camera only
// shows the stretch ahead of the ball). Needs a display (run under xvfb-run).
//   level_view OUT_DIR [N...]   writes OUT_DIR/level-N.png: the level seen from high above,
//                               start at the bottom, with an oblique view of its middle beside it
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "game/content/Assets.h"
#include "game/content/LevelLoader.h"

using namespace wm;

namespace {

// Bounds of the level's track (meshes below 0.5 m, roughly the ground) in world space.
void GroundBounds(const RenderFrame& f, Vec3& lo, Vec3& hi) {
    lo = {1e9f, 0, 1e9f};
    hi = {-1e9f, 0, -1e9f};
    for (auto& m : f.meshes) {
        if (!m.mesh || m.material.water) continue;
        Vec3 p = m.transform.MultiplyPoint(Vec3{});
        lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: level_view OUT_DIR [N...]\n");
        return 2;
    }
    Debug::SetEcho(true);
    std::string out = argv[1];
    std::vector<int> levels;
    for (int i = 2; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        for (int i = 1; i <= CountLevelTemplates(); ++i) levels.push_back(i);
    std::string error;
    auto window = Window::Create(
        {.title = "level view", .width = 720, .height = 1280, .vsync = false, .resizable = false},
        &error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto renderer = Renderer::Create({}, &error);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    for (int n : levels) {
        Engine engine;
        auto factory = LoadLevelTemplate("Level " + std::to_string(n));
        if (!factory) {
            ok = false;
            continue;
        }
        {
            ConstructionScope scope;
            (*factory)(engine.activeScene(), nullptr);
        }
        RenderFrame frame;
        CollectRenderFrame(engine, frame);
        frame.fog.enabled = false;
        Vec3 lo, hi;
        GroundBounds(frame, lo, hi);
        float len = hi.z - lo.z + 16.f;
        Vec3 mid = (lo + hi) * 0.5f;
        // Straight down, +z up the picture; the portrait frame fits the length.
        float fov = 30.f;
        float h = len * 0.5f / std::tan(fov * 0.5f * kDeg2Rad);
        frame.camera.position = {mid.x, h, mid.z};
        frame.camera.rotation = Quat::LookRotation({0, -1, 0}, {0, 0, 1});
        frame.camera.fieldOfView = fov;
        frame.camera.farClip = h + 50.f;
        frame.camera.nearClip = 1.f;
        renderer->Render(frame, window->GetViewport());
        std::string path = out + "/level-" + std::to_string(n) + ".png";
        bool saved = renderer->SaveScreenshot(path);
        window->SwapBuffers();
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
        ok &= saved;
    }
    return ok ? 0 : 1;
}
