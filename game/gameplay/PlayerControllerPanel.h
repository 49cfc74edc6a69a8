// The aim hint layer: the animated hint that invites a drag and the circle shown around the
// ball while aiming. The ball controller switches between the two.
#pragma once

#include "engine/core/Behaviour.h"

namespace wm {

class Image;

class PlayerControllerPanel : public Behaviour {
  public:
    static inline Ref<PlayerControllerPanel> I;

    Ref<GameObject> AnimationOfAim;  // the animated hint
    Ref<Image> AimCircaleImage;      // the circle around the ball while aiming

    void Awake() override;
    void Start() override;  // shows the hint at the ball

    // Places hint and circle at the ball's screen point; hint active = show, circle = !show.
    void ShowAnimaiton(bool show);
    void ShowAimCircaleImage(bool show);
};

}  // namespace wm
