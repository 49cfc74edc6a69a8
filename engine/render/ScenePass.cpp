// The scene pass: visible meshes collected and sorted, drawn with their shader variants, then
// the sky, the particles and the blended meshes.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/Shaders.h"

namespace wm {

// Draws one frame's 3D scene from its mesh and particle lists. RenderScene drives the rest: it
// checks the camera, has CollectDraws fill the opaque, transparent and casters lists, brings the
// shadow map up to date, then draws opaque meshes, sky, particles and blended meshes in that
// order. The draw items point into the frame's own mesh list, so the frame must stay unchanged
// until the last DrawMeshes. Each pass raises passCounter before UseVariant, which is how a shader
// variant knows that its frame-wide uniforms are stale.
void Renderer::Impl::CollectDraws(const std::vector<MeshDraw>& draws, const CameraMatrices& cam,
                                  bool withCasters) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    for (const MeshDraw& d : draws) {
        GpuMesh* g = MeshFor(d.mesh);
        // A mesh without a GPU copy is skipped here, so it counts neither as drawn nor as culled.
        if (!g) continue;
        DrawItem it;
        it.draw = &d;
        it.gpu = g;
        const Mat4& m = d.transform;
        Vec3 mid = (g->boundsMin + g->boundsMax) * 0.5f;
        Vec3 half = (g->boundsMax - g->boundsMin) * 0.5f;
        it.center = m.MultiplyPoint(mid);
        float sx = Vec3{m.m[0], m.m[1], m.m[2]}.magnitude();
        float sy = Vec3{m.m[4], m.m[5], m.m[6]}.magnitude();
        float sz = Vec3{m.m[8], m.m[9], m.m[10]}.magnitude();
        // The sphere is the box's half diagonal grown by the largest axis scale, so uneven scaling
        // cannot push a corner outside it. Half extents (1, 2, 2) have length 3; with scale (1, 1,
        // 2) the radius is 6.
        it.radius = half.magnitude() * std::max({sx, sy, sz});
        // The determinant's sign tells whether the transform mirrors: scale (-1, 1, 1) gives -1,
        // while (-1, -1, 1) gives +1, which is only a half turn.
        float det = m.m[0] * (m.m[5] * m.m[10] - m.m[9] * m.m[6]) -
                    m.m[4] * (m.m[1] * m.m[10] - m.m[9] * m.m[2]) +
                    m.m[8] * (m.m[1] * m.m[6] - m.m[5] * m.m[2]);
        it.mirrored = det < 0;
        // Measured to the centre and along the view direction, not as a straight distance: a
        // centre 3 to the side and 5 ahead gets depth 5.
        it.depth = Dot(it.center - cam.position, cam.forward);
        // Casters are taken before the view test, since a mesh outside the view can still throw
        // its shadow into it. Non-finite spheres are kept out of the list.
        if (withCasters && d.material.castsShadow && std::isfinite(it.radius) &&
            std::isfinite(it.center.x) && std::isfinite(it.center.y) && std::isfinite(it.center.z))
            casters.push_back(it);
        if (!cam.SphereVisible(it.center, it.radius)) {
            ++stats.meshesCulled;
            continue;
        }
        (d.material.color.a < 0.999f ? transparent : opaque).push_back(it);
    }
    // Front to back saves fill on software rasterisers; blended ones go back to front.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

void Renderer::Impl::DrawSky(const RenderFrame& frame, const CameraMatrices& cam) {
    Mat4 rot = cam.view;
    // Without the translation the sky depends on the camera's rotation alone, so it stays
    // infinitely far away however the camera moves.
    rot.at(0, 3) = rot.at(1, 3) = rot.at(2, 3) = 0;
    Mat4 inv = (cam.proj * rot).inverse();
    glEnable(GL_DEPTH_TEST);
    // With GL_LESS, a sky lying exactly on the far plane would fail against depth cleared to that
    // same value.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    skyProgram.Use();
    skyProgram.Set("uInvViewProj", inv);
    skyProgram.SetRgb("uSkyTop", frame.sky.top);
    skyProgram.SetRgb("uSkyHorizon", frame.sky.horizon);
    // The core profile refuses to draw without a bound vertex array, even for a triangle that
    // reads no vertex buffer.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Turned back on because the mask also governs depth clears, not just draws.
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
}

void Renderer::Impl::UseVariant(MeshVariant& v, const CameraMatrices& cam, const LightingState& ls,
                                const RenderFrame& frame) {
    // Bound before the early return: the caller's per-draw uniforms go to whichever program is
    // current.
    v.program.Use();
    // Uniform values stay in the program object, so one upload per pass is enough. A caller that
    // passes a different camera or lighting must raise passCounter first, or the old values
    // remain.
    if (v.pass == passCounter) return;
    v.pass = passCounter;
    const MeshLocations& l = v.locs;
    glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, cam.viewProj.m);
    glUniformMatrix4fv(l.shadowMatrix, 1, GL_FALSE, ls.shadowMatrix.m);
    glUniform1f(l.shadowNormalOffset, ls.shadows ? ls.shadowNormalOffset : 0.f);
    glUniform3f(l.lightDir, ls.toLight.x, ls.toLight.y, ls.toLight.z);
    glUniform3f(l.lightColor, ls.lightColor.r, ls.lightColor.g, ls.lightColor.b);
    glUniform3f(l.ambientSky, ls.ambientSky.r, ls.ambientSky.g, ls.ambientSky.b);
    glUniform3f(l.ambientGround, ls.ambientGround.r, ls.ambientGround.g, ls.ambientGround.b);
    glUniform3f(l.skyTop, frame.sky.top.r, frame.sky.top.g, frame.sky.top.b);
    glUniform3f(l.skyHorizon, frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b);
    glUniform3f(l.cameraPos, cam.position.x, cam.position.y, cam.position.z);
    // Keeps the end beyond the start so the fade has a width: start 20 and end 20 become 20 and
    // 20.01.
    float fogEnd = std::max(frame.fog.end, frame.fog.start + 0.01f);
    glUniform4f(l.fog, frame.fog.start, fogEnd, Clamp01(frame.fog.maxAmount), 0.f);
    glUniform3f(l.fogColor, frame.fog.color.r, frame.fog.color.g, frame.fog.color.b);
    // Wrapped each hour to keep float precision for animation: 3725 seconds becomes 125.
    glUniform1f(l.time, std::isfinite(frame.time) ? std::fmod(frame.time, 3600.f) : 0.f);
    // Strength 0 turns shadows off for a variant whatever the shadow map on unit 1 holds.
    glUniform4f(l.shadowParams, ls.shadowTexel, ls.shadowTexel,
                ls.shadows ? ls.shadowStrength : 0.f, ls.shadowBias);
    // These unit numbers must match the texture units that DrawMeshes binds to.
    glUniform1i(l.texture, 0);
    glUniform1i(l.shadowMap, 1);
}

// The caller must have bound the mesh's vertex array, as the index offsets refer to its index
// buffer.
void Renderer::Impl::DrawVisible(const DrawItem& it, const CameraMatrices& cam) {
    const GpuMesh& g = *it.gpu;
    ++stats.meshesDrawn;
    ++stats.drawCalls;
    if (g.clusters.empty()) {
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.triangles += g.indexCount / 3;
        return;
    }
    const Mat4& m = it.draw->transform;
    float scale = std::max({Vec3{m.m[0], m.m[1], m.m[2]}.magnitude(),
                            Vec3{m.m[4], m.m[5], m.m[6]}.magnitude(),
                            Vec3{m.m[8], m.m[9], m.m[10]}.magnitude()});
    // The water's swell lifts its corners in the vertex shader (a few centimetres).
    const float pad = it.draw->material.water ? 0.25f : 0.f;
    clusterCounts.clear();
    clusterOffsets.clear();
    // No cluster starts at -1, so the first visible one opens a new run.
    GLsizei end = -1;  // where the last run taken ends, to join neighbours into one
    for (const MeshCluster& c : g.clusters) {
        if (!cam.SphereVisible(m.MultiplyPoint(c.center), c.radius * scale + pad)) continue;
        // Joins clusters that are adjacent in the index buffer. Visible clusters (first 0, count
        // 300), (300, 300) and (900, 300) become two runs: 600 indices at byte 0 and 300 at byte
        // 3600.
        if (c.first == end) {
            clusterCounts.back() += c.count;
        } else {
            clusterCounts.push_back(c.count);
            clusterOffsets.push_back(GlOffset(static_cast<uintptr_t>(c.first) * sizeof(uint32_t)));
        }
        end = c.first + c.count;
        stats.triangles += c.count / 3;
    }
    if (clusterCounts.empty()) return;
#ifdef __EMSCRIPTEN__  // WebGL 2 has no multi-draw
    for (size_t i = 0; i < clusterCounts.size(); ++i)
        glDrawElements(GL_TRIANGLES, clusterCounts[i], GL_UNSIGNED_INT, clusterOffsets[i]);
#else
    glMultiDrawElements(GL_TRIANGLES, clusterCounts.data(), GL_UNSIGNED_INT, clusterOffsets.data(),
                        static_cast<GLsizei>(clusterCounts.size()));
#endif
}

void Renderer::Impl::DrawMeshes(std::vector<DrawItem>& items, const CameraMatrices& cam,
                                const LightingState& ls, const RenderFrame& frame, bool blend) {
    if (items.empty()) return;
    ++passCounter;
    // Keys are set for the whole list first, because the sort below compares them.
    for (DrawItem& it : items) it.key = VariantKey(it.draw->material, ls, frame);
    // Opaque: one program at a time, front to back within it. Blended: strictly back to front.
    if (!blend)
        std::stable_sort(items.begin(), items.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    // Unit 0 is made active last, so the per-material texture binds in the loop leave the shadow
    // map on unit 1 alone.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Blended meshes are tested against depth but do not write it, so one cannot hide another
    // drawn after it.
    glDepthMask(blend ? GL_FALSE : GL_TRUE);
    if (blend) {
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that it accumulates as coverage: 0.5 drawn over 1 gives
        // 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    MeshVariant* current = nullptr;
    int currentKey = -1;
    for (const DrawItem& it : items) {
        // When a variant is unavailable, current stays null and the following items with that key
        // are skipped without asking again.
        if (it.key != currentKey) {
            currentKey = it.key;
            current = Variant(it.key, false);
            if (current) UseVariant(*current, cam, ls, frame);
        }
        if (!current) continue;
        const MeshLocations& l = current->locs;
        const Material& mat = it.draw->material;
        const Mat4& m = it.draw->transform;
        // The inverse transpose keeps normals perpendicular under uneven scale: a mesh stretched
        // by 2 along x has its normals' x halved.
        Mat4 inv = m.inverse();
        // Inverse transpose of the upper 3 x 3, column-major.
        float nm[9] = {inv.at(0, 0), inv.at(0, 1), inv.at(0, 2), inv.at(1, 0), inv.at(1, 1),
                       inv.at(1, 2), inv.at(2, 0), inv.at(2, 1), inv.at(2, 2)};
        glUniformMatrix4fv(l.model, 1, GL_FALSE, m.m);
        glUniformMatrix3fv(l.normalMatrix, 1, GL_FALSE, nm);
        glUniform4f(l.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        glUniform3f(l.emission, mat.emission.r, mat.emission.g, mat.emission.b);
        glUniform1i(l.pattern, static_cast<int>(mat.pattern));
        glUniform4f(l.patternColor, mat.patternColor.r, mat.patternColor.g, mat.patternColor.b,
                    mat.patternColor.a);
        glUniform4f(l.uvTransform, mat.uvScale.x, mat.uvScale.y, mat.uvOffset.x, mat.uvOffset.y);
        if (mat.texture) glBindTexture(GL_TEXTURE_2D, TextureFor(mat.texture));
        if (mat.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Meshes wind clockwise seen from the front; a mirroring transform flips that.
        glFrontFace(it.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(it.gpu->vao);
        DrawVisible(it, cam);
    }
    // Puts back the winding, blending and depth writes that later passes may rely on; face culling
    // is left as the last item set it.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawParticles(const RenderFrame& frame, const CameraMatrices& cam,
                                   const LightingState& ls) {
    if (frame.particles.empty()) return;
    instanceData.clear();
    for (const Particle& p : frame.particles) {
        // Written as a negated test so that a NaN size is rejected along with zero and negative
        // ones.
        if (!(p.size > 0) || !std::isfinite(p.position.x) || !std::isfinite(p.position.y) ||
            !std::isfinite(p.position.z))
            continue;
        if (!cam.SphereVisible(p.position, p.size)) continue;
        Quat q = p.rotation.normalized();
        // Thirteen floats per instance: position, size, rotation, colour and the flat flag. The
        // division below and the instance attributes must agree with this layout.
        instanceData.insert(instanceData.end(),
                            {p.position.x, p.position.y, p.position.z, p.size, q.x, q.y, q.z, q.w,
                             p.color.r, p.color.g, p.color.b, p.color.a, p.flat ? 1.f : 0.f});
    }
    size_t count = instanceData.size() / 13;
    if (count == 0) return;
    stats.particles = static_cast<int>(count);
    // A copy with shadows off makes UseVariant upload zero shadow strength and normal offset,
    // leaving the caller's lighting intact for the blended meshes.
    LightingState pl = ls;
    pl.shadows = false;
    MeshVariant* v = Variant(ls.fog && frame.fog.enabled ? shaders::kFog : 0, true);
    if (!v) return;
    ++passCounter;
    UseVariant(*v, cam, pl, frame);
    const MeshLocations& l = v->locs;
    glUniform4f(l.color, 1, 1, 1, 1);
    glUniform3f(l.emission, 0.08f, 0.08f, 0.08f);
    glUniform1i(l.pattern, 0);
    glUniform4f(l.uvTransform, 1, 1, 0, 0);
    glEnable(GL_DEPTH_TEST);
    // Particles write depth with blending off, so they need no sorting, and blended meshes drawn
    // afterwards are hidden behind them correctly.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glBindVertexArray(cubeVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = instanceData.size() * sizeof(float);
    if (bytes > instanceCapacity) {
        // At least doubles, so a slowly growing count does not reallocate each frame: 5200 bytes
        // with 6000 needed becomes 10400. The old contents are lost, which is harmless as the
        // upload below rewrites what is drawn.
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
    glDrawElementsInstanced(GL_TRIANGLES, cubeIndexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += static_cast<long long>(cubeIndexCount / 3) * static_cast<long long>(count);
}

void Renderer::Impl::RenderScene(const RenderFrame& frame) {
    const Viewport& v = viewport;
    // A lambda because it runs twice: drawing the shadow map redirects output to another
    // framebuffer.
    auto bindTarget = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        glViewport(targetX, targetY, targetW, targetH);
        glEnable(GL_SCISSOR_TEST);
        glScissor(targetX, targetY, targetW, targetH);
    };
    bindTarget();

    // A copy, so a bad camera can be replaced while the caller's frame stays read-only.
    RenderCamera camera = frame.camera;
    const Vec3& p = camera.position;
    const Quat& q = camera.rotation;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.x) ||
        !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        if (!badCameraLogged)
            Debug::LogError(
                "Renderer: camera position or rotation is not a number; using the default view");
        badCameraLogged = true;
        camera = RenderCamera{};
    }
    // The aspect comes from the canvas rather than the target, so rounding in a scaled target does
    // not alter the projection.
    CameraMatrices cam = MakeCamera(camera, v.canvasW / static_cast<float>(v.canvasH));
    CollectDraws(frame.meshes, cam, true);

    LightingState ls;
    Vec3 dir = frame.light.direction.normalized();
    // A unit vector has squared length 1, so anything under 0.5 means the direction could not be
    // normalised, as with a zero vector.
    if (dir.sqrMagnitude() < 0.5f) dir = DirectionalLight{}.direction;
    // Lighting wants the direction towards the light: one shining along (0, -1, 0) becomes (0, 1,
    // 0).
    ls.toLight = -dir;
    // A negative intensity counts as no light rather than subtracting from the scene.
    float li = std::max(frame.light.intensity, 0.f);
    ls.lightColor = {frame.light.color.r * li, frame.light.color.g * li, frame.light.color.b * li};
    float ai = std::max(frame.ambient.intensity, 0.f);
    ls.ambientSky = {frame.ambient.sky.r * ai, frame.ambient.sky.g * ai, frame.ambient.sky.b * ai};
    ls.ambientGround = {frame.ambient.ground.r * ai, frame.ambient.ground.g * ai,
                        frame.ambient.ground.b * ai};
    ls.fog = frame.fog.enabled;
    if (FitShadow(frame, cam, ls)) {
        UpdateShadowMap(ls);
        bindTarget();
    }

    // Sky after the opaque meshes, on the far plane: shaded only where no mesh is.
    DrawMeshes(opaque, cam, ls, frame, false);
    DrawSky(frame, cam);
    DrawParticles(frame, cam, ls);
    DrawMeshes(transparent, cam, ls, frame, true);
}

}  // namespace wm
