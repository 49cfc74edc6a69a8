/*
 * Turns the live scene into the plain frame data the renderer draws, and maps world points to the
 * interface canvas. Collecting starts with the main camera, then walks the survivor scene and the
 * active scene once, reading meshes, particles, sky and light from active objects. Particle bursts
 * restart when enabled and advance in Update, so collecting only copies their current state.
 */
#include "engine/graphics/SceneComponents.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace wm {

Camera* Camera::main() {
    if (!Engine::HasCurrent()) return nullptr;
    // Asked for several times a frame, and finding it walks every object: kept until an
    // object or component is made, enabled, disabled or destroyed (epochs never repeat
    // across engines, so a later engine cannot meet this one's answer).
    static uint64_t epoch = 0;
    static Camera* cached = nullptr;
    Engine& e = Engine::Current();
    // Null is a valid cached answer, so a scene without an enabled camera is not searched again on
    // every call. Epoch 0 means nothing has been cached yet.
    if (epoch != 0 && epoch == e.lifecycleEpoch()) return cached;
    cached = nullptr;
    for (Camera* c : e.FindObjectsOfType<Camera>())
        if (c->enabled()) {
            cached = c;
            break;
        }
    epoch = e.lifecycleEpoch();
    return cached;
}

RenderCamera Camera::ToRenderCamera() const {
    RenderCamera rc;
    rc.position = transform().position();
    rc.rotation = transform().rotation();
    rc.fieldOfView = fieldOfView;
    rc.nearClip = nearClip;
    rc.farClip = farClip;
    return rc;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    // The inverse rotation brings the point into camera space, where z is depth. With a 90 degree
    // field of view t is 1, so on a 1280 tall canvas a point 5 up and 10 ahead has ny 0.5 and
    // lands at y = (1 - 0.75) * 1280 = 320.
    Vec3 v = transform().rotation().inverse() * (world - transform().position());
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    const float height = CanvasHeight();
    float aspect = kCanvasWidth / height;
    // Keeps the divisions finite for a point level with the camera. The returned z is still the
    // true depth, and callers must check its sign, because a point behind the camera comes out
    // mirrored.
    float z = std::fabs(v.z) > 1e-6f ? v.z : 1e-6f;
    float nx = v.x / (z * t * aspect);
    float ny = v.y / (z * t);
    return {(nx * 0.5f + 0.5f) * kCanvasWidth, (1.f - (ny * 0.5f + 0.5f)) * height, v.z};
}

void ParticleEffect::OnEnable() {
    // Each play shifts the seed: with seed 1 the first plays use 1, 2 and 3.
    burst_.Play(transform().position(), settings, seed + static_cast<uint32_t>(plays_));
    ++plays_;
}

void ParticleEffect::Update() { burst_.Advance(Time::deltaTime()); }

void CollectRenderFrame(Engine& engine, RenderFrame& frame) {
    frame.meshes.clear();
    frame.particles.clear();
    // Without a camera the frame keeps the one it came with.
    if (Camera* cam = Camera::main()) frame.camera = cam->ToRenderCamera();
    bool lightSet = false, skySet = false;
    // Survivor objects come first, so their sky and light win over those of the active scene.
    for (Scene* s : {&engine.survivorScene(), &engine.activeScene()}) {
        for (auto& go : s->objects()) {
            if (!go->activeInHierarchy() || go->isBeingDestroyed()) continue;
            for (auto& c : go->components()) {
                if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                    if (mr->enabled() && mr->mesh)
                        frame.meshes.push_back(
                            {mr->mesh, go->transform().localToWorldMatrix(), mr->material});
                } else if (auto* pe = dynamic_cast<ParticleEffect*>(c.get())) {
                    if (pe->enabled()) pe->burst().AppendTo(frame.particles);
                } else if (auto* sky = dynamic_cast<Sky*>(c.get());
                           sky && !skySet && sky->enabled()) {
                    skySet = true;
                    frame.sky = sky->gradient;
                    frame.ambient = sky->ambient;
                    frame.fog.color = sky->gradient.horizon;
                } else if (auto* l = dynamic_cast<Light*>(c.get());
                           l && !lightSet && l->enabled()) {
                    lightSet = true;
                    frame.light.direction = go->transform().forward();
                    frame.light.color = l->color;
                    frame.light.intensity = l->intensity;
                    frame.light.castShadows = l->castShadows;
                }
            }
        }
    }
    // The frame may be reused, so an earlier scene's sky must not linger. Only the fog's colour is
    // reset; its distances belong to the caller.
    if (!skySet) {
        frame.sky = SkyGradient{};
        frame.ambient = AmbientLight{};
        frame.fog.color = Fog{}.color;
    }
}

}  // namespace wm
