// The button: raises onClick on a press and release over it without a drag, shrinks while
// pressed and can tint its graphic. Needs a Graphic (usually an Image) on its object or below
// it to take pointer hits.
#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"

namespace wm {

class Graphic;

class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
  public:
    // Raised on the main thread for each click; handlers may hide or destroy the button.
    Event<> onClick;
    bool interactable = true;
    // Called on each click before onClick (the game sets its click sound here).
    std::function<void()> clickSound;

    // Drawn scale while pressed, reached in pressSeconds (unscaled time), and back.
    float pressedScale = 0.94f;
    float pressSeconds = 0.06f;
    // Colour of `targetGraphic` while pressed; alpha 0 keeps its own colour.
    Color pressedColor = Color::clear();
    // The graphic tinted while pressed; empty: the Graphic on this object.
    Ref<Graphic> targetGraphic;

    // interactable, active and enabled, and every input-blocking group above allows it.
    bool IsInteractable() const;
    // True from a press until release, while the pointer stays over the button.
    bool isPressed() const { return pressed_; }
    // The drawn scale now (1 at rest, pressedScale once fully pressed).
    float currentScale() const { return scale_; }

    // Clicks as if pressed and released (no event system involved).
    void Click();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void Update() override;
    void OnDisable() override;

  private:
    void SetPressed(bool p);
    void ApplyScale();
    Graphic* Target() const;

    bool pressed_ = false;
    bool held_ = false;  // a pointer went down here and is not released
    float scale_ = 1.f;
    Color savedColor_;
    bool tinted_ = false;
};

}  // namespace wm
