/*
 * Moves the aim hint and the aim circle to the ball's place on the canvas and switches which of
 * them shows. The first instance to wake takes the shared slot, and a later one destroys its own
 * object. Start calls ShowAnimaiton to bring up the hint, while ShowAimCircaleImage changes the
 * circle alone and moves nothing.
 */
#include "game/gameplay/PlayerControllerPanel.h"

#include "engine/core/Engine.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

void PlayerControllerPanel::Awake() {
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void PlayerControllerPanel::Start() { ShowAnimaiton(true); }

void PlayerControllerPanel::ShowAnimaiton(bool show) {
    Camera* cam = Camera::main();
    if (cam && PlayerController::I) {
        Vec3 s = cam->WorldToScreenPoint(PlayerController::I->transform().position());
        // The camera answers in top-left canvas units; interface space has y up.
        Vec2 p = CanvasFromTopLeft({s.x, s.y});
        Vec3 world{p.x, p.y, 0};
        if (GameObject* hint = AnimationOfAim.Get()) hint->transform().SetPosition(world);
        if (Image* circle = AimCircaleImage.Get()) circle->transform().SetPosition(world);
    }
    // Runs even without a camera or a ball, so the switch still takes effect and both pictures
    // stay where they were last placed.
    if (Image* circle = AimCircaleImage.Get()) circle->SetEnabled(!show);
    if (GameObject* hint = AnimationOfAim.Get()) hint->SetActive(show);
}

void PlayerControllerPanel::ShowAimCircaleImage(bool show) {
    if (Image* circle = AimCircaleImage.Get()) circle->SetEnabled(show);
}

}  // namespace wm
