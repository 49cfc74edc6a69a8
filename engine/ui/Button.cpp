/*
 * Pointer events drive one pressed state, which tints the target graphic at once and which Update
 * follows with a gradual scale change. Pressing and clicking need the left button and an
 * interactable state, while release, exit and disable let go unconditionally.
 */
#include "engine/ui/Button.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace wm {

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(transform());
}

Graphic* Button::Target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Button::Click() {
    Ref<Button> self(this);
    // The sound callback may destroy this button, so `self` is tested before the member onClick is
    // touched.
    if (clickSound) clickSound();
    if (!self) return;
    onClick.Invoke();  // safe even when a handler frees this button
}

void Button::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    held_ = true;
    SetPressed(true);
}

void Button::OnPointerUp(PointerEventData& /*e*/) {
    held_ = false;
    SetPressed(false);
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    Click();
}

void Button::OnPointerEnter(PointerEventData& /*e*/) {
    if (held_ && IsInteractable()) SetPressed(true);
}

// held_ stays set, so dragging back in before release presses the button again.
void Button::OnPointerExit(PointerEventData& /*e*/) { SetPressed(false); }

void Button::SetPressed(bool p) {
    // Without this, a repeated press would save pressedColor as the colour to restore.
    if (p == pressed_) return;
    pressed_ = p;
    if (Graphic* g = Target(); g && pressedColor.a > 0) {
        if (p) {
            savedColor_ = g->color;
            g->color = pressedColor;
            tinted_ = true;
        } else if (tinted_) {
            if (g->color == pressedColor) g->color = savedColor_;  // unless someone recoloured it
            tinted_ = false;
        }
    }
}

void Button::Update() {
    float target = pressed_ ? pressedScale : 1.f;
    if (scale_ == target) return;
    float dt = Engine::HasCurrent() ? Engine::Current().clock().unscaledDeltaTime() : 0.f;
    // With pressedScale 0.9, pressSeconds 0.1 and a 0.02 s frame, step is 0.02: five frames to
    // full press. Zero pressSeconds jumps at once.
    float step = pressSeconds > 0 ? std::fabs(1.f - pressedScale) * dt / pressSeconds : 1e9f;
    if (!std::isfinite(step)) step = 1e9f;
    scale_ = scale_ < target ? std::min(target, scale_ + step) : std::max(target, scale_ - step);
    ApplyScale();
}

void Button::ApplyScale() {
    if (auto* rt = AsRect(transform())) rt->SetVisualScale(scale_);
}

void Button::OnDisable() {
    held_ = false;
    SetPressed(false);
    // Snaps back here instead of easing through Update.
    scale_ = 1.f;
    ApplyScale();
}

}  // namespace wm
