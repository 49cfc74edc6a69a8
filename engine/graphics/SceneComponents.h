// The scene's visible parts as components (GL-free): mesh renderers, the camera, the sun and
// particle bursts. Game code only sets these; CollectRenderFrame turns the live scene into a
// RenderFrame for the renderer.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/graphics/ParticleBurst.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {

class Engine;

// Draws a shared mesh with this object's own material. Hidden when disabled or inactive.
class MeshRenderer : public Behaviour {
  public:
    MeshPtr mesh;
    Material material;  // an instance of its own: changing it affects only this object
};

// The perspective camera. The first enabled one is the main camera.
class Camera : public Behaviour {
  public:
    float fieldOfView = 55.f;  // vertical, degrees
    float nearClip = 0.3f;     // metres
    float farClip = 250.f;     // metres

    // The first active, enabled camera of the scene (null when there is none). Main thread.
    static Camera* main();
    // Canvas point (720 x CanvasHeight(), top-left origin, y down) of a world point; z is the depth
    // in metres in front of the camera (negative: behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    RenderCamera ToRenderCamera() const;
};

// The sun: shines along its object's forward axis.
class Light : public Behaviour {
  public:
    Color color = Color::Hex(0xFFF3DE);
    float intensity = 0.82f;
    bool castShadows = true;
};

// The sky of the scene: its gradient, the fog fading into its horizon and the ambient light.
// The first enabled one is drawn; a scene without one has the default sky.
class Sky : public Behaviour {
  public:
    SkyGradient gradient;
    AmbientLight ambient;
};

// A burst that plays each time its object is shown (from the object's world position) and
// advances with game time.
class ParticleEffect : public Behaviour {
  public:
    BurstSettings settings;
    uint32_t seed = 1;
    void OnEnable() override;
    void Update() override;
    const ParticleBurst& burst() const { return burst_; }
    int playCount() const { return plays_; }

  private:
    ParticleBurst burst_;
    int plays_ = 0;
};

// Fills the world part of `frame` (camera, light, sky, meshes, particles) from the live scene;
// keeps the frame's fog distances. The interface is filled elsewhere.
void CollectRenderFrame(Engine& engine, RenderFrame& frame);

}  // namespace wm
