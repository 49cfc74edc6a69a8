// The shadow pass: the light box fitted to the view, and the shadow map brought up to date
// (still casters kept in a map of their own, moving ones drawn over a copy of it).
#include <algorithm>
#include <cmath>

#include "engine/render/RendererImpl.h"

namespace wm {

bool Renderer::Impl::FitShadow(const RenderFrame& frame, const CameraMatrices& cam,
                               LightingState& ls) {
    if (!shadowFbo || !frame.light.castShadows || casters.empty()) return false;
    Vec3 f = frame.light.direction.normalized();
    if (f.sqrMagnitude() < 0.5f) return false;
    Vec3 upRef = std::fabs(f.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Vec3 r = Cross(upRef, f).normalized();
    Vec3 u = Cross(f, r);
    auto toLight = [&](Vec3 p) { return Vec3{Dot(r, p), Dot(u, p), Dot(f, p)}; };

    // Light-space box around the part of the view that gets shadows...
    float farD = std::min(cam.farClip, std::max(settings.shadowDistance, 5.f));
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (float d : {cam.nearClip, farD}) {
        float hy = d * cam.tanHalfFov, hx = hy * cam.aspect;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                Vec3 w =
                    cam.position + cam.forward * d + cam.right * (hx * sx) + cam.up * (hy * sy);
                Vec3 l = toLight(w);
                lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
                hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
            }
    }
    // ...cut down to where shadow casters and visible receivers actually are.
    Vec3 slo{1e30f, 1e30f, 1e30f}, shi{-1e30f, -1e30f, -1e30f};
    auto grow = [&](const DrawItem& it) {
        Vec3 l = toLight(it.center);
        float rr = it.radius;
        slo = {std::min(slo.x, l.x - rr), std::min(slo.y, l.y - rr), std::min(slo.z, l.z - rr)};
        shi = {std::max(shi.x, l.x + rr), std::max(shi.y, l.y + rr), std::max(shi.z, l.z + rr)};
    };
    for (auto& it : casters) grow(it);
    for (auto& it : opaque)
        if (it.draw->material.receivesShadow) grow(it);
    float x0 = std::max(lo.x, slo.x), x1 = std::min(hi.x, shi.x);
    float y0 = std::max(lo.y, slo.y), y1 = std::min(hi.y, shi.y);
    if (!(x1 > x0 && y1 > y0)) return false;
    // A box on a coarse grid (origins on 2 m, extents in 4 m steps) stays the same while the
    // camera drifts: the shadow edges cannot crawl, and the static casters' map stays valid
    // until the box steps.
    constexpr float kGrid = 2.f, kStep = 4.f;
    float z0 = std::floor((slo.z - 1.f) / kGrid) * kGrid;
    float z1 = std::ceil((shi.z + 1.f) / kGrid) * kGrid;
    float size = static_cast<float>(shadowSize);
    float fx0 = std::floor(x0 / kGrid) * kGrid, fy0 = std::floor(y0 / kGrid) * kGrid;
    float w = std::ceil((x1 - fx0 + 0.5f) / kStep) * kStep;
    float h = std::ceil((y1 - fy0 + 0.5f) / kStep) * kStep;
    // The last box is kept while it still holds what is needed and is at most a step larger
    // than a fresh fit: a rolling camera would otherwise step it (and redraw the still
    // casters) back and forth at every grid line it crosses.
    ShadowBox& b = shadowBox;
    bool keep = b.valid && b.light == f && x0 >= b.x0 && x1 <= b.x0 + b.w && y0 >= b.y0 &&
                y1 <= b.y0 + b.h && z0 >= b.z0 && z1 <= b.z1 && b.w <= w + kStep &&
                b.h <= h + kStep && b.z1 - b.z0 <= z1 - z0 + 2.f * kGrid;
    if (!keep) b = {true, f, fx0, fy0, w, h, z0, z1};
    x0 = b.x0, y0 = b.y0, w = b.w, h = b.h, z0 = b.z0, z1 = b.z1;
    float tx = w / size, ty = h / size;
    Mat4 m;
    m.at(0, 0) = r.x * 2.f / w, m.at(0, 1) = r.y * 2.f / w, m.at(0, 2) = r.z * 2.f / w;
    m.at(0, 3) = -x0 * 2.f / w - 1.f;
    m.at(1, 0) = u.x * 2.f / h, m.at(1, 1) = u.y * 2.f / h, m.at(1, 2) = u.z * 2.f / h;
    m.at(1, 3) = -y0 * 2.f / h - 1.f;
    float dz = std::max(z1 - z0, 0.1f);
    m.at(2, 0) = f.x * 2.f / dz, m.at(2, 1) = f.y * 2.f / dz, m.at(2, 2) = f.z * 2.f / dz;
    m.at(2, 3) = -z0 * 2.f / dz - 1.f;
    m.at(3, 0) = 0, m.at(3, 1) = 0, m.at(3, 2) = 0, m.at(3, 3) = 1;

    ls.shadows = true;
    ls.shadowMatrix = m;
    ls.shadowTexel = 1.f / size;
    ls.shadowClipScale = 2.f / std::min(w, h);  // the rows for r and u are unit vectors over w, h
    ls.shadowNormalOffset = std::max(tx, ty) * 1.2f;
    ls.shadowBias = 0.004f / dz + 0.25f / size;
    ls.shadowStrength = std::clamp(frame.light.shadowStrength, 0.f, 1.f);
    return true;
}

Renderer::Impl::TexelRect Renderer::Impl::CasterRect(const LightingState& ls,
                                                     const DrawItem& it) const {
    Vec3 c = ls.shadowMatrix.MultiplyPoint(it.center);
    float rr = it.radius * ls.shadowClipScale;
    auto size = static_cast<float>(shadowSize);
    // Clip units to texels, two texels of margin for the slope bias and filtering.
    auto lo = [&](float v) {
        return static_cast<int>(std::clamp(std::floor((v + 1.f) * 0.5f * size) - 2.f, 0.f, size));
    };
    auto hi = [&](float v) {
        return static_cast<int>(std::clamp(std::ceil((v + 1.f) * 0.5f * size) + 2.f, 0.f, size));
    };
    TexelRect r;
    r.x = lo(c.x - rr), r.y = lo(c.y - rr);
    r.w = std::max(0, hi(c.x + rr) - r.x), r.h = std::max(0, hi(c.y + rr) - r.y);
    return r;
}

void Renderer::Impl::UpdateShadowMap(const LightingState& ls) {
    constexpr uint32_t kStillFrames = 8;
    uint64_t key = HashBytes(kHashSeed, ls.shadowMatrix.m, sizeof ls.shadowMatrix.m);
    staticCasters.clear();
    movingCasters.clear();
    std::swap(casterStreaks, lastCasterStreaks);
    casterStreaks.clear();
    // Order-free sums: the same casters give the same key whatever order they come in.
    uint64_t staticSum = 0, movingSum = 0;
    for (const DrawItem& it : casters) {
        const GpuMesh* g = it.gpu;
        const auto addr = reinterpret_cast<uintptr_t>(g);
        uint64_t h = HashBytes(kHashSeed, &addr, sizeof addr);
        h = HashBytes(h, &g->shadowVao, sizeof g->shadowVao);
        h = HashBytes(h, it.draw->transform.m, sizeof it.draw->transform.m);
        auto last = lastCasterStreaks.find(h);
        uint32_t streak = last == lastCasterStreaks.end() ? 1 : last->second + 1;
        uint32_t& slot = casterStreaks[h];
        slot = std::max(slot, streak);
        if (slot >= kStillFrames) {
            staticCasters.push_back(it);
            staticSum += h * 0x9E3779B97F4A7C15ull + 1;
        } else {
            movingCasters.push_back(it);
            movingSum += h * 0x9E3779B97F4A7C15ull + 1;
        }
    }
    uint64_t staticKey = HashBytes(key, &staticSum, sizeof staticSum);
    uint64_t fullKey = HashBytes(staticKey, &movingSum, sizeof movingSum);
    if (shadowValid && fullKey == shadowKey) {
        stats.shadowMapReused = true;
        return;
    }
    shadowKey = fullKey;
    shadowValid = true;
    if (!copyImage) {
        RenderCasters(ls, casters, shadowFbo);
        return;
    }
    bool staticRedrawn = !staticShadowValid || staticKey != staticShadowKey;
    if (staticRedrawn) {
        RenderCasters(ls, staticCasters, staticShadowFbo);
        staticShadowKey = staticKey;
        staticShadowValid = true;
    } else {
        stats.shadowMapReused = true;  // the static part
    }
    moverRects.clear();
    for (const DrawItem& it : movingCasters) {
        TexelRect r = CasterRect(ls, it);
        if (r.w > 0 && r.h > 0) moverRects.push_back(r);
    }
#ifndef __EMSCRIPTEN__
    auto copy = [&](const TexelRect& r) {
        glCopyImageSubData(staticShadowTex, GL_TEXTURE_2D, 0, r.x, r.y, 0, shadowTex, GL_TEXTURE_2D,
                           0, r.x, r.y, 0, r.w, r.h, 1);
    };
    // A redrawn static map replaces the whole map; otherwise only where movers were drawn last
    // frame and are drawn now.
    if (staticRedrawn) {
        copy({0, 0, shadowSize, shadowSize});
    } else {
        for (const TexelRect& r : lastMoverRects) copy(r);
        for (const TexelRect& r : moverRects) copy(r);
    }
#endif
    std::swap(moverRects, lastMoverRects);
    if (!movingCasters.empty()) RenderCasters(ls, movingCasters, shadowFbo, false);
}

void Renderer::Impl::RenderCasters(const LightingState& ls, const std::vector<DrawItem>& list,
                                   GLuint fbo, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces: thin low-poly pieces need their back faces to cast; the slope bias and the
    // receivers' normal offset keep acne away.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.6f, 2.f);
    shadowProgram.Use();
    for (const DrawItem& it : list) {
        Vec3 c = ls.shadowMatrix.MultiplyPoint(it.center);
        // Loose test in clip units: the sphere's radius scaled by the larger axis factor.
        float rr = it.radius * ls.shadowClipScale;
        if (c.x + rr < -1.f || c.x - rr > 1.f || c.y + rr < -1.f || c.y - rr > 1.f) continue;
        Mat4 sm = ls.shadowMatrix * it.draw->transform;
        glUniformMatrix4fv(shadowModelLoc, 1, GL_FALSE, sm.m);
        glBindVertexArray(it.gpu->shadowVao);
        glDrawElements(GL_TRIANGLES, it.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

uint64_t Renderer::Impl::HashBytes(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;  // FNV-1a
    return h;
}

}  // namespace wm
