#include "game/gameplay/AimPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"

namespace wm {

void AimPreview::LateUpdate() { Refresh(); }

void AimPreview::Refresh() {
    size_t n = 0;
    PowerUiController* ctrl = power.Get();
    PlayerController* ball = PlayerController::I.Get();
    Camera* cam = Camera::main();
    bool held = ctrl && ctrl->background && ctrl->background->gameObject().activeSelf();
    if (held && ball && cam) {
        // The velocity the release would give: what the ball has plus the shot's impulse.
        Vec2 d = ctrl->Direction();
        float force =
            std::clamp(d.magnitude() * ball->_MaxForce, 0.f, std::max(ball->_MaxForce, 0.f));
        Rigidbody* rb = ball->_Rb.Get();
        float mass = rb && rb->mass > 0.f ? rb->mass : 1.f;
        Vec3 v = (rb ? rb->velocity() : Vec3{}) + Vec3{-d.x, 0.f, -d.y} * (force / mass);
        if (std::hypot(v.x, v.z) > BallRoll::kRestSpeed) {
            Vec3 from = ball->transform().position();
            from.y = 0.03f;  // on the track's surface
            size_t count = std::min(path_.size(), dots.size() + 1);
            size_t got = BallRoll::PredictPath(from, v, spacing, std::span(path_.data(), count));
            rest_ = path_[got - 1];
            for (size_t i = 0; i < got && n < dots.size(); ++i) {
                Vec3 s = cam->WorldToScreenPoint(path_[i]);
                if (s.z <= 0.f) break;  // behind the camera
                Image* dot = dots[n].Get();
                if (!dot) continue;
                Vec2 p = CanvasFromTopLeft({s.x, s.y});
                dot->transform().SetPosition({p.x, p.y, 0});
                // The last dot marks the resting place: bigger and solid.
                bool last = i + 1 == got;
                float scale = last ? 1.6f : 1.f;
                dot->transform().SetLocalScale({scale, scale, 1});
                dot->color.a = last ? 1.f : 0.85f;
                dot->SetEnabled(true);
                ++n;
            }
        }
    }
    for (size_t i = n; i < dots.size(); ++i)
        if (Image* dot = dots[i].Get()) dot->SetEnabled(false);
    shown_ = n;
}

}  // namespace wm
