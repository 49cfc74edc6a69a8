#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/CanvasSize.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "game/gameplay/FollowCamera.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerColiderManager.h"
#include "game/gameplay/PlayerController.h"
#include "game/models/Palette.h"
#include "game/scene/SceneParts.h"
#include "game/ui/Theme.h"

namespace wm {

namespace {
// Where every level starts the ball: the track's surface is y = 0 and runs along +z.
constexpr Vec3 kBallStart{0, 0.5f, 0};

// The follow camera's framing, worked out for the canvas's shape: behind and above the ball,
// facing down the track, with the ball kBallAboveBottom units above the bottom inset (on the
// ring) and the horizon just under the HUD band, so nothing of the way ahead, the finish
// included, lies behind the banner or the HUD. The same width of track is in view on every
// phone: a taller screen shows more of the way, not a narrower slice of it.
constexpr float kBallAboveBottom = 300.f;
constexpr float kHorizonGap = 16.f;      // below the HUD band
constexpr float kCameraDistance = 8.3f;  // metres from the ball (the ball about 62 units wide)
// Tangent of half the horizontal field of view: 60 degrees vertical on the 9:16 canvas.
const float kHalfWidthTan = std::tan(30.f * kDeg2Rad) * kCanvasWidth / kCanvasMinHeight;

struct Framing {
    float fov = 60.f;  // vertical, degrees
    Vec3 offset, lookOffset;
};

Framing FrameFor(float height, SafeInsets safe) {
    float halfTan = kHalfWidthTan * height / kCanvasWidth;  // vertical
    float mid = height * 0.5f;
    float horizonY = std::min(safe.top + theme::kHudBottom + kHorizonGap, mid * 0.9f);
    float ballY = std::max(height - safe.bottom - kBallAboveBottom, mid * 1.1f);
    // Pitch down: the horizon sits horizonY from the top; the ball lies `down` below it.
    float pitch = std::atan((1.f - horizonY / mid) * halfTan);
    float down = pitch + std::atan((ballY / mid - 1.f) * halfTan);
    Framing f;
    f.fov = 2.f * std::atan(halfTan) * kRad2Deg;
    float up = kCameraDistance * std::sin(down), back = kCameraDistance * std::cos(down);
    f.offset = {0, up, -back};
    // Where the middle of the view meets the ball's plane.
    f.lookOffset = {0, 0, up / std::tan(pitch) - back};
    return f;
}

// Keeps the camera framed for the canvas as it is (a window may change shape); the parade's
// framing, once set, is left alone.
class CameraFraming : public Behaviour {
  public:
    Ref<Camera> camera;
    Ref<FollowCamera> follow;

    void Start() override {
        Apply();
        if (FollowCamera* f = follow.Get()) f->Snap();
    }
    void LateUpdate() override { Apply(); }

  private:
    void Apply() {
        float h = CanvasHeight();
        SafeInsets safe = CanvasSafeArea();
        if (h == height_ && safe == safe_) return;
        height_ = h;
        safe_ = safe;
        Framing fr = FrameFor(h, safe);
        if (Camera* c = camera.Get()) c->fieldOfView = fr.fov;
        FollowCamera* f = follow.Get();
        if (!f) return;
        bool ours = !applied_ || (f->offset == last_.offset && f->lookOffset == last_.lookOffset);
        if (!ours) return;  // someone else frames the view now (the parade)
        f->offset = fr.offset;
        f->lookOffset = fr.lookOffset;
        last_ = fr;
        applied_ = true;
    }
    float height_ = 0;
    SafeInsets safe_{-1, -1};
    Framing last_;
    bool applied_ = false;
};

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
    ball.SetTag(tags::Player);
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
    Framing framing = FrameFor(CanvasHeight(), CanvasSafeArea());
    camera.transform().SetPosition(kBallStart + framing.offset);
    camera.transform().LookAt(kBallStart + framing.lookOffset);
    auto& cam = camera.AddComponent<Camera>();
    cam.fieldOfView = framing.fov;
    // Before the follow camera: a new framing is in place when it moves.
    auto& framer = camera.AddComponent<CameraFraming>();
    auto& follow = camera.AddComponent<FollowCamera>();
    follow.offset = framing.offset;
    follow.lookOffset = framing.lookOffset;
    follow.keepHeading = true;
    follow.smoothTime = 0.2f;
    follow.LookAt = &ball.transform();
    framer.camera = &cam;
    framer.follow = &follow;
    auto& cm = scene.CreateGameObject("CameraManager").AddComponent<CameraManager>();
    cm._V_Camera = &follow;

    // Warm sun from above-front-left, about 50 degrees up.
    auto& sun = scene.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50.f, 30.f, 0.f});
    sun.AddComponent<Light>();

    // A catch-all far below the track: whatever falls off the world ends in "water".
    auto& abyss = scene.CreateGameObject("Abyss");
    abyss.SetTag(tags::Water);
    abyss.transform().SetPosition({0, -6.f, 60.f});
    abyss.AddComponent<BoxCollider>().size = {400.f, 2.f, 400.f};
}

}  // namespace wm
