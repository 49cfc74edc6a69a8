#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/FollowCamera.h"
#include "game/content/SceneParts.h"
#include "game/content/models/Palette.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerColiderManager.h"
#include "game/gameplay/PlayerController.h"

namespace wm {

namespace {
// Where every level starts the ball: the track's surface is y = 0 and runs along +z.
constexpr Vec3 kBallStart{0, 0.5f, 0};
// Behind and above the ball, facing down the track, turned down just so far that a resting
// ball sits at y = 980 of the 1280 high screen: most of the screen shows the way ahead.
constexpr Vec3 kCameraOffset{0, 6.5f, -6.5f};
constexpr float kCameraFov = 55.f;
constexpr float kBallScreenY = 980.f;

// How far ahead of the ball the camera looks (at the ball's height) to put it at kBallScreenY.
Vec3 CameraLookAhead() {
    float h = kCameraOffset.y, d = -kCameraOffset.z;
    float below =
        std::atan((kBallScreenY - 640.f) / 640.f * std::tan(kCameraFov * 0.5f * kDeg2Rad));
    float pitch = std::atan2(h, d) - below;
    return {0, 0, h / std::tan(pitch) - d};
}

// The ball's feel: ~10 m/s from a full drag; the controller's rolling resistance slows it
// (BallRoll), so the body itself has no drag.
constexpr float kBallMass = 1.f;
constexpr float kBallDrag = 0.f;
constexpr float kBallAngularDrag = 0.f;
}  // namespace

void BuildWorld(Scene& scene) {
    // The ball: controller, body and contact handler; the placeholder model is swapped for
    // the selected skin when the ball first becomes active.
    auto& ball = scene.CreateGameObject("Ball");
    ball.SetTag("Player");
    ball.transform().SetPosition(kBallStart);
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.mass = kBallMass;
    rb.drag = kBallDrag;
    rb.angularDrag = kBallAngularDrag;
    rb.continuous = true;
    ball.AddComponent<PlayerController>();
    ball.AddComponent<PlayerColiderManager>();
    auto& placeholder = scene.CreateGameObject("Placeholder", &ball.transform());
    static const MeshPtr kPlaceholderMesh =
        std::make_shared<const MeshData>(Primitives::Icosphere(0.5f, 1, Color::Hex(0xDDDDDD)));
    placeholder.AddComponent<MeshRenderer>().mesh = kPlaceholderMesh;

    auto& camera = scene.CreateGameObject("Main Camera");
    camera.transform().SetPosition(kBallStart + kCameraOffset);
    camera.transform().LookAt(kBallStart + CameraLookAhead());
    camera.AddComponent<Camera>().fieldOfView = kCameraFov;
    auto& follow = camera.AddComponent<FollowCamera>();
    follow.offset = kCameraOffset;
    follow.lookOffset = CameraLookAhead();
    follow.keepHeading = true;
    follow.smoothTime = 0.2f;
    follow.LookAt = &ball.transform();
    auto& cm = scene.CreateGameObject("CameraManager").AddComponent<CameraManager>();
    cm._V_Camera = &follow;

    // Warm sun from above-front-left, about 50 degrees up.
    auto& sun = scene.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50.f, 30.f, 0.f});
    sun.AddComponent<Light>();

    // A catch-all far below the track: whatever falls off the world ends in "water".
    auto& abyss = scene.CreateGameObject("Abyss");
    abyss.SetTag("Water");
    abyss.transform().SetPosition({0, -6.f, 60.f});
    abyss.AddComponent<BoxCollider>().size = {400.f, 2.f, 400.f};
}

}  // namespace wm
