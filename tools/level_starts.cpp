// level_starts: what a player sees at the start of each level, for checking by eye that the
// HUD and the banner leave the way ahead in view. Plays the real game: a player whose progress
// stands at level N presses START, and the first second of play is drawn as the window draws
// it. Needs a display (run under xvfb-run; a tall canvas needs a screen that tall).
//   level_starts SHEET.png [--height H] [--safe TOP BOTTOM] [N...]
//     one contact sheet of those levels (default: all), eight to a row, each labelled with its
//     number and setting; H is the canvas height (1280..1680), TOP and BOTTOM simulated
//     safe-area insets in canvas units
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"
#include "game/core/Progress.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelLoader.h"
#include "game/shop/SkinPreview.h"

using namespace wm;

namespace {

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
            if (x0 + x < to.width && y0 + y < to.height)
                to.SetPixel(x0 + x, y0 + y, {sum.r / n, sum.g / n, sum.b / n, 1});
        }
}

struct Args {
    std::string sheetFile;
    std::vector<std::string> sets;
    int height = 1280;
    std::vector<int> levels;
};

// The command line; false (having said why) when it is not one.
bool ParseArgs(int argc, char** argv, Args& args) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: level_starts SHEET.png [--height H] [--safe TOP BOTTOM] [N...]\n");
        return false;
    }
    args.sheetFile = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--height" && i + 1 < argc) {
            args.height = std::atoi(argv[++i]);
            args.sets.push_back("ui.height=" + std::to_string(args.height));
        } else if (a == "--safe" && i + 2 < argc) {
            args.sets.push_back(std::string("ui.safe_top=") + argv[++i]);
            args.sets.push_back(std::string("ui.safe_bottom=") + argv[++i]);
        } else {
            args.levels.push_back(std::atoi(a.c_str()));
        }
    }
    if (args.height < 1280 || args.height > 1680) {
        std::fprintf(stderr, "level_starts: --height takes 1280..1680\n");
        return false;
    }
    if (args.levels.empty())
        for (int i = 1; i <= CountLevelTemplates(); ++i) args.levels.push_back(i);
    return true;
}

// What a player sees a second after starting level n, labelled with its number and setting;
// nothing (having said why) when the start fails. `dir` is a scratch data folder.
std::optional<ImageRGBA> StartOf(int n, const Args& args, const std::filesystem::path& dir,
                                 Window& window, Renderer& renderer) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    GameOptions o;
    o.dataDir = dir;
    o.settings = args.sets;
    o.headless = true;  // no music, nothing waits for a sound card
    {                   // a player whose progress stands at level n
        GameApp setup(o);
        setup.Start();
        progress::GoToLevel(n);
    }
    Debug::SetEcho(false);
    GameApp app(o);
    app.Start();
    Driver driver(app);
    Viewport vp = window.GetViewport();
    driver.afterFrame = [&] { Canvas::FitToViewport(vp); };
    Canvas::FitToViewport(vp);
    std::string err;
    for (const char* line : {"wait 1", "tap StartButton", "wait 1"})
        if (err.empty()) err = driver.Execute(line);
    if (!err.empty()) {
        std::fprintf(stderr, "level %d: %s\n", n, err.c_str());
        return std::nullopt;
    }
    RenderFrame frame;
    CollectRenderFrame(app.engine(), frame);
    CollectSkinPreviews(frame);
    BuildUiDrawList(frame.ui);
    UiText label;
    label.text = std::to_string(n) + " " + SettingOf(n);
    label.box = {16, static_cast<float>(args.height) - 140, 688, 120};
    label.style.face = FontFace::Bold;
    label.style.size = 88;
    label.style.align = TextAlign::Left;
    label.color = Color::white();
    label.outlineWidth = 10;
    label.outlineColor = Color::Hex(0x2B2D42);
    frame.ui.Add(label);
    frame.time = app.engine().clock().unscaledTime();
    renderer.Render(frame, vp);
    return renderer.ReadPixels();
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!ParseArgs(argc, argv, args)) return 2;
    std::string error;
    auto window = Window::Create({.title = "level starts",
                                  .width = 720,
                                  .height = args.height,
                                  .vsync = false,
                                  .resizable = false},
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
    constexpr int kShrink = 4, kColumns = 8;
    const std::vector<int>& levels = args.levels;
    const int cellW = 720 / kShrink, cellH = args.height / kShrink;
    int rows = (static_cast<int>(levels.size()) + kColumns - 1) / kColumns;
    ImageRGBA sheet(cellW * std::min<int>(kColumns, static_cast<int>(levels.size())), cellH * rows,
                    Color::white());
    auto dir = std::filesystem::temp_directory_path() /
               ("wm-level-starts-" + std::to_string(std::random_device{}()));
    bool ok = true;
    for (size_t index = 0; index < levels.size(); ++index) {
        auto shot = StartOf(levels[index], args, dir, *window, *renderer);
        if (!shot) {
            ok = false;
            continue;
        }
        int col = static_cast<int>(index) % kColumns, row = static_cast<int>(index) / kColumns;
        Paste(*shot, kShrink, sheet, col * cellW, row * cellH);
        window->SwapBuffers();
    }
    std::filesystem::remove_all(dir);
    bool saved = !sheet.empty() && stbi_write_png(args.sheetFile.c_str(), sheet.width, sheet.height,
                                                  4, sheet.pixels.data(), sheet.width * 4);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", args.sheetFile.c_str());
    return ok && saved ? 0 : 1;
}
