// Camera matrices and frustum culling.
#include <algorithm>
#include <cmath>

#include "engine/render/RendererImpl.h"

namespace wm {

// A sphere is culled only when it lies wholly behind one plane, so one just past a frustum corner
// may still pass. The planes have unit normals, which makes the sum a distance comparable with r.
// Non-finite input is refused first because every comparison with NaN is false and would otherwise
// report it visible.
bool CameraMatrices::SphereVisible(Vec3 c, float r) const {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r))
        return false;
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    return true;
}

CameraMatrices MakeCamera(const RenderCamera& cam, float aspect) {
    CameraMatrices m;
    Quat q = cam.rotation.normalized();
    m.position = cam.position;
    m.forward = q * Vec3::forward();
    m.right = q * Vec3::right();
    m.up = q * Vec3::up();
    // NaN fails the first test, so a bad aspect falls back to 9:16 rather than reaching the
    // division in the projection.
    m.aspect = aspect > 0 && std::isfinite(aspect) ? aspect : 9.f / 16.f;
    float fov = std::clamp(std::isfinite(cam.fieldOfView) ? cam.fieldOfView : 55.f, 1.f, 170.f);
    m.nearClip = std::isfinite(cam.nearClip) ? std::max(cam.nearClip, 0.01f) : 0.3f;
    // Far stays at least 0.1 beyond near, which keeps n - fa below from becoming zero.
    m.farClip = std::isfinite(cam.farClip) ? std::max(cam.farClip, m.nearClip + 0.1f) : 250.f;
    m.tanHalfFov = std::tan(fov * 0.5f * kDeg2Rad);

    // World (left-handed, +z forward) to GL eye space (right-handed, looking down -z):
    // the basis rows, with the forward row negated. This is the one z flip.
    Vec3 p = cam.position, r = m.right, u = m.up, f = m.forward;
    Mat4& v = m.view;
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -Dot(r, p);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -Dot(u, p);
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = Dot(f, p);
    v.at(3, 0) = 0, v.at(3, 1) = 0, v.at(3, 2) = 0, v.at(3, 3) = 1;

    float n = m.nearClip, fa = m.farClip, t = 1.f / m.tanHalfFov;
    Mat4& pr = m.proj;
    pr = Mat4{};
    pr.at(0, 0) = t / m.aspect;
    pr.at(1, 1) = t;
    // Maps eye depth to GL's -1..1: with near 0.3 and far 250, a point at z = -0.3 gets clip z
    // -0.3 and w 0.3, hence -1.
    pr.at(2, 2) = (fa + n) / (n - fa);
    pr.at(2, 3) = 2.f * fa * n / (n - fa);
    pr.at(3, 2) = -1.f;
    pr.at(3, 3) = 0.f;
    m.viewProj = pr * v;

    // Frustum planes from the combined matrix (rows 3 +- 0, 1, 2).
    const Mat4& vp = m.viewProj;
    auto row = [&](int i) { return Vec4{vp.at(i, 0), vp.at(i, 1), vp.at(i, 2), vp.at(i, 3)}; };
    Vec4 r3 = row(3);
    // Clip space keeps -w <= x <= w, so row 3 plus or minus row i is non-negative inside; the
    // order is left, right, bottom, top, near, far.
    for (int i = 0; i < 3; ++i) {
        Vec4 ri = row(i);
        m.planes[i * 2] = {r3.x + ri.x, r3.y + ri.y, r3.z + ri.z, r3.w + ri.w};
        m.planes[i * 2 + 1] = {r3.x - ri.x, r3.y - ri.y, r3.z - ri.z, r3.w - ri.w};
    }
    for (Vec4& pl : m.planes) {
        float len = std::sqrt(pl.x * pl.x + pl.y * pl.y + pl.z * pl.z);
        if (len > 1e-8f) pl = {pl.x / len, pl.y / len, pl.z / len, pl.w / len};
    }
    return m;
}

}  // namespace wm
