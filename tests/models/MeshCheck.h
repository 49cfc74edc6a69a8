// Shared checks for procedural meshes: sound data and outward winding.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Mesh.h"

namespace wm::test {

// Indices in range, whole triangles, finite data, unit normals that agree with the winding
// (Cross(b - a, c - a) along the normal: clockwise seen from the front, left-handed).
inline void ExpectSoundMesh(const MeshData& m, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    int bad = 0;
    for (uint32_t i : m.indices) bad += i >= m.vertices.size();
    ASSERT_EQ(bad, 0) << "indices out of range";
    int nonFinite = 0, notUnit = 0, badWinding = 0;
    for (auto& v : m.vertices) {
        float vals[] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                        v.normal.y,   v.normal.z,   v.uv.x,       v.uv.y,
                        v.color.r,    v.color.g,    v.color.b,    v.color.a};
        for (float f : vals) nonFinite += !std::isfinite(f);
        notUnit += std::fabs(v.normal.magnitude() - 1.f) > 1e-3f;
    }
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        Vec3 n = Cross(b.position - a.position, c.position - a.position);
        float len = n.magnitude();  // tiny facets too: Vec3::normalized() gives up below 1e-5
        badWinding += !(len > 0) || Dot(n / len, a.normal) < 0.99f;
    }
    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(notUnit, 0);
    EXPECT_EQ(badWinding, 0) << "normals disagree with the clockwise winding";
}

// Volume enclosed by a closed mesh, positive when every facet faces outwards.
inline float SignedVolume(const MeshData& m) {
    double v = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
             c = m.vertices[m.indices[t + 2]].position;
        v += Dot(a, Cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Area-weighted sum of facet normals: zero for a closed surface.
inline Vec3 NormalSum(const MeshData& m) {
    Vec3 s{};
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
             c = m.vertices[m.indices[t + 2]].position;
        s += Cross(b - a, c - a) * 0.5f;
    }
    return s;
}

}  // namespace wm::test
