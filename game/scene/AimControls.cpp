// The aim layer on the PlayerControllerPanel: the power control around the ball (ring, knob
// and arrow, shown while pressed; the control goes where the ball is on screen), a faint
// marker of the ring at rest, the aim preview's dots, the aim hint (a finger dragging back
// from the ball, with a pulsing ring) and the aim circle.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Ui.h"
#include "game/gameplay/AimPreview.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PlayerControllerPanel.h"
#include "game/gameplay/PowerUiController.h"
#include "game/scene/SceneParts.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {
// Interface space (y up, bottom-left origin). The follow camera keeps a resting ball 300 units
// above the bottom edge (inside the safe area): (360, 980) top-left on the 1280 canvas; the
// control starts there and keeps to the ball.
constexpr Vec2 kRingCentre{360.f, 300.f};
constexpr float kRingRadius = 150.f;
constexpr float kKnobSize = 96.f;
// Presses count on the ball and a finger's width round it (the ball is about 62 units in
// radius on screen): a slingshot is grabbed by its stone. A stray tap beside the ball fires
// nothing.
constexpr float kGrabRadius = 85.f;
// A press on the ball and a release without a real pull stay put: pulls up to this share of
// the ring's radius count as none.
constexpr float kDeadZone = 0.13f;
constexpr float kAimCircleSize = 132.f;
constexpr int kPreviewDots = 24;
constexpr float kPreviewDotSize = 14.f;

const Color kWhite = Color::white();
const Color kInk = Color::Hex(0x2B2D42);
const Color kPrimary = Color::Hex(0xFF8A3D);

GameObject& Node(Scene& s, const char* name, Transform& parent) {
    return s.CreateGameObject<RectTransform>(name, &parent);
}

Image& Disc(GameObject& go, float size, Color fill) {
    auto& img = go.AddComponent<Image>();
    img.color = fill;
    img.cornerRadius = size * 0.5f;
    img.raycastTarget = false;
    return img;
}

// A circle stroked in `colour`, `width` wide inside its edge, concentric with its parent:
// nothing but the stroke is drawn.
Image& Stroke(Scene& s, Transform& parent, const char* name, float diameter, float width,
              Color colour) {
    GameObject& go = Node(s, name, parent);
    AsRect(go)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {diameter, diameter});
    Image& img = Disc(go, diameter, colour.withAlpha(0.001f));  // drawn for its outline
    img.outlineWidth = width;
    img.outlineColor = colour;
    return img;
}

// A dark rim just outside a disc of `diameter`, so light strokes read on light tracks too.
Image& Rim(Scene& s, Transform& disc, float diameter) {
    float w = theme::kAimOutlineW;
    return Stroke(s, disc, "Rim", diameter + 2.f * w, w, theme::kAimOutline);
}

// The arrow picture, pointing up: a triangular head on a shaft, orange with a white rim.
Sprite ArrowSprite() {
    static Sprite sprite;
    if (sprite) return sprite;
    ImageRGBA img(128, 192);
    Painter p(img);
    const std::array<Vec2, 8> outline{Vec2{64, 10}, {118, 80}, {86, 80}, {86, 182},
                                      {42, 182},    {42, 80},  {10, 80}, {64, 10}};
    p.FillPolygon(std::span<const Vec2>(outline.data(), 7), kPrimary);
    p.Polyline(outline, 10.f, kWhite);
    sprite = Sprite::Whole(Texture::Create(std::move(img), {}, "aim-arrow"));
    return sprite;
}

// A cartoon hand with the index finger up; the fingertip is at the top centre.
Sprite HandSprite() {
    static Sprite sprite;
    if (sprite) return sprite;
    ImageRGBA img(128, 176);
    Painter p(img);
    auto hand = [&](float grow, Color c) {
        p.FillRoundRect({46 - grow, 6 - grow, 36 + 2 * grow, 100 + 2 * grow}, 18 + grow, c);
        p.FillRoundRect({22 - grow, 72 - grow, 88 + 2 * grow, 92 + 2 * grow}, 28 + grow, c);
        p.FillEllipse({24, 112}, {15 + grow, 28 + grow}, c, -25.f);
    };
    hand(6.f, theme::kAimOutline.withAlpha(1.f));
    hand(0.f, kWhite);
    p.FillRoundRect({52, 14, 24, 26}, 11, Color::Hex(0xFFD9C7));  // the nail
    p.Line({84, 100}, {104, 100}, 5, kInk.withAlpha(0.35f));      // folded fingers
    p.Line({84, 124}, {104, 124}, 5, kInk.withAlpha(0.35f));
    sprite = Sprite::Whole(Texture::Create(std::move(img), {}, "aim-hand"));
    return sprite;
}

// Takes presses in the circle inscribed in its rectangle only.
class RoundHitArea : public Image {
  public:
    bool Raycast(Vec2 localPoint, const Rect& rect) const override {
        Vec2 r = rect.size() * 0.5f;
        if (!(r.x > 0.f) || !(r.y > 0.f)) return false;
        Vec2 d = localPoint - rect.center();
        float u = d.x / r.x, v = d.y / r.y;
        return u * u + v * v <= 1.f;
    }
};

// Fades the arrow in with the length of the pull, so a press without a drag shows none.
class ArrowFade : public Behaviour {
  public:
    Ref<Image> picture;
    void LateUpdate() override {
        float pull = transform().localPosition().magnitude();
        if (Image* img = picture.Get()) img->color.a = std::clamp((pull - 8.f) / 50.f, 0.f, 1.f);
    }
};

// Draws a rim exactly while its disc is drawn (the disc is switched by enabling its image).
class RimFollows : public Behaviour {
  public:
    void Set(Image& disc, Image& rim) {
        disc_ = &disc;
        rim_ = &rim;
        LateUpdate();
    }
    void LateUpdate() override {
        Image* d = disc_.Get();
        Image* r = rim_.Get();
        if (d && r && r->enabled() != d->enabled()) r->SetEnabled(d->enabled());
    }

  private:
    Ref<Image> disc_, rim_;
};

// Keeps the power control on the ball's place on screen, except while it is held: the ring
// never moves under the finger.
class ControlAtBall : public Behaviour {
  public:
    Ref<RectTransform> control, ring;
    Ref<GameObject> marker;  // the faint ring at rest; gone while aiming and once decided
    void LateUpdate() override {
        bool decided = GameManager::I && (GameManager::I->IsGameWin || GameManager::I->IsGameOver);
        RectTransform* c = control.Get();
        RectTransform* r = ring.Get();
        bool aiming = r && r->gameObject().activeSelf();
        bool rest = !decided && !aiming;
        if (GameObject* m = marker.Get(); m && m->activeSelf() != rest) m->SetActive(rest);
        Camera* cam = Camera::main();
        PlayerController* ball = PlayerController::I.Get();
        if (!c || !cam || !ball || (r && r->gameObject().activeSelf())) return;
        Vec3 s = cam->WorldToScreenPoint(ball->transform().position());
        if (s.z <= 0.f || !std::isfinite(s.x) || !std::isfinite(s.y)) return;
        // Kept on the screen, clear of the banner and the safe-area insets.
        SafeInsets safe = CanvasSafeArea();
        float top = safe.top + theme::kBannerH + kRingRadius;
        float bottom = CanvasHeight() - safe.bottom - kRingRadius * 0.5f;
        Vec2 p{std::clamp(s.x, kRingRadius, kUiCanvasWidth - kRingRadius),
               std::clamp(s.y, top, std::max(top, bottom))};
        Vec2 at = CanvasFromTopLeft(p);
        Vec3 now = c->position();
        if (now.x != at.x || now.y != at.y) c->SetPosition({at.x, at.y, now.z});
    }
};

// The aim hint: a fingertip presses on the ball and drags back towards the player, while a
// ring pulses around the ball. Runs on game time; loops every kPeriod seconds.
class AimHintMotion : public Behaviour {
  public:
    Ref<RectTransform> finger, pulse;
    Ref<Image> fingerImg, pulseImg, pulseRim;
    static constexpr float kPeriod = 1.6f;
    void OnEnable() override { t_ = 0; }
    void Update() override {
        t_ = std::fmod(t_ + Time::unscaledDeltaTime(), kPeriod);
        float u = t_ / kPeriod;
        // Drag phase 0.15..0.7 of the loop; the finger rests, pulls back, then lifts.
        float drag = std::clamp((u - 0.15f) / 0.55f, 0.f, 1.f);
        drag = drag * drag * (3 - 2 * drag);
        if (RectTransform* f = finger.Get()) f->SetAnchoredPosition({22.f, -24.f - 110.f * drag});
        float a = u < 0.85f ? 1.f : (1 - u) / 0.15f;
        if (Image* fi = fingerImg.Get()) fi->color.a = a;
        float p = std::fmod(u * 2.f, 1.f);
        if (RectTransform* r = pulse.Get()) {
            float s = 0.7f + 0.6f * p;
            r->SetLocalScale({s, s, 1});
        }
        if (Image* pi = pulseImg.Get()) pi->outlineColor = kWhite.withAlpha(0.9f * (1 - p));
        if (Image* rim = pulseRim.Get())
            rim->outlineColor = theme::kAimOutline.withAlpha(theme::kAimOutline.a * (1 - p));
    }

  private:
    float t_ = 0;
};
// The aim preview's dots, under the control.
AimPreview& BuildPreviewDots(Scene& scene, Transform& panel) {
    GameObject& preview = Node(scene, "AimPreview", panel);
    kit::Bleed(preview);  // the whole screen: the dots go wherever the roll goes
    auto& aimPreview = preview.AddComponent<AimPreview>();
    for (int i = 0; i < kPreviewDots; ++i) {
        GameObject& dot = Node(scene, "Dot", preview.transform());
        AsRect(dot)->Place({0, 0}, {0.5f, 0.5f}, {}, {kPreviewDotSize, kPreviewDotSize});
        Image& img = Disc(dot, kPreviewDotSize, kWhite);
        img.outlineWidth = 2.5f;
        img.outlineColor = kPrimary;
        img.SetEnabled(false);
        aimPreview.dots.emplace_back(&img);
    }
    return aimPreview;
}

// The power control: it takes presses in a square around the ball and shows the ring, the
// arrow and the knob while pulled.
void BuildPowerControl(Scene& scene, Transform& panel, AimPreview& aimPreview) {
    GameObject& area = Node(scene, "PowerUiController", panel);
    AsRect(area)->Place({0, 0}, {0.5f, 0.5f}, kRingCentre, {kGrabRadius * 2, kGrabRadius * 2});
    auto& areaImg = area.AddComponent<RoundHitArea>();
    areaImg.color = Color::clear();  // invisible, yet it takes the presses

    // Where the ring appears: a faint marker at rest.
    GameObject& marker = Node(scene, "RingMarker", area.transform());
    AsRect(marker)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kRingRadius * 2, kRingRadius * 2});
    Image& markerImg = Disc(marker, kRingRadius * 2, kWhite.withAlpha(0.08f));
    markerImg.outlineWidth = theme::kAimOutlineW;
    markerImg.outlineColor = theme::kAimOutline.withAlpha(theme::kAimOutline.a * 0.6f);

    GameObject& ring = Node(scene, "Ring", area.transform());
    AsRect(ring)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kRingRadius * 2, kRingRadius * 2});
    // A white stroke with a dark rim on both sides: the ring's own dark band, the white one
    // drawn over its middle (first, so the arrow and knob lie above). Two discs of the ring's
    // size, as many as the marker and the ring before: a software rasteriser shades each.
    Image& ringImg = Disc(ring, kRingRadius * 2, kWhite.withAlpha(0.18f));
    ringImg.outlineWidth = 6 + 2 * theme::kAimOutlineW;
    ringImg.outlineColor = theme::kAimOutline;
    Stroke(scene, ring.transform(), "Stroke", kRingRadius * 2 - 2 * theme::kAimOutlineW, 6,
           kWhite.withAlpha(0.85f));

    // The arrow: points up at rest, turned and placed by the control.
    GameObject& arrow = Node(scene, "ArrowImage", ring.transform());
    AsRect(arrow)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {72, 108});
    Image& arrowImg = arrow.AddComponent<Image>();
    arrowImg.sprite = ArrowSprite();
    arrowImg.preserveAspect = true;
    arrowImg.raycastTarget = false;
    arrow.AddComponent<ArrowFade>().picture = &arrowImg;

    GameObject& knob = Node(scene, "Knob", ring.transform());
    AsRect(knob)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kKnobSize, kKnobSize});
    Image& knobImg = Disc(knob, kKnobSize, kWhite);
    knobImg.gradientBottom = Color::Hex(0xE3E8F4);
    knobImg.outlineWidth = 4;
    knobImg.outlineColor = kPrimary;
    knobImg.shadow = {kInk.withAlpha(0.25f), {0, 6}, 16, 0};
    Rim(scene, knob.transform(), kKnobSize);

    auto& power = area.AddComponent<PowerUiController>();
    power.deadZone = kDeadZone;
    power.background = AsRect(ring);
    power.handle = AsRect(knob);
    power.ArrowImage = &arrow;
    aimPreview.power = &power;
    auto& follow = area.AddComponent<ControlAtBall>();
    follow.control = AsRect(area);
    follow.ring = AsRect(ring);
    follow.marker = &marker;
}

// The circle around the ball while aiming.
Image& BuildAimCircle(Scene& scene, Transform& panel) {
    GameObject& circle = Node(scene, "AimCircaleImage", panel);
    AsRect(circle)->Place({0, 0}, {0.5f, 0.5f}, {360, 640}, {kAimCircleSize, kAimCircleSize});
    Image& circleImg = Disc(circle, kAimCircleSize, kWhite.withAlpha(0.12f));
    circleImg.outlineWidth = 5;
    circleImg.outlineColor = kWhite.withAlpha(0.9f);
    circleImg.SetEnabled(false);
    // Its rim shows and hides with it.
    Image& circleRim = Rim(scene, circle.transform(), kAimCircleSize);
    circle.AddComponent<RimFollows>().Set(circleImg, circleRim);
    return circleImg;
}

// The hint: a pulsing ring and a fingertip dragging back from the ball.
GameObject& BuildAimHint(Scene& scene, Transform& panel) {
    GameObject& hint = Node(scene, "AnimationOfAim", panel);
    AsRect(hint)->Place({0, 0}, {0.5f, 0.5f}, {360, 640}, {10, 10});
    GameObject& pulse = Node(scene, "Pulse", hint.transform());
    AsRect(pulse)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {}, {120, 120});
    Image& pulseImg = Disc(pulse, 120, Color::clear());
    pulseImg.color = kWhite.withAlpha(0.001f);  // drawn for its outline only
    pulseImg.outlineWidth = 5;
    pulseImg.outlineColor = kWhite;
    Image& pulseRim = Rim(scene, pulse.transform(), 120);
    GameObject& finger = Node(scene, "Finger", hint.transform());
    AsRect(finger)->Place({0.5f, 0.5f}, {0.5f, 1.f}, {22, -24}, {84, 116});
    Image& fingerImg = finger.AddComponent<Image>();
    fingerImg.sprite = HandSprite();
    fingerImg.preserveAspect = true;
    fingerImg.raycastTarget = false;
    auto& motion = hint.AddComponent<AimHintMotion>();
    motion.finger = AsRect(finger);
    motion.pulse = AsRect(pulse);
    motion.fingerImg = &fingerImg;
    motion.pulseImg = &pulseImg;
    motion.pulseRim = &pulseRim;
    return hint;
}

}  // namespace

void BuildAimControls(Scene& scene, GameObject& panelGo) {
    Transform& panel = panelGo.transform();
    auto& ctrl = panelGo.AddComponent<PlayerControllerPanel>();
    AimPreview& aimPreview = BuildPreviewDots(scene, panel);
    BuildPowerControl(scene, panel, aimPreview);
    ctrl.AimCircaleImage = &BuildAimCircle(scene, panel);
    ctrl.AnimationOfAim = &BuildAimHint(scene, panel);
}

}  // namespace wm
