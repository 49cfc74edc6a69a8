// Driver commands and state sections of the gameplay: `shoot DX DY`, and the ball, the
// collected animals and the parade in `state`.
#include <cmath>
#include <cstdlib>

#include "app/Driver.h"
#include "app/Setup.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/EventSystem.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PowerUiController.h"

namespace wm {

namespace {
// The whole text must be a finite number no larger than 1e4 in size, which keeps the pointer
// positions worked out from it within reason. `out` is written only on success.
bool ParseNumber(const std::string& s, float& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e4)
        return false;
    out = static_cast<float>(v);
    return true;
}

nlohmann::json Vec(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
}  // namespace

void AddGameplayToDriver(Driver& d, GameApp& app) {
    // Press at the power control's centre, drag to (DX, DY) ring radii from it (DY down the
    // screen), release there: one frame each.
    d.AddCommand("shoot", [&d, &app](const std::vector<std::string>& a) -> std::string {
        float dx, dy;
        if (a.size() != 2 || !ParseNumber(a[0], dx) || !ParseNumber(a[1], dy))
            return "usage: shoot DX DY (offsets in ring radii, DY down the screen)";
        PowerUiController* power = app.engine().FindObjectOfType<PowerUiController>();
        RectTransform* ring = power ? power->background.Get() : nullptr;
        // Checked before anything is queued, so a failed `shoot` leaves no half-finished press
        // behind.
        if (!ring) return "no power control on screen";
        Vec2 c = CanvasToTopLeft(ring->WorldCenter());
        float r = ring->rect().width * 0.5f;
        // Offsets are multiples of the ring's radius, half its width. With the centre at (200,
        // 600) and a width of 100, r is 50 and `shoot 0 1.5` drags to (200, 675), below the
        // centre.
        Vec2 to{c.x + dx * r, c.y + dy * r};
        app.events().QueuePointer(PointerKind::Down, c.x, c.y);
        // A frame after each event lets the game see the press, the drag and the release one at a
        // time. RunFrames is the driver's own, so afterFrame runs for these frames too.
        d.RunFrames(1);
        app.events().QueuePointer(PointerKind::Move, to.x, to.y);
        d.RunFrames(1);
        app.events().QueuePointer(PointerKind::Up, to.x, to.y);
        d.RunFrames(1);
        return "";
    });

    d.AddStateSection("ball", []() -> nlohmann::json {
        // The section is null while there is no player controller. A controller without a rigid
        // body still gives its position, with a velocity of zero.
        PlayerController* pc = PlayerController::I.Get();
        if (!pc) return nullptr;
        Rigidbody* rb = pc->_Rb.Get();
        return {{"position", Vec(pc->transform().position())},
                {"velocity", Vec(rb ? rb->velocity() : Vec3{})}};
    });
    d.AddStateSection("collected", [] {
        // Without a level manager this is an empty list, not null as in the sections for the ball
        // and the parade.
        nlohmann::json list = nlohmann::json::array();
        if (LevelManager* lm = LevelManager::I.Get())
            for (AnimalEnum k : lm->collected()) list.push_back(std::string(Name(k)));
        return list;
    });
    d.AddStateSection("parade", []() -> nlohmann::json {
        LevelManager* lm = LevelManager::I.Get();
        if (!lm) return nullptr;
        // "slots" counts the children of LastPlace, and is 0 when that object is not set.
        GameObject* ground = lm->LastPlace.Get();
        return {{"started", lm->paradeStarted()},
                {"shown", lm->paradeIndex()},
                {"slots", ground ? ground->transform().childCount() : 0}};
    });
}

}  // namespace wm
