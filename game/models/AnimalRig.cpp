// The animals' shared pieces: shape helpers in a part's space, and the legs and bodies more
// than one animal stands on.
#include "game/models/AnimalRig.h"

#include <algorithm>
#include <cmath>

#include "game/models/Palette.h"

namespace wm::models::animals {

// The sphere has diameter 1 before scaling, so `size` is the full extent along each axis, not a
// radius: 0.8 in y reaches 0.4 either side of `centre`, before `rot` turns it.
void Ellipsoid(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, Quat rot, int segments, int rings) {
    m.Add(UVSphere(0.5f, segments, rings, c), centre, rot, size);
}

void Ball(MeshBuilder& m, Vec3 centre, float radius, Color c, int segments, int rings) {
    m.Add(UVSphere(radius, segments, rings, c), centre);
}

// Lathes the shape along y about the origin, then turns y onto a-to-b and moves it to the
// midpoint, so `ra` ends up at `a` and `rb` at `b`.
void Stick(MeshBuilder& m, Vec3 a, Vec3 b, float ra, float rb, Color c, int segments, int rings) {
    Vec3 d = b - a;
    float len = d.magnitude();
    // Ends this close give no usable direction to turn towards, so nothing is added.
    if (len < 1e-4f) return;
    // At least one ring step, since `n` divides below.
    int n = std::clamp(rings, 1, 32);
    // The profile starts and finishes on the axis, which closes both ends.
    std::vector<Vec2> profile{{0, -len * 0.5f}};
    for (int i = 0; i <= n; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(n);
        float r = Lerp(ra, rb, f);
        // A ring of radius zero would repeat the axis point; a cone's last ring is dropped here
        // and its tip comes from the closing point.
        if (r > 0) profile.push_back({r, Lerp(-len * 0.5f, len * 0.5f, f)});
    }
    profile.push_back({0, len * 0.5f});
    m.Add(Lathe(profile, segments, c), (a + b) * 0.5f, AlongY(d));
}

// The radius runs by point index, not by distance: three points from 0.1 to 0.06 get 0.1, 0.08 and
// 0.06 however they are spaced.
void Chain(MeshBuilder& m, const std::vector<Vec3>& pts, float r0, float r1, Color c,
           int segments) {
    if (pts.size() < 2) return;
    float n = static_cast<float>(pts.size() - 1);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float ra = Lerp(r0, r1, static_cast<float>(i) / n);
        float rb = Lerp(r0, r1, static_cast<float>(i + 1) / n);
        Stick(m, pts[i], pts[i + 1], ra, rb, c, segments);
        // Fills the notch where two sticks meet at an angle; the two outer ends need no ball.
        if (i > 0) m.Add(Icosphere(ra, 0, c), pts[i]);
    }
}

void ConeTo(MeshBuilder& m, Vec3 base, Vec3 tip, float radius, Color c, int segments) {
    Stick(m, base, tip, radius, 0, c, segments);
}

void Block(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, float bevel, Quat rot) {
    m.Add(BevelBox(size, bevel, c), centre, rot);
}

// Yaw 0 and pitch 0 face +z; positive yaw turns towards +x and positive pitch towards +y. `radii`
// are half extents, unlike the size Ellipsoid takes, and the ellipsoid is taken as unrotated.
Vec3 OnEllipsoid(Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, Vec3* normal) {
    float y = yawDeg * kDeg2Rad, p = pitchDeg * kDeg2Rad;
    Vec3 unit{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    Vec3 pt = centre + unit * radii;
    // Dividing by the radii gives the true surface normal, which differs from `unit` unless the
    // radii are equal; the floor keeps a flat axis from dividing by zero.
    if (normal)
        *normal = Vec3{unit.x / std::max(radii.x, 1e-4f), unit.y / std::max(radii.y, 1e-4f),
                       unit.z / std::max(radii.z, 1e-4f)}
                      .normalized();
    return pt;
}

void Eyes(MeshBuilder& m, Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, float r,
          float pupil) {
    for (float s : {-1.f, 1.f}) {
        Vec3 n;
        Vec3 p = OnEllipsoid(centre, radii, s * yawDeg, pitchDeg, &n);
        Vec3 white = p - n * (r * 0.35f);
        m.Add(UVSphere(r, 8, 6, palette::kEyeWhite), white);
        // The pupil's front stands 1.05 r from the white's centre whatever its size: with `pupil`
        // 0.5 its centre is 0.55 r out and its radius 0.5 r.
        m.Add(UVSphere(r * pupil, 6, 5, palette::kPupil), white + n * (r * (1.05f - pupil)));
    }
}

LegSet Legs4(Rig& r, const Legs4Def& d) {
    LegSet s{};
    s.frontLength = r.bodyY + d.frontHipY;
    s.backLength = r.bodyY + d.backHipY;
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    // Diagonal legs share a phase: front left with back right, front right with back left.
    const float phases[4] = {0.f, 0.5f, 0.5f, 0.f};
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2;
        float x = (i % 2 == 0) ? -d.hipX : d.hipX;
        float len = front ? s.frontLength : s.backLength;
        s.id[i] = r.AddLeg(
            names[i], {x, front ? d.frontHipY : d.backHipY, front ? d.frontZ : d.backZ}, phases[i]);
        MeshBuilder& m = r.Mesh(s.id[i]);
        // A short leg keeps at least 60% of its length above the foot: at length 0.1 a foot of
        // 0.05 is cut to 0.04.
        float fh = std::min(d.footHeight, len * 0.4f);
        // Starts slightly above the hip so the top is buried in the body, and stops where the foot
        // begins.
        Stick(m, {0, 0.04f, 0}, {0, -(len - fh), 0}, d.topRadius, d.bottomRadius, d.leg, 6,
              d.rings);
        if (fh > 0)
            m.Add(Frustum(d.bottomRadius * 1.12f, d.bottomRadius * 1.05f, fh, 6, d.foot),
                  {0, -len + fh * 0.5f, 0});
    }
    return s;
}

std::array<int, 2> BirdLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                            float toe) {
    std::array<int, 2> id{};
    float len = r.bodyY + hipY;
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? -hipX : hipX;
        id[i] = r.AddLeg(i == 0 ? "Leg_L" : "Leg_R", {x, hipY, hipZ}, i * 0.5f);
        MeshBuilder& m = r.Mesh(id[i]);
        Stick(m, {0, 0.02f, 0}, {0, -len + 0.015f, 0}, radius, radius * 0.8f, c, 5);
        for (float a : {-30.f, 0.f, 30.f}) {
            Vec3 dir = Ry(a) * Vec3{0, 0, 1};
            Stick(m, {0, -len + 0.012f, 0}, Vec3{0, -len + 0.012f, 0} + dir * toe, radius * 0.8f,
                  radius * 0.5f, c, 4);
        }
    }
    return id;
}

std::array<int, 2> WebbedLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                              Vec3 foot) {
    std::array<int, 2> id{};
    float len = r.bodyY + hipY;
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? -hipX : hipX;
        id[i] = r.AddLeg(i == 0 ? "Leg_L" : "Leg_R", {x, hipY, hipZ}, i * 0.5f);
        MeshBuilder& m = r.Mesh(id[i]);
        Stick(m, {0, 0.02f, 0}, {0, -len + foot.y, 0}, radius, radius * 0.9f, c, 5);
        // Resting on the sole level, the foot runs from 0.15 of its length behind the leg to 0.85
        // in front.
        Block(m, {0, -len + foot.y * 0.5f, foot.z * 0.35f}, foot, c, foot.y * 0.3f);
    }
    return id;
}

void EquineBody(Rig& r, const EquineLook& k) {
    // Poles along z, so the facet rings run round the barrel of the body like stripes.
    Ellipsoid(r.Torso(), {}, {0.36f, 0.8f, 0.4f}, k.coat, AlongY({0, 0, 1}), 14, 15);
    Color belly = k.belly, coat = k.coat;
    r.Torso().Paint(k.torso ? k.torso : FacetPainter([=](Vec3 c, Vec3) {
        return c.y < -0.12f ? belly : coat;
    }));
    auto legs = Legs4(r, {.hipX = 0.11f,
                          .frontZ = 0.26f,
                          .backZ = -0.26f,
                          .topRadius = 0.06f,
                          .bottomRadius = 0.045f,
                          .leg = k.coat,
                          .foot = k.hoof,
                          .footHeight = 0.05f});
    // Legs4 has already added the hooves, so this painter gets their facets too.
    if (k.legs)
        for (int id : legs.id) r.Mesh(id).Paint(k.legs);
    r.AddHead({0, 0.1f, 0.34f});
    auto& H = r.Head();
    Stick(H, {0, -0.04f, -0.02f}, {0, 0.28f, 0.14f}, 0.12f, 0.085f, k.coat, 8, k.rings);
    Vec3 hc{0, 0.32f, 0.26f}, hs{0.17f, 0.2f, 0.38f};
    Ellipsoid(H, hc, hs, k.coat, Rx(30), 10, 7);
    for (float s : {-1.f, 1.f})
        ConeTo(H, {s * 0.055f, 0.4f, 0.17f}, {s * 0.09f, 0.4f + k.earLength, 0.12f}, 0.045f, k.coat,
               5);
    // Painted before the mane, muzzle, nostrils and eyes are added, so those keep their own
    // colours.
    if (k.head) H.Paint(k.head);
    Block(H, {0, 0.3f, 0.04f}, {0.05f, 0.36f, 0.1f}, k.mane, 0.02f, Rx(-22));
    Ellipsoid(H, {0, 0.22f, 0.4f}, {0.15f, 0.14f, 0.14f}, k.muzzle, Rx(30), 8, 6);
    for (float s : {-1.f, 1.f}) {
        if (k.earLength > 0.2f)
            ConeTo(H, {s * 0.08f, 0.36f + k.earLength * 0.85f, 0.13f},
                   {s * 0.09f, 0.4f + k.earLength * 1.02f, 0.12f}, 0.028f, k.earTip, 5);
        Ball(H, {s * 0.04f, 0.21f, 0.47f}, 0.014f, kBlack, 5, 4);
    }
    // `hs` is a full size, hence the half for the radii.
    Eyes(H, hc + Vec3{0, 0.02f, -0.06f}, hs * 0.5f, 60, 12, 0.034f);
    int t = r.AddTail({0, 0.1f, -0.38f}, 20);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.26f, -0.1f}, 0.03f, 0.02f, k.coat, 5);
    Ellipsoid(r.Mesh(t), {0, -0.3f, -0.11f}, {0.07f, 0.14f, 0.07f}, k.mane, Quat::identity(), 6, 5);
}

}  // namespace wm::models::animals
