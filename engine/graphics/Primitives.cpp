/*
 * Generates triangle meshes for basic solids and merges them into larger models. The shape
 * functions work out corner positions and pass them to Emitter with a rough outward direction, and
 * Emitter settles winding, normal and vertex storage. Sphere, frustum, cylinder, cone and capsule
 * only build a profile and let Lathe revolve it. MeshBuilder does not use Emitter: it transforms
 * finished triangles and takes each normal from their winding, so pieces must arrive correctly
 * wound. Painting relies on triangles not sharing vertices, since a colour is stored per vertex.
 */
#include "engine/graphics/Primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace wm::Primitives {

namespace {

// Triangles smaller than this (squared length of the cross product, m^4) are dropped: their
// normal would not be defined.
constexpr float kMinCross2 = 1e-14f;

int ClampSegments(int n, int lo, int hi) { return std::clamp(n, lo, hi); }

// Appends flat-shaded triangles; each is turned so that its front faces `outward`.
struct Emitter {
    MeshData& mesh;
    Color color;

    // Only the sign of the dot product with `outward` matters, so callers may pass a rough
    // direction of any length. It must not lie in the triangle's plane, or the winding stays as
    // given.
    void Tri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, Vec3 outward) {
        Vec3 n = Cross(b - a, c - a);
        // The cross product is twice the triangle's area, so the limit drops areas below 5e-8
        // square metres. Shapes lean on this to discard collapsed parts, which means a mesh can
        // hold fewer triangles than its segment counts suggest.
        if (n.sqrMagnitude() < kMinCross2) return;
        if (Dot(n, outward) < 0) {
            // Swapping two corners reverses the winding; their UVs must move along or the texture
            // would be mirrored on this triangle.
            std::swap(b, c);
            std::swap(ub, uc);
            n = -n;
        }
        n = n / n.magnitude();
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({a, n, color, ua});
        mesh.vertices.push_back({b, n, color, ub});
        mesh.vertices.push_back({c, n, color, uc});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    }
    void Tri(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) { Tri(a, b, c, {}, {}, {}, outward); }

    // Convex polygon with its corners in order around it.
    void Fan(const std::vector<Vec3>& p, const std::vector<Vec2>& uv, Vec3 outward) {
        // Corners 0..3 give triangles (0, 1, 2) and (0, 2, 3); fewer than three points give none.
        // `uv` must have an entry for each point.
        for (size_t i = 1; i + 1 < p.size(); ++i)
            Tri(p[0], p[i], p[i + 1], uv[0], uv[i], uv[i + 1], outward);
    }
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Vec3 outward) {
        // The corners must run around the quad, because it is split along the diagonal a-c. Each
        // half is oriented on its own, so a quad with one collapsed half still yields the other.
        Tri(a, b, c, ua, ub, uc, outward);
        Tri(a, c, d, ua, uc, ud, outward);
    }
};

// Planar UVs for a facet: project on the two axes across its dominant normal axis.
Vec2 PlanarUV(Vec3 p, Vec3 n, Vec3 size) {
    // Only magnitudes count, so opposite facets use the same projection and ties go to x first,
    // then y. A point at -size/2 maps to 0 and one at +size/2 to 1; an extent of almost zero maps
    // to 0.5 instead of dividing by it.
    Vec3 a{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    auto norm = [](float v, float s) { return s > 1e-6f ? v / s + 0.5f : 0.5f; };
    if (a.x >= a.y && a.x >= a.z) return {norm(p.z, size.z), norm(p.y, size.y)};
    if (a.y >= a.z) return {norm(p.x, size.x), norm(p.z, size.z)};
    return {norm(p.x, size.x), norm(p.y, size.y)};
}

// Sorts coplanar points of a convex polygon around their centroid, seen along `normal`.
std::vector<Vec3> SortAround(std::vector<Vec3> pts, Vec3 normal) {
    // Needs at least one point, as the first one sets the zero angle. `normal` need not be unit
    // length: a longer one stretches v and so changes the angles, but not their order.
    Vec3 c{};
    for (auto& p : pts) c += p;
    c = c / static_cast<float>(pts.size());
    Vec3 u = (pts[0] - c).normalized();
    Vec3 v = Cross(normal, u);
    std::sort(pts.begin(), pts.end(), [&](Vec3 a, Vec3 b) {
        return std::atan2(Dot(a - c, v), Dot(a - c, u)) < std::atan2(Dot(b - c, v), Dot(b - c, u));
    });
    return pts;
}

void EmitPlanarPolygon(Emitter& e, std::vector<Vec3> pts, Vec3 outward, Vec3 size) {
    // Sorting has to come before the UVs are made, since Fan pairs points and UVs by index.
    pts = SortAround(std::move(pts), outward);
    std::vector<Vec2> uv;
    uv.reserve(pts.size());
    for (auto& p : pts) uv.push_back(PlanarUV(p, outward, size));
    e.Fan(pts, uv, outward);
}

}  // namespace

MeshData Box(Vec3 size, Color color) {
    MeshData m;
    m.name = "Box";
    Emitter e{m, color};
    Vec3 h = size * 0.5f;
    // Each face: outward axis n and tangents u, v with Cross(u, v) = n.
    const std::array<std::array<Vec3, 3>, 6> faces{{
        {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}},
        {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}},
        {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
        {Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0}},
    }};
    for (auto& f : faces) {
        // The products are per component, so each unit axis picks up its half extent. For size (2,
        // 4, 6) the +x face gets n = (1, 0, 0), u = (0, 2, 0), v = (0, 0, 3), hence corners (1,
        // ±2, ±3).
        Vec3 n = f[0] * h, u = f[1] * h, v = f[2] * h;
        e.Quad(n - u - v, n + u - v, n + u + v, n - u + v, {0, 0}, {1, 0}, {1, 1}, {0, 1}, f[0]);
    }
    m.ComputeBounds();
    return m;
}

MeshData BevelBox(Vec3 size, float bevel, Color color) {
    Vec3 h = size * 0.5f;
    // Stopping at 95 % of the smallest half extent keeps a strip of every main face. A unit cube
    // with bevel 0.6 is cut back to 0.475.
    float limit = std::min({std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)}) * 0.95f;
    float b = std::clamp(bevel, 0.f, limit);
    // Also taken for zero and negative bevels, which the clamp turns into 0. The result then has
    // Box's UVs, 0..1 on each face, whereas bevelled main faces stop short of that range at their
    // cut edges.
    if (b < 1e-4f) {
        MeshData m = Box(size, color);
        m.name = "BevelBox";
        return m;
    }
    MeshData m;
    m.name = "BevelBox";
    Emitter e{m, color};
    // Corner c (signs), pulled in on the two axes other than `axis`.
    auto P = [&](Vec3 s, int axis) {
        // Every box corner becomes three points, one on each adjoining face. With h = (1, 1, 1), b
        // = 0.2 and signs (1, 1, 1), axis 0 gives (1, 0.8, 0.8) and axis 1 gives (0.8, 1, 0.8).
        Vec3 p{s.x * (h.x - b), s.y * (h.y - b), s.z * (h.z - b)};
        if (axis == 0) p.x = s.x * h.x;
        if (axis == 1) p.y = s.y * h.y;
        if (axis == 2) p.z = s.z * h.z;
        return p;
    };
    auto axisVec = [](int k) {
        return k == 0 ? Vec3{1, 0, 0} : k == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    };
    auto signs = [](int k, float sk, int i, float si, int j, float sj) {
        // k, i and j must be a permutation of 0, 1, 2, otherwise a component stays uninitialized.
        float s[3];
        s[k] = sk;
        s[i] = si;
        s[j] = sj;
        return Vec3{s[0], s[1], s[2]};
    };
    for (int k = 0; k < 3; ++k) {
        int i = (k + 1) % 3, j = (k + 2) % 3;
        for (float sk : {-1.f, 1.f}) {
            // Main face across axis k.
            std::vector<Vec3> face;
            // The loops yield the corners row by row, not around the face; a fan over that order
            // would overlap itself, hence the sort in EmitPlanarPolygon.
            for (float si : {-1.f, 1.f})
                for (float sj : {-1.f, 1.f}) face.push_back(P(signs(k, sk, i, si, j, sj), k));
            EmitPlanarPolygon(e, face, axisVec(k) * sk, size);
        }
        // Edge chamfers running along axis k.
        for (float si : {-1.f, 1.f})
            for (float sj : {-1.f, 1.f}) {
                std::vector<Vec3> quad;
                for (float sk : {-1.f, 1.f}) {
                    // At each end of the edge, one point lies on the face across i and one on the
                    // face across j; the four together form the sloping strip between those faces.
                    quad.push_back(P(signs(k, sk, i, si, j, sj), i));
                    quad.push_back(P(signs(k, sk, i, si, j, sj), j));
                }
                EmitPlanarPolygon(e, quad, (axisVec(i) * si + axisVec(j) * sj).normalized(), size);
            }
    }
    for (float sx : {-1.f, 1.f})
        for (float sy : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f}) {
                Vec3 s{sx, sy, sz};
                // The three points of one corner close the hole left between three chamfers. With
                // 6 faces and 12 chamfers of two triangles each, plus 8 corners, the box has at
                // most 44 triangles.
                EmitPlanarPolygon(e, {P(s, 0), P(s, 1), P(s, 2)}, s, size);
            }
    m.ComputeBounds();
    return m;
}

MeshData Lathe(const std::vector<Vec2>& profile, int segments, Color color) {
    MeshData m;
    m.name = "Lathe";
    Emitter e{m, color};
    int S = ClampSegments(segments, 3, 256);
    size_t K = profile.size();
    // A single point spans no band, and K - 1 divides in the UVs. The mesh returned here is empty
    // and its bounds are not computed.
    if (K < 2) return m;
    auto at = [&](size_t k, int j) {
        // The modulo makes column S reuse the exact position of column 0, so the seam has no
        // crack. The UV lambda leaves j unwrapped, so u runs on to 1 there instead of jumping back
        // to 0.
        float th = 2.f * kPi * static_cast<float>(j % S) / static_cast<float>(S);
        float r = profile[k].x;
        return Vec3{r * std::cos(th), profile[k].y, r * std::sin(th)};
    };
    auto uv = [&](size_t k, int j) {
        return Vec2{static_cast<float>(j) / static_cast<float>(S),
                    static_cast<float>(k) / static_cast<float>(K - 1)};
    };
    for (size_t k = 0; k + 1 < K; ++k) {
        Vec2 t = profile[k + 1] - profile[k];
        for (int j = 0; j < S; ++j) {
            // The direction is taken at the middle of the segment. A bottom cap going outwards has
            // tangent (1, 0) and faces down; a wall going up has tangent (0, 1) and faces away
            // from the axis. A profile listed from top to bottom would therefore come out inside
            // out.
            float th = 2.f * kPi * (static_cast<float>(j) + 0.5f) / static_cast<float>(S);
            // Outward in the (radius, y) half-plane is the profile tangent turned clockwise.
            Vec3 outward = Vec3{std::cos(th), 0, std::sin(th)} * t.y + Vec3{0, -t.x, 0};
            Vec3 a = at(k, j), b = at(k, j + 1), c = at(k + 1, j + 1), d = at(k + 1, j);
            Vec2 ua = uv(k, j), ub = uv(k, j + 1), uc = uv(k + 1, j + 1), ud = uv(k + 1, j);
            // On the axis all columns meet in one point, so one side of the quad has no length and
            // a single triangle is left. A band with both ends on the axis has no surface at all.
            bool lowPole = std::fabs(profile[k].x) < 1e-7f;
            bool highPole = std::fabs(profile[k + 1].x) < 1e-7f;
            if (lowPole && highPole) continue;
            if (lowPole)
                e.Tri(a, c, d, ua, uc, ud, outward);
            else if (highPole)
                e.Tri(a, b, c, ua, ub, uc, outward);
            else
                e.Quad(a, b, c, d, ua, ub, uc, ud, outward);
        }
    }
    m.ComputeBounds();
    return m;
}

MeshData UVSphere(float radius, int segments, int rings, Color color) {
    int R = ClampSegments(rings, 2, 128);
    std::vector<Vec2> profile;
    for (int i = 0; i <= R; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(R);
        // Sine of pi is not exactly zero in floating point, and a large radius could lift the
        // remainder above Lathe's pole threshold, so both ends are set to 0 outright.
        float r = i == 0 || i == R ? 0.f : radius * std::sin(phi);
        // The minus sign starts the profile at the south pole, giving the bottom-to-top order
        // Lathe needs.
        profile.push_back({r, -radius * std::cos(phi)});
    }
    MeshData m = Lathe(profile, segments, color);
    m.name = "UVSphere";
    return m;
}

MeshData Icosphere(float radius, int subdivisions, Color color) {
    int n = std::clamp(subdivisions, 0, 4);
    const float t = (1.f + std::sqrt(5.f)) / 2.f;
    std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                           {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                           {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    // Points stay on the unit sphere until they are emitted: the midpoints are normalized to the
    // same length, and the UVs take the arcsine of y directly.
    for (auto& p : v) p = p.normalized();
    std::vector<std::array<uint32_t, 3>> f = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int s = 0; s < n; ++s) {
        // Neighbouring triangles share an edge, so its midpoint is cached and made once per pass.
        // The first pass adds 30 midpoints to the 12 corners and turns 20 triangles into 80.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto middle = [&](uint32_t a, uint32_t b) {
            // Sorting the two indices gives edge (5, 9) and edge (9, 5) the same key, as the two
            // neighbours may walk it in opposite directions.
            auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            v.push_back(((v[a] + v[b]) * 0.5f).normalized());
            auto id = static_cast<uint32_t>(v.size() - 1);
            mid[key] = id;
            return id;
        };
        std::vector<std::array<uint32_t, 3>> next;
        for (auto& tri : f) {
            uint32_t a = middle(tri[0], tri[1]), b = middle(tri[1], tri[2]),
                     c = middle(tri[2], tri[0]);
            // Three corner triangles and the middle one replace the parent, all in its winding.
            next.push_back({tri[0], a, c});
            next.push_back({tri[1], b, a});
            next.push_back({tri[2], c, b});
            next.push_back({a, b, c});
        }
        f = std::move(next);
    }
    MeshData m;
    m.name = "Icosphere";
    Emitter e{m, color};
    auto uv = [](Vec3 p) {
        return Vec2{0.5f + std::atan2(p.z, p.x) / (2.f * kPi),
                    0.5f + std::asin(std::clamp(p.y, -1.f, 1.f)) / kPi};
    };
    for (auto& tri : f) {
        Vec3 a = v[tri[0]], b = v[tri[1]], c = v[tri[2]];
        // The sphere is centred on the origin, so the sum of the corners points outwards.
        e.Tri(a * radius, b * radius, c * radius, uv(a), uv(b), uv(c), a + b + c);
    }
    m.ComputeBounds();
    return m;
}

MeshData Frustum(float radiusBottom, float radiusTop, float height, int segments, Color color) {
    float h = height * 0.5f;
    std::vector<Vec2> profile;
    // Starting and ending on the axis makes Lathe add the caps. A radius of 0 leaves out its rim
    // point, so that end becomes a tip; with both at 0 the mesh is empty. Lathe spreads v by point
    // index, so with two caps the wall covers only v from 1/3 to 2/3, and on a cone from 1/2 to 1.
    profile.push_back({0, -h});
    if (radiusBottom > 0) profile.push_back({radiusBottom, -h});
    if (radiusTop > 0) profile.push_back({radiusTop, h});
    profile.push_back({0, h});
    MeshData m = Lathe(profile, segments, color);
    m.name = "Frustum";
    return m;
}

MeshData Cylinder(float radius, float height, int segments, Color color) {
    MeshData m = Frustum(radius, radius, height, segments, color);
    m.name = "Cylinder";
    return m;
}

MeshData Cone(float radius, float height, int segments, Color color) {
    MeshData m = Frustum(radius, 0, height, segments, color);
    m.name = "Cone";
    return m;
}

MeshData Capsule(float radius, float height, int segments, int capRings, Color color) {
    int R = ClampSegments(capRings, 1, 64);
    // A height below twice the radius is raised to it, which leaves a sphere. Radius 0.5 and
    // height 2 give half = 1 and c = 0.5, a straight part 1 m long.
    float half = std::max(height * 0.5f, radius);
    float c = half - radius;  // half length of the straight middle
    std::vector<Vec2> profile;
    for (int i = 0; i <= R; ++i) {
        float phi = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(R);
        profile.push_back({i == 0 ? 0.f : radius * std::sin(phi), -c - radius * std::cos(phi)});
    }
    // Counting down from the equator mirrors the lower cap. Both caps include their equator point,
    // and the band between the two is the straight wall; when c is 0 it has no area and Emitter
    // drops it.
    for (int i = R; i >= 0; --i) {
        float phi = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(R);
        profile.push_back({i == 0 ? 0.f : radius * std::sin(phi), c + radius * std::cos(phi)});
    }
    MeshData m = Lathe(profile, segments, color);
    m.name = "Capsule";
    return m;
}

MeshData Torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
               Color color) {
    MeshData m;
    m.name = "Torus";
    Emitter e{m, color};
    int M = ClampSegments(majorSegments, 3, 256), N = ClampSegments(minorSegments, 3, 64);
    auto at = [&](int i, int j) {
        // Wrapping both indices closes the ring and the tube exactly, while the UVs keep the
        // unwrapped index and reach 1 at each seam.
        float th = 2.f * kPi * static_cast<float>(i % M) / static_cast<float>(M);
        float ph = 2.f * kPi * static_cast<float>(j % N) / static_cast<float>(N);
        Vec3 radial{std::cos(th), 0, std::sin(th)};
        return radial * (majorRadius + minorRadius * std::cos(ph)) +
               Vec3{0, minorRadius * std::sin(ph), 0};
    };
    auto uv = [&](int i, int j) {
        return Vec2{static_cast<float>(i) / static_cast<float>(M),
                    static_cast<float>(j) / static_cast<float>(N)};
    };
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Outward is measured from the centre of the tube at this segment, not from the
            // origin, which would turn the facets around the hole the wrong way.
            float th = 2.f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(M);
            Vec3 ring = Vec3{std::cos(th), 0, std::sin(th)} * majorRadius;
            Vec3 outward = (a + b + c + d) * 0.25f - ring;
            e.Quad(a, b, c, d, uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1), outward);
        }
    m.ComputeBounds();
    return m;
}

MeshData Wedge(Vec3 size, Color color) {
    MeshData m;
    m.name = "Wedge";
    Emitter e{m, color};
    Vec3 h = size * 0.5f;
    // Centroid of the triangular cross-section: the corner heights -h.y, -h.y and h.y average to
    // -h.y / 3, and z works out alike. Being inside the prism, it gives a valid outward direction
    // for every side.
    Vec3 inside{0, -h.y / 3.f, -h.z / 3.f};
    // Cross-section corners: A bottom back, B bottom front, C top back; extruded along x.
    auto A = [&](float sx) { return Vec3{sx * h.x, -h.y, -h.z}; };
    auto B = [&](float sx) { return Vec3{sx * h.x, -h.y, h.z}; };
    auto C = [&](float sx) { return Vec3{sx * h.x, h.y, -h.z}; };
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        Vec3 out = (a + b + c + d) * 0.25f - inside;
        // The facet normal picks the UV axes. On the slope it is proportional to (0, size.z,
        // size.y), so a ramp at least as long as it is high is mapped from above, and a steeper
        // one from the front.
        Vec3 n = Cross(b - a, c - a).normalized();
        if (Dot(n, out) < 0) n = -n;
        e.Quad(a, b, c, d, PlanarUV(a, n, size), PlanarUV(b, n, size), PlanarUV(c, n, size),
               PlanarUV(d, n, size), out);
    };
    quad(A(-1), A(1), B(1), B(-1));  // bottom
    quad(A(-1), A(1), C(1), C(-1));  // back
    quad(B(-1), B(1), C(1), C(-1));  // slope
    for (float sx : {-1.f, 1.f}) {
        Vec3 n{sx, 0, 0};
        e.Tri(A(sx), B(sx), C(sx), PlanarUV(A(sx), n, size), PlanarUV(B(sx), n, size),
              PlanarUV(C(sx), n, size), n);
    }
    m.ComputeBounds();
    return m;
}

MeshData Plane(Vec2 size, int cellsX, int cellsZ, Vec2 uvScale, Color color) {
    MeshData m;
    m.name = "Plane";
    Emitter e{m, color};
    // Cells share no vertices, so each costs six; the upper limit of 512 by 512 already means
    // 524288 triangles.
    int cx = ClampSegments(cellsX, 1, 512), cz = ClampSegments(cellsZ, 1, 512);
    auto at = [&](int i, int j) {
        float fx = static_cast<float>(i) / static_cast<float>(cx);
        float fz = static_cast<float>(j) / static_cast<float>(cz);
        // The second component of `size` is the extent along z.
        return Vec3{(fx - 0.5f) * size.x, 0, (fz - 0.5f) * size.y};
    };
    auto uv = [&](int i, int j) {
        return Vec2{static_cast<float>(i) / static_cast<float>(cx) * uvScale.x,
                    static_cast<float>(j) / static_cast<float>(cz) * uvScale.y};
    };
    for (int i = 0; i < cx; ++i)
        for (int j = 0; j < cz; ++j)
            e.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), uv(i, j), uv(i + 1, j),
                   uv(i + 1, j + 1), uv(i, j + 1), {0, 1, 0});
    m.ComputeBounds();
    return m;
}

void Paint(MeshData& mesh, const FacetPainter& painter) {
    if (!painter) return;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        size_t n = mesh.vertices.size();
        // Triangles with an index out of range are skipped, not repaired.
        if (i0 >= n || i1 >= n || i2 >= n) continue;
        Vec3 c =
            (mesh.vertices[i0].position + mesh.vertices[i1].position + mesh.vertices[i2].position) /
            3.f;
        Color col = painter(c, mesh.vertices[i0].normal);
        // If triangles shared a vertex, the later one would overwrite the colour of the earlier.
        mesh.vertices[i0].color = mesh.vertices[i1].color = mesh.vertices[i2].color = col;
    }
}

void Recolor(MeshData& mesh, Color color) {
    for (auto& v : mesh.vertices) v.color = color;
}

MeshBuilder& MeshBuilder::Add(const MeshData& piece, Vec3 position, Quat rotation, Vec3 scale) {
    // An odd number of negative factors mirrors the piece: (-1, 1, 1) does, (-1, -1, 1) is only a
    // half turn.
    bool mirrored = scale.x * scale.y * scale.z < 0;
    Quat r = rotation.normalized();
    size_t n = piece.vertices.size();
    for (size_t t = 0; t + 2 < piece.indices.size(); t += 3) {
        uint32_t ids[3] = {piece.indices[t], piece.indices[t + 1], piece.indices[t + 2]};
        if (ids[0] >= n || ids[1] >= n || ids[2] >= n) continue;
        // No outward hint exists here, so the swap alone keeps the recomputed normal from pointing
        // inwards.
        if (mirrored) std::swap(ids[1], ids[2]);
        Vertex v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = piece.vertices[ids[k]];
            v[k].position = position + r * (v[k].position * scale);
        }
        Vec3 nrm = Cross(v[1].position - v[0].position, v[2].position - v[0].position);
        if (!(nrm.sqrMagnitude() >= kMinCross2)) continue;  // also drops NaN
        nrm = nrm / nrm.magnitude();
        auto base = static_cast<uint32_t>(data_.vertices.size());
        for (auto& vk : v) {
            vk.normal = nrm;
            data_.vertices.push_back(vk);
        }
        data_.indices.insert(data_.indices.end(), {base, base + 1, base + 2});
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddColored(const MeshData& piece, Color color, Vec3 position,
                                     Quat rotation, Vec3 scale) {
    // Add only appends, so the vertices from this index on are exactly those of the new piece,
    // even when some of its triangles were dropped.
    size_t first = data_.vertices.size();
    Add(piece, position, rotation, scale);
    for (size_t i = first; i < data_.vertices.size(); ++i) data_.vertices[i].color = color;
    return *this;
}

MeshBuilder& MeshBuilder::Paint(const FacetPainter& painter, size_t firstTriangle) {
    if (!painter) return *this;
    // Calling triangleCount() before an Add gives the `firstTriangle` that limits painting to that
    // piece. A start past the end paints nothing, and indices need no check because Add writes
    // only valid ones.
    for (size_t t = firstTriangle * 3; t + 2 < data_.indices.size(); t += 3) {
        Vertex* v[3] = {&data_.vertices[data_.indices[t]], &data_.vertices[data_.indices[t + 1]],
                        &data_.vertices[data_.indices[t + 2]]};
        Color c = painter((v[0]->position + v[1]->position + v[2]->position) / 3.f, v[0]->normal);
        for (auto* vk : v) vk->color = c;
    }
    return *this;
}

MeshData MeshBuilder::Build(std::string name) const {
    // Works on a copy, so pieces can still be added afterwards without changing meshes already
    // built.
    MeshData m = data_;
    m.name = std::move(name);
    m.ComputeBounds();
    return m;
}

MeshPtr MeshBuilder::BuildShared(std::string name) const {
    return std::make_shared<const MeshData>(Build(std::move(name)));
}

}  // namespace wm::Primitives
