#include "engine/ui/Joystick.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace wm {

namespace {
constexpr Vec2 kCenter{0.5f, 0.5f};
// Beyond this slope from an axis a direction counts as diagonal (eight 45-degree sectors).
const float kTan22_5 = std::tan(22.5f * kDeg2Rad);
constexpr float kStepsPerUnit = 16.f;
}  // namespace

void Joystick::Start() {
    SetHandleRange(handleRange);
    SetDeadZone(deadZone);
    canvas_ = GetComponentInParent<Canvas>();
    if (!canvas_) Debug::LogErrorf("joystick '{}' is not inside a canvas", name());
    if (RectTransform* bg = background.Get()) bg->SetPivot(kCenter);
    if (RectTransform* h = handle.Get()) {
        h->SetAnchors(kCenter, kCenter);
        h->SetPivot(kCenter);
        h->SetAnchoredPosition({});
    }
}

void Joystick::OnPointerDown(PointerEventData& e) { OnDrag(e); }

void Joystick::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Joystick::OnDrag(PointerEventData& e) {
    cam_ = nullptr;  // overlay canvas
    Canvas* canvas = canvas_.Get();
    RectTransform* bg = background.Get();
    if (!canvas || !bg) return;
    if (Camera* c = canvas->worldCamera()) cam_ = c;
    bg->rect();  // placement current before reading the world position
    Vec2 centre = canvas->WorldToScreenPoint(cam_, bg->position());
    Vec2 radius = bg->rect().size() * 0.5f;
    float sf = canvas->scaleFactor();
    // The pull in canvas units, read to 1/16 of a unit (a tenth of a phone's pixel): a ring
    // placed a hair differently (where the camera projects the ball, the canvas's height)
    // gives the very same input for the same pull, not one that differs in its last bits.
    auto read = [](float v) {
        return std::isfinite(v) ? std::round(v * kStepsPerUnit) / kStepsPerUnit : 0.f;
    };
    Vec2 d = (canvas->CanvasToScreen(e.position) - centre) / sf;
    d = {read(d.x), read(d.y)};
    // A ring of no size gives no input on that axis rather than infinities.
    input_ = {radius.x > 0 ? d.x / radius.x : 0.f, radius.y > 0 ? d.y / radius.y : 0.f};
    if (axisOptions == AxisOptions::Horizontal) input_.y = 0;
    if (axisOptions == AxisOptions::Vertical) input_.x = 0;
    HandleInput(input_.magnitude(), input_.normalized(), radius, cam_);
    if (RectTransform* h = handle.Get()) h->SetAnchoredPosition(input_ * radius * handleRange);
}

void Joystick::HandleInput(float magnitude, Vec2 normalised, Vec2 /*radius*/, Camera* /*cam*/) {
    if (magnitude <= deadZone)
        input_ = {};
    else if (magnitude > 1)
        input_ = normalised;
}

void Joystick::OnPointerUp(PointerEventData& /*e*/) {
    input_ = {};
    if (RectTransform* h = handle.Get()) h->SetAnchoredPosition({});
}

float Joystick::Snap(float value, AxisOptions axis) const {
    if (value == 0) return 0;
    float sign = value > 0 ? 1.f : -1.f;
    if (axisOptions != AxisOptions::Both) return sign;
    // Near the other axis this one reads as zero; elsewhere as a full step.
    float ax = std::fabs(input_.x), ay = std::fabs(input_.y);
    if (axis == AxisOptions::Horizontal) return ax < kTan22_5 * ay ? 0.f : sign;
    return ay < kTan22_5 * ax ? 0.f : sign;
}

float Joystick::Horizontal() const {
    return snapX ? Snap(input_.x, AxisOptions::Horizontal) : input_.x;
}

float Joystick::Vertical() const {
    return snapY ? Snap(input_.y, AxisOptions::Vertical) : input_.y;
}

}  // namespace wm
