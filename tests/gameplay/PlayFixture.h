// A small level built in code, placed as the only level template, and a game booted on it:
// a straight track along +z from the ball, optional gaps over water, animals, obstacles,
// blocks, the finish pad with its trigger, and a parade ground with its slots.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/tween/Tween.h"
#include "game/core/Tags.h"
#include "tests/support/Harness.h"

namespace wm::test {

struct AnimalSpot {
    Vec3 at{};
    bool walk = false;
    Vec3 point1{}, point2{};  // world positions of the walk points
    float speed = 2.f;        // seconds per walk
};

struct Lethal {
    Vec3 at{};
    bool trigger = false;
};

struct LevelSpec {
    float trackEnd = 60.f;                      // the track runs from z = -3 to here
    std::vector<std::pair<float, float>> gaps;  // z ranges with water instead of track
    std::vector<AnimalSpot> animals;
    std::vector<Vec3> cubes;       // loose blocks (0.8 m, with a body)
    std::vector<Vec3> breakables;  // wooden crates
    std::vector<Lethal> lethal;
    std::optional<float> finishZ;  // the finish pad's centre on the track's axis
    int slots = 5;
    // Extra objects under the level root (movers, spinners...).
    std::function<void(Scene&, Transform& root)> extra;
};

// Records when the ball first touched this object (game time; < 0 while it has not).
class ContactProbe : public Behaviour {
  public:
    float firstContact = -1.f;
    void OnCollisionEnter(const Collision& c) override {
        // The ball's collider sits on its skin, below the object tagged "Player".
        if (firstContact < 0 && c.rigidbody && c.rigidbody->gameObject().CompareTag(tags::Player))
            firstContact = Time::time();
    }
};

GameObject* BuildTestLevel(Scene& scene, Transform* parent, const LevelSpec& desc);

// Speed on the ground plane (m/s).
inline float GroundSpeed(Vec3 v) { return std::hypot(v.x, v.z); }
// The power control's centre on screen (top-left canvas units): the ball's place.
Vec2 RingCentre();
// A pointer command ("press", "drag", "release") at `offset` canvas units (y down) from there.
std::string At(const char* what, Vec2 offset);

// Boots the game with `desc` as the level; `beforeLoad` runs once the store is there but
// before the scene with the test level is built (settings such as vibration).
class Play {
  public:
    explicit Play(LevelSpec desc, const std::function<void()>& beforeLoad = {});

    // Taps the home screen's start button.
    void StartLevel();
    // Runs frames until `done` holds or `seconds` of frames have passed; true when it held.
    bool RunUntil(const std::function<bool()>& done, float seconds);
    float Now() { return g.engine().clock().time(); }
    // Runs frames until game time reaches `t`.
    void WaitUntilTime(float t);

    GameObject* Find(const std::string& path);  // below the placed level
    Rigidbody& BallBody();
    bool HintShown();
    bool CircleShown();
    bool RingShown();

    TempDir dir;
    Game g;
    float loaded = 0;  // game time at which the test level was built (its first frame's start)
};

}  // namespace wm::test
