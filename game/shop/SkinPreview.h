// Skins as 3D pictures inside the interface: the showcase's turning skin, the gift on the
// gift screen and the thumbnails of the shop's cells. A SkinPreview copies the meshes of a
// skin template once, frames them with its own camera and turns them at a steady rate; it
// sits beside a SceneViewImage on an interface object, and CollectSkinPreviews puts the
// pictures of those on screen into the frame's 3D views.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {

class SceneViewImage;

class SkinPreview : public Behaviour {
  public:
    struct Part {
        MeshPtr mesh;
        Mat4 model;  // in the template's root space
        Material material;
    };

    std::vector<Part> parts;
    Vec3 center;                     // middle of the parts' bounds, root space, metres
    float radius = 0.5f;             // radius of a sphere around the bounds, metres
    float yaw = 180.f;               // degrees about the vertical; 180 faces the camera
    float spinDegreesPerSecond = 0;  // game time; 0 keeps the pose
    float pitch = 14.f;              // camera elevation, degrees
    float fill = 0.9f;               // share of the picture's height the skin takes
    Ref<SceneViewImage> image;       // the picture on this object (found in Awake when unset)

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Copies every enabled mesh renderer under `source` (its inactive branches left out),
    // placed relative to `source` itself, and frames them. Returns the part count.
    size_t CaptureFrom(const GameObject& source);
    // The same, put off until the picture is first on screen (a skin nobody looks at costs
    // neither the copy nor, through beforeCapture, its meshes).
    void CaptureWhenShown(const GameObject& source);
    // Makes the capture CaptureWhenShown put off, if any (the source may be gone by now).
    void CapturePending();
    // The 3D view of this preview for the current pose.
    SceneView MakeView() const;

    // Called with the source of every capture first: lets a skin template whose meshes are
    // made on demand make them now. Main thread.
    static inline std::function<void(const GameObject&)> beforeCapture;

  private:
    ObjectId pending_;  // the source CaptureWhenShown waits to copy
};

// Gives every preview whose picture is on the canvas a view of `frame` (its SceneViewImage's
// view index) and fills it; pictures off screen get no view. Call after the frame's world
// and before its interface commands are built. Main thread.
void CollectSkinPreviews(RenderFrame& frame);

}  // namespace wm
