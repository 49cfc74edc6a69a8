/*
 * Builds interface objects by composing small steps: create an object under a parent, place its
 * rectangle, then add the Image, Text or Button that gives it a look. The placement helpers take
 * y-down coordinates and turn them into anchored y-up positions, so callers never flip signs
 * themselves. Buttons, dialogs and headers are assembled from the same placement, shape and label
 * helpers. No state is kept between calls; what a builder returns is a reference to an object or
 * component living in the scene.
 */
#include "game/ui/UiKit.h"

#include "game/ui/Theme.h"

namespace wm::kit {

GameObject& Node(Scene& scene, GameObject& parent, std::string name) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    Fill(go);
    return go;
}

GameObject& Screen(Scene& scene, GameObject& canvas, std::string name, bool shown, bool safe) {
    GameObject& go = Node(scene, canvas, std::move(name));
    if (safe) go.AddComponent<SafeArea>();
    go.SetActive(shown);
    return go;
}

void Fill(GameObject& go) {
    RectTransform* rt = AsRect(go);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetInsets({0, 0}, {0, 0});
}

// Adds a SafeArea on each call, so use it once per object and not on one that already carries its
// own.
void Bleed(GameObject& go) {
    Fill(go);
    go.AddComponent<SafeArea>().mode = SafeArea::Mode::Bleed;
}

void AtCanvas(GameObject& go, Vec2 centre, Vec2 size) {
    AsRect(go)->Place({0, 1}, {0.5f, 0.5f}, {centre.x, -centre.y}, size);
}

// Measures from the middle of the parent's left edge: with a 1280-high canvas, a centre.y of 400
// becomes 640 - 400 = 240 above the middle, whatever the parent's real height.
void AtMiddle(GameObject& go, Vec2 centre, Vec2 size) {
    AsRect(go)->Place({0, 0.5f}, {0.5f, 0.5f}, {centre.x, theme::kCanvasH * 0.5f - centre.y}, size);
}

// Turns a distance from the top into one from the bottom edge: centre.y 1180 of 1280 lands 100
// above it.
void AtBottom(GameObject& go, Vec2 centre, Vec2 size) {
    AsRect(go)->Place({0, 0}, {0.5f, 0.5f}, {centre.x, theme::kCanvasH - centre.y}, size);
}

void AtCentre(GameObject& go, Vec2 offset, Vec2 size) {
    AsRect(go)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {offset.x, -offset.y}, size);
}

Image& Shape(GameObject& go, Color top, float radius, bool hits, Color bottom) {
    Image& img = go.AddComponent<Image>();
    img.color = top;
    img.gradientBottom = bottom;
    img.cornerRadius = radius;
    img.raycastTarget = hits;
    return img;
}

void DropShadow(Image& img, float offset, float blur) {
    img.shadow.color = theme::kShadow;
    img.shadow.offset = {0, offset};
    img.shadow.blur = blur;
}

Image& Picture(GameObject& go, const Sprite& sprite) {
    Image& img = go.AddComponent<Image>();
    img.sprite = sprite;
    img.preserveAspect = true;
    img.raycastTarget = false;
    return img;
}

Text& Label(GameObject& go, std::string text, const LabelStyle& style) {
    Text& t = go.AddComponent<Text>();
    t.text = std::move(text);
    t.style.face = style.bold ? FontFace::Bold : FontFace::Regular;
    t.style.size = style.size;
    t.style.align = style.align;
    t.style.valign = TextVAlign::Middle;
    t.style.shrinkToFit = true;
    t.color = style.color;
    t.outlineWidth = style.outline;
    t.outlineColor = style.outlineColor;
    if (style.shadow) {
        t.shadowColor = theme::kTextShadow;
        // The offset grows with the type size: 32 gives 2.24 units.
        t.shadowOffset = {0, style.size * 0.07f};
    }
    t.raycastTarget = false;
    return t;
}

ButtonLook PrimaryLook() { return {theme::kPrimary, theme::kPrimaryDeep, theme::kPrimaryPressed}; }
ButtonLook SecondaryLook() {
    return {theme::kSecondary, theme::kSecondaryDeep, theme::kSecondaryPressed};
}
// A clear bottom colour means a flat fill without a gradient.
ButtonLook DangerLook() { return {theme::kDanger, Color::clear(), theme::kDangerPressed}; }

namespace {
Button& MakeButton(GameObject& go, const ButtonLook& look, float radius) {
    // The background must take hits, because labels and icons placed on it let presses through.
    Image& img = Shape(go, look.color, radius, true, look.bottom);
    DropShadow(img, 6.f, 16.f);
    img.outlineWidth = 3.f;
    img.outlineColor = Color::white().withAlpha(0.35f);
    Button& b = go.AddComponent<Button>();
    b.pressedScale = theme::kPressedScale;
    b.pressedColor = look.pressed;
    b.targetGraphic = &img;
    return b;
}
}  // namespace

Button& PillButton(Scene& scene, GameObject& parent, std::string name, std::string label, Vec2 size,
                   const ButtonLook& look, float textSize, const Sprite* icon) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    AtCentre(go, {0, 0}, size);
    Button& b = MakeButton(go, look, size.y * 0.5f);
    GameObject& text = scene.CreateGameObject<RectTransform>("Label", &go.transform());
    if (!icon) {
        // Leaves 0.3 of the height free at each end, which keeps the text off the rounded caps: a
        // 300 x 100 pill gets a 240 x 80 box.
        AtCentre(text, {0, 0}, {size.x - size.y * 0.6f, size.y * 0.8f});
        Label(text, std::move(label), {.size = textSize, .shadow = true});
        return b;
    }
    // Icon and text centred as one group; bold capitals run about 0.7 of the size wide.
    float iconSide = size.y * 0.56f, gap = 14.f;
    // Read the label's length here, before the label is moved into Label below.
    float textW = textSize * 0.7f * static_cast<float>(label.size());
    float groupLeft = -(iconSide + gap + textW) * 0.5f;
    // For a 100-high pill with "START" at size 40: icon 56, gap 14, text 140, so the group is 210
    // wide and starts at -105. The text centres at 35 and the icon at -77. The box is 1.2 times
    // the estimate, so slightly wider glyphs don't shrink.
    AtCentre(text, {groupLeft + iconSide + gap + textW * 0.5f, 0}, {textW * 1.2f, size.y * 0.8f});
    Label(text, std::move(label), {.size = textSize, .shadow = true});
    GameObject& ic = scene.CreateGameObject<RectTransform>("Icon", &go.transform());
    AtCentre(ic, {groupLeft + iconSide * 0.5f, 0}, {iconSide, iconSide});
    Picture(ic, *icon);
    return b;
}

Button& RoundButton(Scene& scene, GameObject& parent, std::string name, const Sprite& icon,
                    float diameter, const ButtonLook& look, float iconShare) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    AtCentre(go, {0, 0}, {diameter, diameter});
    Button& b = MakeButton(go, look, diameter * 0.5f);
    GameObject& ic = scene.CreateGameObject<RectTransform>("Icon", &go.transform());
    // The icon's square stays inside the circle while iconShare is at most about 0.7.
    AtCentre(ic, {0, 0}, {diameter * iconShare, diameter * iconShare});
    Picture(ic, icon);
    return b;
}

GameObject& DimLayer(Scene& scene, GameObject& parent) {
    GameObject& go = Node(scene, parent, "Dim");
    Bleed(go);
    Shape(go, theme::kDim, 0.f, true);
    return go;
}

GameObject& DialogPanel(Scene& scene, GameObject& parent, std::string name, Vec2 size,
                        float centreY) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
    // The x is measured from the parent's left edge, so the panel is centred only under a parent
    // as wide as the canvas.
    AtMiddle(go, {theme::kCanvasW * 0.5f, centreY}, size);
    Image& img = Shape(go, theme::kPanel, theme::kPanelRadius, true);
    DropShadow(img, 14.f, 36.f);
    return go;
}

Text& Header(Scene& scene, GameObject& panel, std::string text, Vec2 panelSize, float fromTop) {
    GameObject& go = scene.CreateGameObject<RectTransform>("Header", &panel.transform());
    // panelSize must match the panel's real size, as it isn't read from the object. A height of
    // 600 with fromTop 80 gives -220, that is 220 above the centre; 100 units stay free on each
    // side.
    AtCentre(go, {0, -panelSize.y * 0.5f + fromTop}, {panelSize.x - 200.f, 80.f});
    return Label(go, std::move(text), {.size = theme::kTextTitle, .color = theme::kPrimary});
}

}  // namespace wm::kit
