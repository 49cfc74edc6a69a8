/*
 * Turns a LevelSpec into live scene objects, boots the game on them and gives tests ways to
 * advance frames and read the result. The Play constructor registers a prefab factory for the
 * level and then loads the main scene; the factory calls BuildTestLevel, which assembles
 * everything under one root. From then on the helpers hold no state of their own: they look up the
 * running engine and the game's singletons on every call, so their answers follow the current
 * frame.
 */
#include "tests/gameplay/PlayFixture.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/ui/Ui.h"
#include "game/core/Tags.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/BaseObstacles.h"
#include "game/gameplay/Cube.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PlayerControllerPanel.h"
#include "game/gameplay/PowerUiController.h"
#include "game/gameplay/Skins.h"
#include "game/models/Props.h"
#include "game/scene/MainScene.h"

namespace wm::test {

namespace {
// The size goes to the collider and the transform's scale stays untouched, so children of a box
// are placed in plain metres.
GameObject& Box(Scene& s, const char* name, Transform& parent, Vec3 at, Vec3 size,
                TagName tag = tags::Untagged, bool trigger = false) {
    GameObject& go = s.CreateGameObject(name, &parent);
    go.transform().SetLocalPosition(at);
    go.SetTag(tag);
    auto& c = go.AddComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return go;
}

GameObject& Burst(Scene& s, Transform& parent) {
    GameObject& fx = s.CreateGameObject("Partical", &parent);
    fx.AddComponent<ParticleEffect>();
    fx.SetActive(false);
    return fx;
}
}  // namespace

GameObject* BuildTestLevel(Scene& s, Transform* parent, const LevelSpec& desc) {
    GameObject& root = s.CreateGameObject("Level 1", parent);
    Transform& r = root.transform();

    // Track pieces between the gaps (top at y = 0), water below the gaps.
    float z = -3.f;
    auto piece = [&](float z0, float z1) {
        if (z1 > z0) Box(s, "Track", r, {0, -0.5f, (z0 + z1) / 2}, {6, 1, z1 - z0});
    };
    // Gaps must be in ascending order without overlap, because z carries the end of the last one
    // forward. With a single gap {10, 14} and trackEnd 60 this gives track from -3 to 10, water
    // from 10 to 14 and track from 14 to 60. A gap starting where the last ended adds no track
    // between them.
    for (auto [g0, g1] : desc.gaps) {
        piece(z, g0);
        Box(s, "Water", r, {0, -1.5f, (g0 + g1) / 2}, {8, 1, g1 - g0}, tags::Water);
        z = g1;
    }
    piece(z, desc.trackEnd);

    for (const AnimalSpot& a : desc.animals) {
        GameObject& spot = s.CreateGameObject("AnimalSpot", &r);
        spot.transform().SetLocalPosition(a.at);
        GameObject& placeholder = s.CreateGameObject("Placeholder", &spot.transform());
        auto& ac = spot.AddComponent<AnimalsController>();
        ac._Animator = &placeholder.AddComponent<Animal>();
        ac._Walk = a.walk;
        ac._Speed = a.speed;
        // The walk points hang under the level root, not under the spot, so they stay put when the
        // spot moves.
        GameObject& p1 = s.CreateGameObject("Point1", &r);
        p1.transform().SetLocalPosition(a.point1);
        GameObject& p2 = s.CreateGameObject("Point2", &r);
        p2.transform().SetLocalPosition(a.point2);
        ac._Point1 = &p1.transform();
        ac._Point2 = &p2.transform();
    }
    for (Vec3 c : desc.cubes) {
        GameObject& cube = Box(s, "Cube", r, c, {0.8f, 0.8f, 0.8f}, tags::Cube);
        cube.AddComponent<Rigidbody>().mass = 0.5f;
        cube.AddComponent<Cube>();
        cube.AddComponent<ContactProbe>();
    }
    for (Vec3 b : desc.breakables) {
        GameObject& crate = Box(s, "Crate", r, b, {1, 1, 1}, tags::Obstacle);
        auto& bo = crate.AddComponent<BaseObstacles>();
        bo._Colider = crate.GetComponent<Collider>();
        bo._Partical = &Burst(s, crate.transform());
        auto& snd = crate.AddComponent<AudioSource>();
        snd.clip = Synth::Break();
        bo._AudioSouce = &snd;
    }
    for (const Lethal& l : desc.lethal) {
        GameObject& o = Box(s, "Spikes", r, l.at, {2, 1, 0.6f}, tags::Obstacle, l.trigger);
        o.AddComponent<Obstacle>();
    }
    if (desc.finishZ) {
        GameObject& pad = Box(s, "FinishPad", r, {0, -0.1f, *desc.finishZ}, {4, 0.2f, 3});
        // Placed relative to the pad: with finishZ 30 the trigger spans z 28.6 to 29, just inside
        // the pad's near edge at 28.5, and is as wide as the track.
        Box(s, "FinishLine", pad.transform(), {0, 1, -1.2f}, {6, 2, 0.4f}, tags::Finish, true);
    }
    GameObject& ground = s.CreateGameObject("ParadeGround", &r);
    ground.transform().SetLocalPosition({0, 0, (desc.finishZ ? *desc.finishZ : 0) + 6});
    auto slots = models::ParadeSlotPositions();
    for (int i = 0; i < desc.slots; ++i) {
        GameObject& slot = s.CreateGameObject("Slot" + std::to_string(i), &ground.transform());
        const int row = i / 5;
        // Every five slots move one metre further along z: slots 0 to 4 by 0, slots 5 to 9 by 1.
        slot.transform().SetLocalPosition(slots[static_cast<size_t>(i) % slots.size()] +
                                          Vec3{0, 0, static_cast<float>(row)});
    }
    root.AddComponent<LevelManager>().LastPlace = &ground;
    // Runs last, so the callback can look up anything built above under the root.
    if (desc.extra) desc.extra(s, r);
    return &root;
}

Play::Play(LevelSpec desc, const std::function<void()>& beforeLoad) : g(dir.path()) {
    // The registered loader and the factories it returns outlive this constructor, so they share
    // ownership of the spec; desc is moved from here on.
    auto shared = std::make_shared<LevelSpec>(std::move(desc));
    Engine& e = g.engine();
    e.templates().RegisterResourceFolder(
        "Levels", [] { return 1; },
        [shared](const std::string& name) -> std::optional<PrefabFactory> {
            if (name != "Level 1") return std::nullopt;
            return PrefabFactory([shared](Scene& s, Transform* parent) {
                return BuildTestLevel(s, parent, *shared);
            });
        });
    if (beforeLoad) beforeLoad();
    e.LoadScene(kMainSceneName);
    loaded = e.clock().time();
    g.Frames(2);
    Debug::Clear();
}

// Falls back to the top-left corner when there is no power control, so At then yields commands
// around (0, 0).
Vec2 RingCentre() {
    auto* power = Engine::Current().FindObjectOfType<PowerUiController>();
    return power && power->background ? CanvasToTopLeft(power->background->WorldCenter()) : Vec2{};
}

std::string At(const char* what, Vec2 offset) {
    Vec2 c = RingCentre();
    return fmt::format("{} {} {}", what, c.x + offset.x, c.y + offset.y);
}

void Play::StartLevel() { g.Do("tap StartButton"); }

// Counts frames at 60 per second rather than game time, so 2.5 seconds is 150 frames even in slow
// motion. The last check after the loop lets a condition met by the final frame count.
bool Play::RunUntil(const std::function<bool()>& done, float seconds) {
    int frames = static_cast<int>(std::lround(seconds * 60.f));
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        g.Frames(1);
    }
    return done();
}

// The small tolerance keeps rounding in the summed clock from costing an extra frame. Game time
// has to be advancing, as nothing else ends the loop.
void Play::WaitUntilTime(float t) {
    while (g.engine().clock().time() + 1e-4f < t) g.Frames(1);
}

// Null until a level has been placed, or when the path matches nothing.
GameObject* Play::Find(const std::string& path) {
    GameManager* gm = GameManager::I.Get();
    if (!gm || !gm->placedLevel) return nullptr;
    Transform* t = gm->placedLevel->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

Rigidbody& Play::BallBody() { return *PlayerController::I->_Rb; }

bool Play::HintShown() {
    auto* p = PlayerControllerPanel::I.Get();
    return p && p->AnimationOfAim && p->AnimationOfAim->activeInHierarchy();
}

// The image can be hidden by its own switch or by an inactive parent, so both are checked.
bool Play::CircleShown() {
    auto* p = PlayerControllerPanel::I.Get();
    return p && p->AimCircaleImage && p->AimCircaleImage->enabled() &&
           p->AimCircaleImage->gameObject().activeInHierarchy();
}

bool Play::RingShown() {
    auto* pc = g.engine().FindObjectOfType<PowerUiController>();
    return pc && pc->background && pc->background->gameObject().activeInHierarchy();
}

}  // namespace wm::test
