/*
 * Draws a dotted preview of the ball's roll while a shot is being held. Refresh, run from
 * LateUpdate, works out the release velocity, has BallRoll predict points along the ground, cuts
 * them at a closed ferry gate and projects them onto the dot images. FindGround caches the level's
 * flat surfaces as axis-aligned rectangles, and OnGround answers the prediction's queries from
 * them, asking ferries for their decks directly.
 */
#include "game/gameplay/AimPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Tags.h"
#include "game/gameplay/BallRoll.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"

namespace wm {

void AimPreview::LateUpdate() { Refresh(); }

void AimPreview::FindGround() {
    GameObject* level = GameManager::I ? GameManager::I->placedLevel.Get() : nullptr;
    // Scans once per placed level; while there is no level the previous slabs stay.
    if (!level || groundOf_.Get() == level) return;
    groundOf_ = level;
    ground_.clear();
    // Solid boxes whose top is the track's surface: the track, bridges, the finish pad.
    for (auto* b : level->GetComponentsInChildren<BoxCollider>(true)) {
        if (b->isTrigger || b->CompareTag(tags::Water)) continue;
        if (b->GetComponentInParent<Ferry>()) continue;  // it moves: asked where it is now
        Vec3 h = b->size * 0.5f;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        // The bits of i pick the corner: i = 5 (binary 101) is +x, -y, +z. Taking all eight in
        // world space handles turned boxes too, though the rectangle is then larger than the box:
        // a 2 by 2 square turned 45 degrees covers about 2.83 by 2.83.
        for (int i = 0; i < 8; ++i) {
            Vec3 c{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
            Vec3 w = b->transform().TransformPoint(b->center + c);
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
        // Keeps tops within 0.15 of height zero: 0.1 counts as ground, a wall reaching 1 does not.
        if (std::fabs(hi.y) <= 0.15f) ground_.push_back({lo.x, hi.x, lo.z, hi.z});
    }
}

bool AimPreview::OnGround(const void* self, float x, float z) {
    const auto& ground = static_cast<const AimPreview*>(self)->ground_;
    if (ground.empty()) return true;  // nothing known: flat ground everywhere
    for (const Slab& s : ground)
        if (x >= s.x0 && x <= s.x1 && z >= s.z0 && z <= s.z1) return true;
    return Ferry::AnyDeckAt(x, z);
}

void AimPreview::Refresh() {
    size_t n = 0;
    falls_ = false;
    PowerUiController* ctrl = power.Get();
    PlayerController* ball = PlayerController::I.Get();
    Camera* cam = Camera::main();
    bool held = ctrl && ctrl->background && ctrl->background->gameObject().activeSelf();
    if (held && ball && cam) {
        // The velocity the release would give: what the ball has plus the shot's impulse.
        Vec2 d = ctrl->Direction();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        float force =
            std::clamp(d.magnitude() * ball->_MaxForce, 0.f, std::max(ball->_MaxForce, 0.f));
        Rigidbody* rb = ball->_Rb.Get();
        float mass = rb && rb->mass > 0.f ? rb->mass : 1.f;
        Vec3 before = rb ? rb->velocity() : Vec3{};
        // d counts twice, by its length in force and as a vector here: with length 0.5, _MaxForce
        // 20 and mass 2, force is 10 and the speed added is 0.5 * 10 / 2 = 2.5, before the cap.
        // The minus signs send the ball opposite to d.
        Vec3 v = BallRoll::CapShot(before, before + Vec3{-d.x, 0.f, -d.y} * (force / mass),
                                   ball->FullShotSpeed());
        if (std::hypot(v.x, v.z) > BallRoll::kRestSpeed) {
            Vec3 from = ball->transform().position();
            from.y = 0.03f;  // on the track's surface
            FindGround();
            // Asks for one point more than there are dots, if path_ has room. A path that fills it
            // ends on a point no dot reaches, so a roll cut off by the dot count gets no resting
            // mark.
            size_t count = std::min(path_.size(), dots.size() + 1);
            BallRoll::Roll roll =
                BallRoll::PredictRoll(from, v, spacing, std::span(path_.data(), count),
                                      &AimPreview::OnGround, this, ball->RollPeak());
            // At least one point, so that path_[got - 1] below is valid.
            size_t got = std::max<size_t>(roll.points, 1);
            if (roll.points == 0) path_[0] = from;
            // A ferry's standing gate stops the roll short of the water behind it.
            Vec3 prev = from, stop;
            for (size_t i = 0; i < got; ++i) {
                if (Ferry::AnyGateAcross(prev, path_[i], stop)) {
                    // A gate between points 3 and 4 moves point 4 onto it and makes got 5. The
                    // fall is cleared because the ball stops before reaching it.
                    path_[i] = {stop.x, from.y, stop.z};
                    got = i + 1;
                    roll.falls = false;
                    break;
                }
                prev = path_[i];
            }
            rest_ = path_[got - 1];
            falls_ = roll.falls;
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
                dot->color = last && falls_ ? Color::Hex(0xE5484D) : Color::white();
                dot->color.a = last ? 1.f : 0.85f;
                dot->SetEnabled(true);
                ++n;
            }
        }
    }
    // Also hides dots left from an earlier call: with no shot held n is 0 and every dot is
    // disabled.
    for (size_t i = n; i < dots.size(); ++i)
        if (Image* dot = dots[i].Get()) dot->SetEnabled(false);
    shown_ = n;
}

}  // namespace wm
