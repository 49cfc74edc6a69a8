/*
 * Turns skin templates into 3D views drawn inside the interface. Shown previews enter a shared
 * list in OnEnable and leave it in OnDisable; CollectSkinPreviews walks that list, makes any
 * capture put off until now and appends a view for each picture on the canvas. The captured parts
 * stay with the preview, while the pose and camera are worked out anew for each view.
 */
#include "game/shop/SkinPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace wm {

namespace {
// Previews that are shown, in the order they were shown (main thread).
std::vector<Ref<SkinPreview>>& Live() {
    static std::vector<Ref<SkinPreview>> live;
    return live;
}

Mat4 LocalMatrix(const Transform& t) {
    return Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
}

void Capture(const Transform& t, const Mat4& toRoot, std::vector<SkinPreview::Part>& out) {
    for (auto& c : t.gameObject().components())
        if (auto* mr = dynamic_cast<MeshRenderer*>(c.get()); mr && mr->enabled() && mr->mesh)
            out.push_back({mr->mesh, toRoot, mr->material});
    // Only children are tested for being active, so a template whose own root is inactive can
    // still be captured.
    for (Transform* child : t.children())
        if (child->gameObject().activeSelf()) Capture(*child, toRoot * LocalMatrix(*child), out);
}
}  // namespace

void SkinPreview::Awake() {
    if (!image) image = GetComponent<SceneViewImage>();
}

void SkinPreview::OnEnable() { Live().emplace_back(this); }

void SkinPreview::OnDisable() {
    auto& live = Live();
    std::erase_if(live, [this](const Ref<SkinPreview>& r) { return !r || r.Get() == this; });
}

void SkinPreview::Update() {
    if (spinDegreesPerSecond == 0) return;
    yaw = std::fmod(yaw + spinDegreesPerSecond * Time::deltaTime(), 360.f);
    if (!std::isfinite(yaw)) yaw = 180.f;
}

void SkinPreview::CaptureWhenShown(const GameObject& source) {
    // The old parts go now, so the previous skin is not drawn meanwhile; an id is kept because the
    // source may be destroyed before the capture.
    parts.clear();
    pending_ = source.id();
}

void SkinPreview::CapturePending() {
    if (pending_.IsNull()) return;
    const auto* source = dynamic_cast<const GameObject*>(ObjectTable::Find(pending_));
    pending_ = {};
    if (source) CaptureFrom(*source);
}

size_t SkinPreview::CaptureFrom(const GameObject& source) {
    pending_ = {};
    // Must run before the walk, which passes over renderers that have no mesh yet.
    if (beforeCapture) beforeCapture(source);
    parts.clear();
    Capture(source.transform(), Mat4::Identity(), parts);
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const Part& p : parts)
        for (const Vertex& v : p.mesh->vertices) {
            Vec3 w = p.model.MultiplyPoint(v.position);
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
            any = true;
        }
    if (any) {
        // It turns about the vertical: what must fit is its height and its widest turn.
        Vec3 size = hi - lo;
        center = (lo + hi) * 0.5f;
        // Half the height against half the footprint's diagonal: a size of 3 x 2 x 4 gives max(1,
        // 2.5) = 2.5.
        radius = std::max({0.05f, size.y * 0.5f, std::hypot(size.x, size.z) * 0.5f});
    }
    return parts.size();
}

SceneView SkinPreview::MakeView() const {
    SceneView view;
    RenderCamera& cam = view.camera;
    cam.fieldOfView = 30.f;
    float half = cam.fieldOfView * 0.5f * kDeg2Rad;
    // Sine fits a sphere into the view cone: radius 0.5 and fill 0.9 give 0.5 / (0.259 * 0.9),
    // about 2.15.
    float distance = radius / std::max(0.05f, std::sin(half) * std::max(0.1f, fill));
    Quat look = Quat::Euler(pitch, 0, 0);
    cam.rotation = look;
    cam.position = look * Vec3{0, 0, -distance};
    cam.nearClip = std::max(0.01f, distance - radius * 2.f);
    cam.farClip = distance + radius * 2.f;
    view.light.intensity = 0.9f;
    view.ambient.intensity = 0.5f;

    // Applied right to left: the centre moves to the origin, where the camera looks, and then the
    // skin turns, so it spins in place.
    Mat4 place = Mat4::TRS({}, Quat::Euler(0, yaw, 0), Vec3::one()) * Mat4::Translate(-center);
    view.meshes.reserve(parts.size());
    for (const Part& p : parts) view.meshes.push_back({p.mesh, place * p.model, p.material});
    return view;
}

void CollectSkinPreviews(RenderFrame& frame) {
    frame.views.clear();
    auto& live = Live();
    // Dead handles must go first, as the loop below dereferences each entry unchecked.
    std::erase_if(live, [](const Ref<SkinPreview>& r) { return !r; });
    if (live.empty()) return;
    // Where the pictures are decides which get a view: bring the layout up to date first.
    Canvas::ForceUpdateCanvases();
    for (auto& ref : live) {
        SkinPreview& p = *ref.Get();
        SceneViewImage* img = p.image.Get();
        if (!img) continue;
        // Reset before the checks, so a picture that gets no view does not keep an index from an
        // earlier frame.
        img->view = -1;
        if (!p.isActiveAndEnabled() || !img->isActiveAndEnabled()) continue;
        RectTransform* rt = img->rectTransform();
        if (!rt) continue;
        Vec2 c[4];
        rt->GetWorldCorners(c);
        float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
        float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
        float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        // Partly visible pictures count; those under one unit wide or high do not, so they cause
        // no capture.
        bool onCanvas = x1 > 0 && x0 < kUiCanvasWidth && y1 > 0 && y0 < CanvasHeight() &&
                        x1 - x0 >= 1.f && y1 - y0 >= 1.f;
        if (!onCanvas) continue;
        p.CapturePending();
        if (p.parts.empty()) continue;
        img->view = static_cast<int>(frame.views.size());
        frame.views.push_back(p.MakeView());
    }
}

}  // namespace wm
