// The window's input as the game gets it: SDL's mouse events come out of PollEvents as one
// kind of pointer event each (in canvas units, in order, no hover), with no queue between.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/window/Window.h"

namespace wm {
namespace {

SDL_Event Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y;
    return e;
}

TEST(WindowInput, MouseComesOutAsPointerEventsInCanvasUnits) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no display; run under xvfb-run";
    std::string error;
    auto window = Window::Create({.title = "wobblemoor input test", .vsync = false}, &error);
    ASSERT_TRUE(window) << error;
    window->PollEvents([](const InputEvent&) {});  // what showing the window brought
    std::vector<InputEvent> got;
    auto collect = [&](const InputEvent& e) {
        if (e.type == InputEventType::Pointer) got.push_back(e);
    };
    // A move before any press is hover: nothing for the game.
    for (SDL_Event e : {Motion(5, 5), Button(SDL_MOUSEBUTTONDOWN, 10, 20), Motion(30, 40),
                        Button(SDL_MOUSEBUTTONUP, 50, 60), Motion(70, 80)})
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    window->PollEvents(collect);
    ASSERT_EQ(got.size(), 3u);
    const PointerKind kinds[] = {PointerKind::Down, PointerKind::Move, PointerKind::Up};
    const Vec2 at[] = {{10, 20}, {30, 40}, {50, 60}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].pointer, kinds[i]) << i;
        EXPECT_EQ(got[i].pointerId, 0) << "the mouse";
        Vec2 want = window->WindowToCanvas(at[i]);
        EXPECT_NEAR(got[i].position.x, want.x, 1e-3f) << i;
        EXPECT_NEAR(got[i].position.y, want.y, 1e-3f) << i;
    }
    got.clear();
    window->PollEvents(collect);
    EXPECT_TRUE(got.empty()) << "each event is handed over once";
}

}  // namespace
}  // namespace wm
