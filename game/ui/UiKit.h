// Small builders for the interface's scene content: placing rectangles in canvas units,
// shapes, labels, pill and round buttons, dim layers and dialog panels, all in the theme's
// look (game/ui/Theme.h). Every object made here belongs to the scene.
//
// Positions: `AtCanvas`, `AtMiddle` and `AtBottom` take the centre in top-left units of the
// 720 x 1280 canvas (y down) and are meant for children of full-screen objects. On a taller
// canvas (up to 720 x 1680) the extra room opens in the middle: `AtCanvas` keeps its distance
// from the top edge (banner, HUD), `AtBottom` from the bottom edge (the ring zone, the corner
// buttons), `AtMiddle` from the centre (dialogs, the home screen's title and START).
// `AtCentre` takes an offset (y down) from the parent's centre, for the inside of panels.
//
// Screens (`Screen`) fill the canvas less the safe-area insets (a phone's notch and home
// bar); `Bleed` makes a backdrop inside one reach the screen's edges again.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"

namespace wm::kit {

// A new interface object under `parent`, filling it.
GameObject& Node(Scene& scene, GameObject& parent, std::string name);
// A full-screen object at the canvas's top level (screens), inside the safe area unless
// `safe` is off (a fade that covers every pixel).
GameObject& Screen(Scene& scene, GameObject& canvas, std::string name, bool shown,
                   bool safe = true);

void Fill(GameObject& go);
// Fills the parent and the safe-area insets beyond it (a backdrop inside a screen).
void Bleed(GameObject& go);
void AtCanvas(GameObject& go, Vec2 centre, Vec2 size);
void AtMiddle(GameObject& go, Vec2 centre, Vec2 size);
void AtBottom(GameObject& go, Vec2 centre, Vec2 size);
void AtCentre(GameObject& go, Vec2 offset, Vec2 size);

// A rounded shape (radius >= half the short side: pill or circle) with an optional
// vertical gradient; takes pointer hits only when `hits`.
Image& Shape(GameObject& go, Color top, float radius, bool hits = false,
             Color bottom = Color::clear());
// The theme's soft drop shadow under a shape.
void DropShadow(Image& img, float offset = 8.f, float blur = 24.f);
// A picture that keeps its proportions and lets presses through.
Image& Picture(GameObject& go, const Sprite& sprite);

struct LabelStyle {
    float size = 32.f;
    bool bold = true;
    Color color = Color::white();
    TextAlign align = TextAlign::Center;
    float outline = 0;  // canvas units, in `outlineColor`
    Color outlineColor = Color::clear();
    bool shadow = false;  // a soft drop shadow below the glyphs
};
// A one-line label that shrinks to fit its box; never takes pointer hits.
Text& Label(GameObject& go, std::string text, const LabelStyle& style);

// Calls `fn` on `target` at each click while `target` lives.
template <class T>
void Bind(Button& b, T& target, void (T::*fn)()) {
    Ref<T> ref(&target);
    b.onClick.Subscribe([ref, fn] {
        if (T* t = ref.Get()) (t->*fn)();
    });
}
inline void Bind(Button& b, std::function<void()> fn) { b.onClick.Subscribe(std::move(fn)); }

struct ButtonLook {
    Color color;
    Color bottom = Color::clear();  // gradient bottom
    Color pressed;
};
ButtonLook PrimaryLook();
ButtonLook SecondaryLook();
ButtonLook DangerLook();

// A text pill (radius half its height) with a white bold label and an optional icon left of
// the text. The object is named `name` (what `tap NAME` finds).
Button& PillButton(Scene& scene, GameObject& parent, std::string name, std::string label, Vec2 size,
                   const ButtonLook& look, float textSize, const Sprite* icon = nullptr);
// A round button with a white icon (the icon takes `iconShare` of the diameter).
Button& RoundButton(Scene& scene, GameObject& parent, std::string name, const Sprite& icon,
                    float diameter, const ButtonLook& look, float iconShare = 0.6f);

// Full-screen black at 45 % that takes every press (nothing below a dialog reacts), the
// insets included.
GameObject& DimLayer(Scene& scene, GameObject& parent);
// A centred white panel with the theme's radius and shadow, its centre at height `centreY`
// of the 1280 canvas (held to the middle on a taller one).
GameObject& DialogPanel(Scene& scene, GameObject& parent, std::string name, Vec2 size,
                        float centreY);
// A header in the primary colour, `fromTop` below the panel's top edge.
Text& Header(Scene& scene, GameObject& panel, std::string text, Vec2 panelSize,
             float fromTop = 80.f);

}  // namespace wm::kit
