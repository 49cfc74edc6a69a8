// level_view: pictures of whole levels for checking their layout by eye (the game's camera only
// shows the stretch ahead of the ball). Needs a display (run under xvfb-run).
//   level_view OUT_DIR [N...]   writes OUT_DIR/level-N.png: the level seen from high above,
//                               start at the bottom
//   level_view --sheet FILE [N...]  one contact sheet of those levels (default: all), ten to a
//                               row, each labelled with its number and setting
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelLoader.h"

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

// The setting a level file names ("meadow" when none).
std::string SettingOf(int level) {
    std::ifstream in(AssetsDir() / "Levels" / ("Level " + std::to_string(level) + ".json"));
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_object() && doc.contains("setting") && doc["setting"].is_string())
        return doc["setting"].get<std::string>();
    return "meadow";
}

// `from` shrunk by a whole factor (box filter) into `to` at (x0, y0).
void Paste(const ImageRGBA& from, int factor, ImageRGBA& to, int x0, int y0) {
    for (int y = 0; y < from.height / factor; ++y)
        for (int x = 0; x < from.width / factor; ++x) {
            Color sum{0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    Color c = from.GetPixel(x * factor + dx, y * factor + dy);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
                }
            float n = static_cast<float>(factor * factor);
            to.SetPixel(x0 + x, y0 + y, {sum.r / n, sum.g / n, sum.b / n, 1});
        }
}

// Level n built in `engine` and its frame seen from high above, the start at the bottom; false
// when the level does not load.
bool FromAbove(int n, Engine& engine, RenderFrame& frame) {
    auto factory = LoadLevelTemplate("Level " + std::to_string(n));
    if (!factory) return false;
    {
        ConstructionScope scope;
        (*factory)(engine.activeScene(), nullptr);
    }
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
    return true;
}

// The sheet's version of the picture: flat water (the ripples say nothing at this size and
// would bloat the picture) and the level's number and setting written over it.
void ForTheSheet(int n, RenderFrame& frame) {
    for (auto& m : frame.meshes)
        if (m.material.water) m.material.water = false;
    UiText label;
    label.text = std::to_string(n) + " " + SettingOf(n);
    label.box = {16, 16, 688, 120};
    label.style.face = FontFace::Bold;
    label.style.size = 96;
    label.style.align = TextAlign::Left;
    label.color = Color::white();
    label.outlineWidth = 10;
    label.outlineColor = Color::Hex(0x2B2D42);
    frame.ui.Add(label);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: level_view OUT_DIR [N...]\n");
        return 2;
    }
    Debug::SetEcho(true);
    std::string out = argv[1];
    std::string sheetFile;
    int first = 2;
    if (out == "--sheet") {
        if (argc < 3) return 2;
        sheetFile = argv[2];
        first = 3;
    }
    std::error_code made;
    if (sheetFile.empty()) std::filesystem::create_directories(out, made);  // a new folder is fine
    std::vector<int> levels;
    for (int i = first; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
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
    constexpr int kShrink = 5, kColumns = 10, kCellW = 720 / kShrink, kCellH = 1280 / kShrink;
    ImageRGBA sheet;
    if (!sheetFile.empty()) {
        int rows = (static_cast<int>(levels.size()) + kColumns - 1) / kColumns;
        sheet = ImageRGBA(kCellW * std::min<int>(kColumns, static_cast<int>(levels.size())),
                          kCellH * rows, Color::white());
    }
    for (size_t index = 0; index < levels.size(); ++index) {
        int n = levels[index];
        Engine engine;
        RenderFrame frame;
        if (!FromAbove(n, engine, frame)) {
            ok = false;
            continue;
        }
        if (!sheetFile.empty()) {
            ForTheSheet(n, frame);
            renderer->Render(frame, window->GetViewport());
            ImageRGBA shot = renderer->ReadPixels();
            int col = static_cast<int>(index) % kColumns, row = static_cast<int>(index) / kColumns;
            Paste(shot, kShrink, sheet, col * kCellW, row * kCellH);
            window->SwapBuffers();
            continue;
        }
        renderer->Render(frame, window->GetViewport());
        std::string path = out + "/level-" + std::to_string(n) + ".png";
        bool saved = renderer->SaveScreenshot(path);
        window->SwapBuffers();
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
        ok &= saved;
    }
    if (!sheetFile.empty()) {
        bool saved = !sheet.empty() && stbi_write_png(sheetFile.c_str(), sheet.width, sheet.height,
                                                      4, sheet.pixels.data(), sheet.width * 4);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", sheetFile.c_str());
        ok &= saved;
    }
    return ok ? 0 : 1;
}
