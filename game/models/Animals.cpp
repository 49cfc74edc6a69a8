#include "game/models/Animals.h"

#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "engine/core/Log.h"
#include "game/models/Kit.h"
#include "game/models/Palette.h"

namespace wm::models {

namespace {

using namespace Primitives;
using kit::AlongY;
using kit::Hash01;
using kit::Mix;
using kit::Rx;
using kit::Ry;
using kit::Rz;
using kit::Shade;

constexpr Color C(uint32_t rgb) { return Color::Hex(rgb); }

constexpr Color kWhite = C(0xFFFFFF);
constexpr Color kBlack = C(0x23232B);

// --- shape helpers (all in the space of the part being built) --------------------------------

void Ellipsoid(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, Quat rot = Quat::identity(),
               int segments = 10, int rings = 7) {
    m.Add(UVSphere(0.5f, segments, rings, c), centre, rot, size);
}
void Ball(MeshBuilder& m, Vec3 centre, float radius, Color c, int segments = 8, int rings = 6) {
    m.Add(UVSphere(radius, segments, rings, c), centre);
}
// Tapered rod from a to b, split into `rings` bands along its length (for stripes).
void Stick(MeshBuilder& m, Vec3 a, Vec3 b, float ra, float rb, Color c, int segments = 6,
           int rings = 1) {
    Vec3 d = b - a;
    float len = d.magnitude();
    if (len < 1e-4f) return;
    int n = std::clamp(rings, 1, 32);
    std::vector<Vec2> profile{{0, -len * 0.5f}};
    for (int i = 0; i <= n; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(n);
        float r = Lerp(ra, rb, f);
        if (r > 0) profile.push_back({r, Lerp(-len * 0.5f, len * 0.5f, f)});
    }
    profile.push_back({0, len * 0.5f});
    m.Add(Lathe(profile, segments, c), (a + b) * 0.5f, AlongY(d));
}
// Rods through the points with round joints, tapering from r0 to r1.
void Chain(MeshBuilder& m, const std::vector<Vec3>& pts, float r0, float r1, Color c,
           int segments = 6) {
    if (pts.size() < 2) return;
    float n = static_cast<float>(pts.size() - 1);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float ra = Lerp(r0, r1, static_cast<float>(i) / n);
        float rb = Lerp(r0, r1, static_cast<float>(i + 1) / n);
        Stick(m, pts[i], pts[i + 1], ra, rb, c, segments);
        if (i > 0) m.Add(Icosphere(ra, 0, c), pts[i]);
    }
}
void ConeTo(MeshBuilder& m, Vec3 base, Vec3 tip, float radius, Color c, int segments = 6) {
    Stick(m, base, tip, radius, 0, c, segments);
}
void Block(MeshBuilder& m, Vec3 centre, Vec3 size, Color c, float bevel = 0.02f,
           Quat rot = Quat::identity()) {
    m.Add(BevelBox(size, bevel, c), centre, rot);
}

// Point on an ellipsoid (centre, half extents) at a yaw (from +z towards +x) and pitch, and
// the surface normal there.
Vec3 OnEllipsoid(Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, Vec3* normal = nullptr) {
    float y = yawDeg * kDeg2Rad, p = pitchDeg * kDeg2Rad;
    Vec3 unit{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    Vec3 pt = centre + unit * radii;
    if (normal)
        *normal = Vec3{unit.x / std::max(radii.x, 1e-4f), unit.y / std::max(radii.y, 1e-4f),
                       unit.z / std::max(radii.z, 1e-4f)}
                      .normalized();
    return pt;
}

// A pair of eyes, white with a dark pupil, set into a head ellipsoid.
void Eyes(MeshBuilder& m, Vec3 centre, Vec3 radii, float yawDeg, float pitchDeg, float r,
          float pupil = 0.55f) {
    for (float s : {-1.f, 1.f}) {
        Vec3 n;
        Vec3 p = OnEllipsoid(centre, radii, s * yawDeg, pitchDeg, &n);
        Vec3 white = p - n * (r * 0.35f);
        m.Add(UVSphere(r, 8, 6, palette::kEyeWhite), white);
        m.Add(UVSphere(r * pupil, 6, 5, palette::kPupil), white + n * (r * (1.05f - pupil)));
    }
}

// --- rig -------------------------------------------------------------------------------------

struct Entry {
    ModelDef model;
    AnimalAnimation anim;
};

// Part tree shared by every animal: Root > Body (bobs) > Torso (breathes), Head, legs, tail.
struct Rig {
    kit::ModelBuilder b;
    AnimalAnimation anim;
    float bodyY;
    int root, body, torso, head = -1;

    Rig(const char* name, float bodyHeight) : b(name), bodyY(bodyHeight) {
        root = b.Part("Root", -1, {});
        body = b.Part("Body", root, {0, bodyHeight, 0});
        torso = b.Part("Torso", body, {});
        anim.bobPart = body;
        anim.breathePart = torso;
    }
    MeshBuilder& Torso() { return b.Mesh(torso); }
    MeshBuilder& Head() { return b.Mesh(head); }
    MeshBuilder& Mesh(int part) { return b.Mesh(part); }

    // Head pivot at the neck (body space); it nods a little while walking.
    int AddHead(Vec3 neck, Quat rot = Quat::identity(), float nodDegrees = 4) {
        head = b.Part("Head", body, neck, rot);
        if (nodDegrees != 0) anim.extras.push_back({head, 0.25f, Vec3::right(), nodDegrees});
        return head;
    }
    int AddLeg(const char* name, Vec3 hip, float phase, float degrees = 25) {
        int i = b.Part(name, body, hip);
        anim.legs.push_back({i, phase, Vec3::right(), degrees});
        return i;
    }
    // Tail pivot at its base; wags side to side while walking.
    int AddTail(Vec3 base, float wagDegrees = 15, Vec3 axis = Vec3::up()) {
        int i = b.Part("Tail", body, base);
        if (wagDegrees != 0) anim.extras.push_back({i, 0, axis, wagDegrees});
        return i;
    }
    // Wing or flipper pivot at the shoulder of side s (+1 right, -1 left); flaps outwards.
    int AddWing(float s, Vec3 shoulder, float flapDegrees = 12) {
        int i = b.Part(s > 0 ? "Wing_R" : "Wing_L", body, shoulder);
        if (flapDegrees != 0) anim.extras.push_back({i, 0, Vec3::forward(), flapDegrees * s});
        return i;
    }
    Entry Done() { return {b.Build(), anim}; }
};

struct LegSet {
    std::array<int, 4> id;  // FL, FR, BL, BR
    float frontLength, backLength;
};

// Four legs: where the hips are (body space) and how the legs look. Each leg hangs from its hip
// to the ground.
struct Legs4Def {
    float hipX = 0.1f;                              // hips at -hipX (left) and +hipX (right)
    float frontZ = 0.2f, backZ = -0.2f;             // front and back hips, along the body
    float frontHipY = -0.08f, backHipY = -0.08f;    // hip heights below (or above) the body centre
    float topRadius = 0.05f, bottomRadius = 0.04f;  // leg thickness at the hip and at the foot
    Color leg, foot;
    float footHeight = 0.04f;  // a hoof or paw of this height (0: none)
    int rings = 1;             // rings along the leg (more bend smoothly)
};

// Four legs hanging from hips to the ground, diagonal pairs in step.
LegSet Legs4(Rig& r, const Legs4Def& d) {
    LegSet s{};
    s.frontLength = r.bodyY + d.frontHipY;
    s.backLength = r.bodyY + d.backHipY;
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    const float phases[4] = {0.f, 0.5f, 0.5f, 0.f};
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2;
        float x = (i % 2 == 0) ? -d.hipX : d.hipX;
        float len = front ? s.frontLength : s.backLength;
        s.id[i] = r.AddLeg(
            names[i], {x, front ? d.frontHipY : d.backHipY, front ? d.frontZ : d.backZ}, phases[i]);
        MeshBuilder& m = r.Mesh(s.id[i]);
        float fh = std::min(d.footHeight, len * 0.4f);
        Stick(m, {0, 0.04f, 0}, {0, -(len - fh), 0}, d.topRadius, d.bottomRadius, d.leg, 6,
              d.rings);
        if (fh > 0)
            m.Add(Frustum(d.bottomRadius * 1.12f, d.bottomRadius * 1.05f, fh, 6, d.foot),
                  {0, -len + fh * 0.5f, 0});
    }
    return s;
}

// Two thin bird legs with three toes each, alternating.
std::array<int, 2> BirdLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                            float toe = 0.09f) {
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

// Flat webbed feet (ducks, penguins) instead of toes.
std::array<int, 2> WebbedLegs(Rig& r, float hipX, float hipY, float hipZ, float radius, Color c,
                              Vec3 foot) {
    std::array<int, 2> id{};
    float len = r.bodyY + hipY;
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? -hipX : hipX;
        id[i] = r.AddLeg(i == 0 ? "Leg_L" : "Leg_R", {x, hipY, hipZ}, i * 0.5f);
        MeshBuilder& m = r.Mesh(id[i]);
        Stick(m, {0, 0.02f, 0}, {0, -len + foot.y, 0}, radius, radius * 0.9f, c, 5);
        Block(m, {0, -len + foot.y * 0.5f, foot.z * 0.35f}, foot, c, foot.y * 0.3f);
    }
    return id;
}

// --- the animals -----------------------------------------------------------------------------

Entry Cat() {
    const Color coat = C(0xF2A65A), stripe = C(0xCF7A2A), cream = C(0xFFF1DC);
    Rig r("Cat", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.36f, 0.34f, 0.7f}, coat, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < -0.09f) return cream;
        return std::sin(c.z * 36.f) > 0.35f ? stripe : coat;
    });
    Legs4(r, {.hipX = 0.11f,
              .frontZ = 0.22f,
              .backZ = -0.22f,
              .topRadius = 0.055f,
              .bottomRadius = 0.045f,
              .leg = coat,
              .foot = cream});
    r.AddHead({0, 0.14f, 0.3f});
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.06f}, hs{0.38f, 0.34f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    H.Paint([=](Vec3 c, Vec3) { return c.y > 0.2f && std::fabs(c.x) < 0.06f ? stripe : coat; });
    Ellipsoid(H, {0, 0.04f, 0.2f}, {0.18f, 0.11f, 0.1f}, cream);
    Ball(H, {0, 0.085f, 0.25f}, 0.022f, palette::kPinkNose);
    for (float s : {-1.f, 1.f}) {
        ConeTo(H, {s * 0.1f, 0.2f, 0.04f}, {s * 0.15f, 0.38f, 0.03f}, 0.07f, coat, 4);
        ConeTo(H, {s * 0.1f, 0.21f, 0.07f}, {s * 0.14f, 0.34f, 0.06f}, 0.04f, C(0xF7B9C4), 4);
        for (float dy : {-0.01f, 0.015f})
            Stick(H, {s * 0.07f, 0.05f + dy, 0.24f}, {s * 0.2f, 0.05f + dy * 2.f, 0.24f}, 0.004f,
                  0.003f, cream, 3);
    }
    Eyes(H, hc, hs * 0.5f, 28, 12, 0.05f);
    int t = r.AddTail({0, 0.06f, -0.32f});
    Chain(r.Mesh(t), {{0, 0, 0}, {0, 0.18f, -0.1f}, {0, 0.34f, -0.06f}, {0, 0.42f, 0.02f}}, 0.035f,
          0.028f, coat);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y > 0.36f ? stripe : coat; });
    return r.Done();
}

Entry Dog() {
    const Color coat = C(0xC68642), ear = C(0x7A4A26), white = C(0xFFF6EA);
    Rig r("Dog", 0.46f);
    Ellipsoid(r.Torso(), {}, {0.38f, 0.36f, 0.74f}, coat, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.z > 0.2f && c.y < 0.05f) return white;                            // chest
        if (c.y > 0.1f && c.z < 0.1f && c.z > -0.25f) return Shade(ear, 1.1f);  // saddle
        return coat;
    });
    Legs4(r, {.hipX = 0.12f,
              .frontZ = 0.23f,
              .backZ = -0.23f,
              .topRadius = 0.065f,
              .bottomRadius = 0.052f,
              .leg = coat,
              .foot = white,
              .footHeight = 0.05f});
    r.AddHead({0, 0.16f, 0.32f});
    auto& H = r.Head();
    Vec3 hc{0, 0.11f, 0.05f}, hs{0.34f, 0.32f, 0.32f};
    Ellipsoid(H, hc, hs, coat);
    Block(H, {0, 0.04f, 0.22f}, {0.17f, 0.13f, 0.2f}, white, 0.04f);
    Ball(H, {0, 0.095f, 0.32f}, 0.035f, palette::kNose);
    Block(H, {0, -0.02f, 0.28f}, {0.06f, 0.015f, 0.07f}, C(0xF28CA0), 0.006f, Rx(25));  // tongue
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.17f, 0.08f, 0.02f}, {0.07f, 0.24f, 0.13f}, ear, Rz(-s * 12));
    Eyes(H, hc, hs * 0.5f, 24, 18, 0.048f);
    // Red collar round the neck, tilted with it.
    H.Add(Torus(0.125f, 0.028f, 12, 4, C(0xE5484D)), {0, -0.02f, 0.0f}, Rx(-35));
    H.Add(Icosphere(0.03f, 0, palette::kGold), {0, -0.09f, 0.08f});
    int t = r.AddTail({0, 0.08f, -0.34f}, 25);
    Chain(r.Mesh(t), {{0, 0, 0}, {0, 0.14f, -0.08f}, {0, 0.26f, -0.1f}}, 0.035f, 0.022f, coat);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y > 0.2f ? white : coat; });
    return r.Done();
}

Entry Parrot() {
    const Color green = C(0x2FBF71), red = C(0xE5484D), blue = C(0x3B7BE8), yellow = C(0xFFD43B);
    Rig r("Parrot", 0.46f);
    Ellipsoid(r.Torso(), {0, 0.02f, 0}, {0.34f, 0.5f, 0.34f}, green, Rx(-14), 10, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y > 0.12f && c.z > 0.0f ? red : green; });
    BirdLegs(r, 0.07f, -0.2f, 0.02f, 0.022f, C(0x7D7D85), 0.07f);
    r.AddHead({0, 0.24f, 0.05f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.02f};
    Ball(H, hc, 0.16f, red, 10, 7);
    // White face patches with the eyes in them, then the hooked beak.
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, OnEllipsoid(hc, {0.16f, 0.16f, 0.16f}, s * 55, 0) - Vec3{s * 0.02f, 0, 0},
                  {0.06f, 0.09f, 0.09f}, kWhite);
    Eyes(H, hc, {0.175f, 0.16f, 0.175f}, 58, 8, 0.04f, 0.6f);
    ConeTo(H, {0, 0.08f, 0.14f}, {0, 0.0f, 0.27f}, 0.065f, C(0xF1E6C8), 6);
    ConeTo(H, {0, 0.03f, 0.15f}, {0, -0.02f, 0.2f}, 0.04f, C(0x3B3B42), 5);
    Ellipsoid(H, {0, 0.22f, -0.02f}, {0.05f, 0.12f, 0.14f}, red, Rx(-20), 6, 5);  // crest
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.16f, 0.14f, -0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.16f, -0.05f}, {0.07f, 0.38f, 0.22f}, green, Rx(-18), 8,
                  6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) {
            if (c.y < -0.26f) return blue;
            if (c.y < -0.16f) return yellow;
            return green;
        });
    }
    int t = r.AddTail({0, -0.16f, -0.14f}, 8, Vec3::forward());
    Ellipsoid(r.Mesh(t), {0, -0.16f, -0.16f}, {0.12f, 0.05f, 0.46f}, red, Rx(-45), 6, 5);
    Ellipsoid(r.Mesh(t), {0, -0.14f, -0.13f}, {0.08f, 0.05f, 0.4f}, blue, Rx(-52), 6, 5);
    return r.Done();
}

Entry Rabbit() {
    const Color fur = C(0xBFA58A), belly = C(0xF7F1E8), pink = C(0xF7B9C4);
    Rig r("Rabbit", 0.3f);
    Ellipsoid(r.Torso(), {0, 0.02f, -0.02f}, {0.4f, 0.42f, 0.5f}, fur, Rx(-15), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.08f && c.y < 0.06f ? belly : fur; });
    // Short front legs; big haunches on the back legs.
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    const float phases[4] = {0, 0.5f, 0.5f, 0};
    for (int i = 0; i < 4; ++i) {
        float s = i % 2 == 0 ? -1.f : 1.f;
        bool front = i < 2;
        Vec3 hip{s * (front ? 0.09f : 0.14f), front ? -0.08f : -0.1f, front ? 0.16f : -0.1f};
        int l = r.AddLeg(names[i], hip, phases[i], 20);
        float len = r.bodyY + hip.y;
        if (front) {
            Stick(r.Mesh(l), {0, 0, 0}, {0, -len + 0.03f, 0}, 0.045f, 0.04f, fur);
            Ellipsoid(r.Mesh(l), {0, -len + 0.025f, 0.03f}, {0.08f, 0.05f, 0.1f}, belly);
        } else {
            Ellipsoid(r.Mesh(l), {s * 0.02f, -0.04f, 0.0f}, {0.14f, 0.2f, 0.24f}, fur);
            Ellipsoid(r.Mesh(l), {s * 0.02f, -len + 0.03f, 0.06f}, {0.1f, 0.06f, 0.22f}, belly);
        }
    }
    r.AddHead({0, 0.2f, 0.16f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.3f, 0.28f, 0.3f};
    Ellipsoid(H, hc, hs, fur);
    Ellipsoid(H, {0, 0.02f, 0.16f}, {0.15f, 0.1f, 0.08f}, belly);
    Ball(H, {0, 0.06f, 0.2f}, 0.022f, palette::kPinkNose);
    Block(H, {0, -0.025f, 0.19f}, {0.04f, 0.035f, 0.012f}, kWhite, 0.004f);  // teeth
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.065f, 0.38f, -0.0f}, {0.1f, 0.4f, 0.06f}, fur, Rz(-s * 8), 8, 6);
        Ellipsoid(H, {s * 0.066f, 0.37f, 0.022f}, {0.055f, 0.3f, 0.03f}, pink, Rz(-s * 8), 6, 5);
    }
    Eyes(H, hc, hs * 0.5f, 45, 14, 0.045f, 0.65f);
    int t = r.AddTail({0, -0.02f, -0.26f}, 10);
    r.Mesh(t).Add(Icosphere(0.08f, 1, kWhite));
    return r.Done();
}

Entry Tortoise() {
    const Color shell = C(0x6B8E3A), plate = C(0x4E6B2A), rim = C(0xC9A34A), skin = C(0x9DB36B);
    Rig r("Tortoise", 0.18f);
    r.anim.cycleSeconds = 1.5f;
    r.anim.bobHeight = 0.02f;
    // Domed shell with darker plates, a golden rim and a pale belly plate.
    MeshData dome = Lathe({{0, 0},
                           {0.42f, 0},
                           {0.44f, 0.06f},
                           {0.4f, 0.2f},
                           {0.3f, 0.33f},
                           {0.15f, 0.41f},
                           {0, 0.43f}},
                          9, shell);
    r.Torso().Add(dome, {0, -0.02f, 0}, Quat::identity(), {1, 1, 1.18f});
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < 0.0f) return C(0xE3D08A);
        if (c.y < 0.06f) return rim;
        float a = std::atan2(c.z, c.x);
        int cell = static_cast<int>(std::floor((a + kPi) / (2.f * kPi / 9.f)));
        int row = c.y < 0.2f ? 0 : 1;
        return (cell + row) % 2 == 0 ? plate : shell;
    });
    Legs4(r, {.hipX = 0.26f,
              .frontZ = 0.3f,
              .backZ = -0.3f,
              .frontHipY = 0.02f,
              .backHipY = 0.02f,
              .topRadius = 0.085f,
              .bottomRadius = 0.08f,
              .leg = skin,
              .foot = Shade(skin, 0.8f)});
    r.AddHead({0, 0.06f, 0.42f}, Quat::identity(), 6);
    auto& H = r.Head();
    Chain(H, {{0, 0, 0}, {0, 0.14f, 0.06f}, {0, 0.26f, 0.12f}}, 0.075f, 0.065f, skin);
    Vec3 hc{0, 0.32f, 0.18f}, hs{0.2f, 0.17f, 0.25f};
    Ellipsoid(H, hc, hs, skin);
    Eyes(H, hc, hs * 0.5f, 50, 15, 0.038f);
    Stick(H, {-0.05f, 0.28f, 0.29f}, {0.05f, 0.28f, 0.29f}, 0.006f, 0.006f, Shade(skin, 0.6f), 3);
    int t = r.AddTail({0, 0.02f, -0.48f}, 10);
    ConeTo(r.Mesh(t), {0, 0, 0}, {0, -0.04f, -0.1f}, 0.04f, skin, 5);
    return r.Done();
}

Entry Elephant() {
    const Color grey = C(0x9AA0A8), dark = C(0x858B94), inner = C(0xE7A9B0), ivory = C(0xFFF8E7);
    Rig r("Elephant", 0.6f);
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, {0.66f, 0.6f, 0.92f}, grey, Quat::identity(), 12, 8);
    auto legs = Legs4(r, {.hipX = 0.2f,
                          .frontZ = 0.28f,
                          .backZ = -0.28f,
                          .frontHipY = -0.12f,
                          .backHipY = -0.12f,
                          .topRadius = 0.115f,
                          .bottomRadius = 0.105f,
                          .leg = grey,
                          .foot = C(0xD8D3C8),
                          .footHeight = 0.05f});
    (void)legs;
    r.AddHead({0, 0.12f, 0.42f});
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.08f}, hs{0.44f, 0.42f, 0.38f};
    Ellipsoid(H, hc, hs, grey);
    for (float s : {-1.f, 1.f}) {
        // The big flapping ears.
        Ellipsoid(H, {s * 0.28f, 0.08f, -0.04f}, {0.05f, 0.54f, 0.46f}, dark, Ry(-s * 35), 10, 7);
        Ellipsoid(H, {s * 0.3f, 0.08f, -0.005f}, {0.03f, 0.42f, 0.34f}, inner, Ry(-s * 35), 8, 6);
        ConeTo(H, {s * 0.1f, -0.04f, 0.22f}, {s * 0.16f, -0.12f, 0.42f}, 0.035f, ivory, 6);
    }
    Eyes(H, hc, hs * 0.5f, 42, 14, 0.04f);
    // The trunk is its own part so it can sway.
    int trunk = r.b.Part("Trunk", r.head, {0, 0.04f, 0.25f});
    r.anim.extras.push_back({trunk, 0.1f, Vec3::right(), 10});
    Chain(r.Mesh(trunk),
          {{0, 0, 0}, {0, -0.15f, 0.1f}, {0, -0.3f, 0.13f}, {0, -0.42f, 0.17f}, {0, -0.46f, 0.25f}},
          0.1f, 0.05f, grey, 7);
    r.Mesh(trunk).Paint([=](Vec3 c, Vec3) { return std::sin(c.y * 70.f) > 0.8f ? dark : grey; });
    int t = r.AddTail({0, 0.05f, -0.45f}, 15);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.26f, -0.06f}, 0.025f, 0.015f, grey, 4);
    Ellipsoid(r.Mesh(t), {0, -0.28f, -0.065f}, {0.05f, 0.08f, 0.05f}, C(0x4A4D52), Quat::identity(),
              5, 4);
    return r.Done();
}

Entry Flamingo() {
    const Color pink = C(0xFF8FB1), deep = C(0xF06292), leg = C(0xE56B8F);
    Rig r("Flamingo", 0.74f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.28f, 0.46f}, pink, Rx(-8), 10, 7);
    BirdLegs(r, 0.05f, -0.06f, 0.0f, 0.018f, leg, 0.08f);
    // Knees: a small bump halfway down each leg.
    for (int i = 0; i < 2; ++i)
        Ball(r.Mesh(r.anim.legs[static_cast<size_t>(i)].part), {0, -0.36f, 0}, 0.028f, leg, 6, 4);
    r.AddHead({0, 0.06f, 0.18f}, Quat::identity(), 6);
    auto& H = r.Head();
    Chain(H, {{0, 0, 0}, {0, 0.14f, 0.08f}, {0, 0.28f, 0.0f}, {0, 0.42f, 0.02f}}, 0.04f, 0.032f,
          pink, 6);
    Vec3 hc{0, 0.47f, 0.05f};
    Ball(H, hc, 0.075f, pink);
    Eyes(H, hc, {0.075f, 0.075f, 0.075f}, 60, 12, 0.024f);
    // The bent beak: pale, with a black tip pointing down.
    Stick(H, {0, 0.47f, 0.11f}, {0, 0.44f, 0.19f}, 0.032f, 0.024f, C(0xFCE4EC), 5);
    ConeTo(H, {0, 0.44f, 0.18f}, {0, 0.37f, 0.22f}, 0.024f, kBlack, 5);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.12f, 0.05f, 0.02f}, 8);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.02f, -0.1f}, {0.07f, 0.18f, 0.36f}, deep, Rx(-10), 8,
                  6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.22f ? kBlack : deep; });
    }
    int t = r.AddTail({0, 0.04f, -0.22f}, 6);
    ConeTo(r.Mesh(t), {0, 0, 0}, {0, 0.04f, -0.14f}, 0.06f, pink, 5);
    return r.Done();
}

Entry Gazelle() {
    const Color tan = C(0xD2A064), belly = C(0xFAF3E6), band = C(0x5C3A21), horn = C(0x3B2F2F);
    Rig r("Gazelle", 0.64f);
    Ellipsoid(r.Torso(), {}, {0.26f, 0.3f, 0.62f}, tan, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < -0.07f) return belly;
        if (c.y < -0.025f) return band;  // the dark side stripe
        return tan;
    });
    Legs4(r, {.hipX = 0.08f,
              .frontHipY = -0.06f,
              .backHipY = -0.06f,
              .topRadius = 0.035f,
              .bottomRadius = 0.022f,
              .leg = tan,
              .foot = kBlack,
              .footHeight = 0.03f});
    r.AddHead({0, 0.1f, 0.25f});
    auto& H = r.Head();
    Stick(H, {0, -0.02f, 0}, {0, 0.25f, 0.08f}, 0.07f, 0.05f, tan);
    Vec3 hc{0, 0.3f, 0.13f}, hs{0.14f, 0.15f, 0.26f};
    Ellipsoid(H, hc, hs, tan, Rx(20), 8, 6);
    H.Paint([=](Vec3 c, Vec3) {
        return c.z > 0.18f && std::fabs(c.x) > 0.03f && c.y < 0.31f ? belly : tan;
    });
    Ball(H, {0, 0.27f, 0.25f}, 0.022f, kBlack);
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.08f, 0.37f, 0.06f}, {0.12f, 0.04f, 0.06f}, tan, Rz(-s * 30), 6, 4);
    // Long ringed horns curving back.
    size_t hornStart = H.triangleCount();
    for (float s : {-1.f, 1.f})
        Chain(H,
              {{s * 0.035f, 0.36f, 0.1f},
               {s * 0.05f, 0.52f, 0.05f},
               {s * 0.06f, 0.62f, -0.05f},
               {s * 0.07f, 0.66f, -0.01f}},
              0.022f, 0.01f, horn, 5);
    H.Paint([=](Vec3 c, Vec3) { return std::sin(c.y * 120.f) > 0.6f ? Shade(horn, 1.7f) : horn; },
            hornStart);
    Eyes(H, hc, hs * 0.5f, 62, 10, 0.03f);
    int t = r.AddTail({0, 0.08f, -0.3f}, 20);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.1f, -0.05f}, 0.025f, 0.015f, kBlack, 4);
    return r.Done();
}

Entry Hyena() {
    const Color sand = C(0xC8A66B), spot = C(0x5E4025), muzzle = C(0x4A3A2A);
    Rig r("Hyena", 0.52f);
    // Sloping back: front higher than the hind quarters.
    Ellipsoid(r.Torso(), {}, {0.36f, 0.4f, 0.74f}, sand, Rx(-9), 12, 8);
    auto spots = [=](Vec3 c, Vec3) {
        return Hash01(std::floor(c.x * 20.f), std::floor(c.y * 20.f), std::floor(c.z * 20.f)) < 0.3f
                   ? spot
                   : sand;
    };
    r.Torso().Paint(spots);
    Chain(r.Torso(), {{0, 0.16f, -0.2f}, {0, 0.22f, 0.05f}, {0, 0.24f, 0.3f}}, 0.035f, 0.05f,
          muzzle, 4);  // mane
    auto legs = Legs4(r, {.hipX = 0.11f,
                          .frontZ = 0.22f,
                          .backZ = -0.24f,
                          .frontHipY = 0.0f,
                          .backHipY = -0.14f,
                          .topRadius = 0.06f,
                          .bottomRadius = 0.045f,
                          .leg = sand,
                          .foot = muzzle});
    for (int id : legs.id) r.Mesh(id).Paint(spots);
    r.AddHead({0, 0.16f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.3f, 0.28f, 0.3f};
    Ellipsoid(H, hc, hs, sand);
    Block(H, {0, 0.02f, 0.22f}, {0.15f, 0.13f, 0.18f}, muzzle, 0.04f);
    Ball(H, {0, 0.07f, 0.31f}, 0.03f, kBlack);
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.11f, 0.25f, 0.0f}, {0.1f, 0.13f, 0.05f}, muzzle, Rz(-s * 20), 7, 5);
    Eyes(H, hc, hs * 0.5f, 30, 18, 0.045f);
    int t = r.AddTail({0, 0.02f, -0.36f}, 18);
    Chain(r.Mesh(t), {{0, 0, 0}, {0, -0.12f, -0.08f}, {0, -0.22f, -0.1f}}, 0.03f, 0.045f, muzzle,
          5);
    return r.Done();
}

Entry Ostrich() {
    const Color feathers = C(0x2E2B2F), plume = C(0xF7F5F0), skin = C(0xD9A5A0);
    Rig r("Ostrich", 0.7f);
    Ellipsoid(r.Torso(), {}, {0.46f, 0.38f, 0.56f}, feathers, Rx(-6), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z < -0.2f && c.y > -0.05f ? plume : feathers; });
    auto legs = BirdLegs(r, 0.1f, -0.08f, 0.0f, 0.038f, skin, 0.12f);
    for (int id : legs)
        Ellipsoid(r.Mesh(id), {0, -0.1f, 0}, {0.12f, 0.22f, 0.14f}, skin, Quat::identity(), 7, 5);
    r.AddHead({0, 0.12f, 0.22f}, Quat::identity(), 6);
    auto& H = r.Head();
    Chain(H, {{0, 0, 0}, {0, 0.22f, 0.06f}, {0, 0.4f, 0.06f}, {0, 0.52f, 0.1f}}, 0.05f, 0.03f, skin,
          6);
    Vec3 hc{0, 0.56f, 0.12f};
    Ellipsoid(H, hc, {0.13f, 0.12f, 0.15f}, skin);
    Eyes(H, hc, {0.065f, 0.06f, 0.075f}, 55, 12, 0.032f, 0.6f);
    Block(H, {0, 0.54f, 0.22f}, {0.07f, 0.035f, 0.1f}, C(0xE0B080), 0.012f);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.2f, 0.08f, 0}, 15);
        Ellipsoid(r.Mesh(w), {s * 0.03f, -0.06f, -0.08f}, {0.08f, 0.26f, 0.34f}, feathers, Rx(-15),
                  8, 6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.16f ? plume : feathers; });
    }
    return r.Done();
}

// Horse-shaped body shared by the zebra and the donkey; the painters (optional) colour the
// torso, legs and head before the eyes go in.
struct EquineLook {
    Color coat, belly, hoof, earTip, mane, muzzle;
    float earLength;
    FacetPainter torso, legs, head;
    int rings = 1;  // bands along legs and neck, for stripes
};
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
    if (k.head) H.Paint(k.head);
    Block(H, {0, 0.3f, 0.04f}, {0.05f, 0.36f, 0.1f}, k.mane, 0.02f, Rx(-22));
    Ellipsoid(H, {0, 0.22f, 0.4f}, {0.15f, 0.14f, 0.14f}, k.muzzle, Rx(30), 8, 6);
    for (float s : {-1.f, 1.f}) {
        if (k.earLength > 0.2f)
            ConeTo(H, {s * 0.08f, 0.36f + k.earLength * 0.85f, 0.13f},
                   {s * 0.09f, 0.4f + k.earLength * 1.02f, 0.12f}, 0.028f, k.earTip, 5);
        Ball(H, {s * 0.04f, 0.21f, 0.47f}, 0.014f, kBlack, 5, 4);
    }
    Eyes(H, hc + Vec3{0, 0.02f, -0.06f}, hs * 0.5f, 60, 12, 0.034f);
    int t = r.AddTail({0, 0.1f, -0.38f}, 20);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.26f, -0.1f}, 0.03f, 0.02f, k.coat, 5);
    Ellipsoid(r.Mesh(t), {0, -0.3f, -0.11f}, {0.07f, 0.14f, 0.07f}, k.mane, Quat::identity(), 6, 5);
}

Entry Zebra() {
    Rig r("Zebra", 0.66f);
    EquineLook k{kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, 0.14f, nullptr, nullptr, nullptr};
    k.rings = 9;
    // Every other ring of facets round the body is black; the rings sit at equal latitude
    // steps from the tail pole to the chest pole.
    k.torso = [](Vec3 c, Vec3) {
        float lat = std::asin(std::clamp(c.z / 0.4f, -1.f, 1.f)) * kRad2Deg;
        int ring = static_cast<int>(std::floor((lat + 90.f) / (180.f / 14.f)));
        return ring % 2 == 1 && ring < 13 ? kBlack : kWhite;
    };
    // Legs run from y = 0.04 down to the hoof top in nine equal rings.
    const float legTop = 0.04f, legBottom = -(0.66f - 0.08f - 0.05f);
    k.legs = [=](Vec3 c, Vec3) {
        if (c.y < legBottom) return kBlack;  // hoof
        int ring = static_cast<int>(std::floor((legTop - c.y) / ((legTop - legBottom) / 9.f)));
        return ring % 2 == 1 ? kBlack : kWhite;
    };
    // Neck bands follow the neck's axis and carry on across the face; the nose is dark.
    const Vec3 neckA{0, -0.04f, -0.02f}, neckB{0, 0.28f, 0.14f};
    k.head = [=](Vec3 c, Vec3) {
        if (c.z > 0.38f) return kBlack;
        Vec3 axis = neckB - neckA;
        float t = Dot(c - neckA, axis) / axis.sqrMagnitude();
        return static_cast<int>(std::floor(t * 9.f + 9.f)) % 2 == 1 ? kBlack : kWhite;
    };
    EquineBody(r, k);
    return r.Done();
}

Entry Crow() {
    const Color black = C(0x26262E), beak = C(0x3E3E46), sheen = C(0x3A3F5C);
    Rig r("Crow", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.32f, 0.32f, 0.52f}, black, Rx(-12), 10, 7);
    r.Torso().Paint([=](Vec3 c, Vec3 n) { return n.y > 0.6f || c.y > 0.1f ? sheen : black; });
    r.b.Info(r.torso).material = MaterialHint::Glossy;
    BirdLegs(r, 0.06f, -0.14f, 0.02f, 0.02f, beak, 0.08f);
    r.AddHead({0, 0.18f, 0.18f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.04f};
    Ball(H, hc, 0.15f, black, 10, 7);
    Eyes(H, hc, {0.15f, 0.15f, 0.15f}, 55, 14, 0.035f, 0.7f);
    ConeTo(H, {0, 0.05f, 0.14f}, {0, 0.02f, 0.34f}, 0.06f, beak, 6);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.15f, 0.08f, 0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.1f}, {0.06f, 0.24f, 0.42f}, black, Rx(-10), 8,
                  6);
    }
    int t = r.AddTail({0, 0.02f, -0.24f}, 8, Vec3::forward());
    r.Mesh(t).Add(Wedge({0.2f, 0.04f, 0.26f}, black), {0, -0.02f, -0.12f}, Rx(-15));
    return r.Done();
}

Entry Fox() {
    const Color orange = C(0xE8702A), white = C(0xFFF6EA), sock = C(0x2B2B30);
    Rig r("Fox", 0.42f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.3f, 0.66f}, orange, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.18f && c.y < 0.04f ? white : orange; });
    auto legs = Legs4(r, {.hipX = 0.09f,
                          .frontHipY = -0.06f,
                          .backHipY = -0.06f,
                          .topRadius = 0.045f,
                          .bottomRadius = 0.035f,
                          .leg = orange,
                          .foot = sock});
    for (int id : legs.id)
        r.Mesh(id).Paint([=](Vec3 c, Vec3) { return c.y < -0.16f ? sock : orange; });
    r.AddHead({0, 0.14f, 0.3f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.3f, 0.26f, 0.28f};
    Ellipsoid(H, hc, hs, orange);
    ConeTo(H, {0, 0.04f, 0.1f}, {0, 0.03f, 0.34f}, 0.1f, orange, 7);  // pointed muzzle
    H.Paint([=](Vec3 c, Vec3) { return c.y < 0.04f && c.z > 0.08f ? white : orange; });
    Ball(H, {0, 0.04f, 0.34f}, 0.028f, kBlack);
    for (float s : {-1.f, 1.f}) {
        ConeTo(H, {s * 0.08f, 0.17f, 0.02f}, {s * 0.12f, 0.36f, 0.0f}, 0.065f, orange, 4);
        ConeTo(H, {s * 0.112f, 0.3f, 0.005f}, {s * 0.12f, 0.365f, 0.0f}, 0.025f, sock, 4);
    }
    Eyes(H, hc, hs * 0.5f, 30, 18, 0.042f);
    // The bushy tail with its white tip.
    int t = r.AddTail({0, 0.02f, -0.3f}, 18);
    Ellipsoid(r.Mesh(t), {0, -0.06f, -0.22f}, {0.16f, 0.17f, 0.5f}, orange, Rx(-18), 10, 7);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.z < -0.36f ? white : orange; });
    return r.Done();
}

Entry Hog() {
    const Color pink = C(0xF4A6B5), snout = C(0xE7849A), hoof = C(0x6D4C41);
    Rig r("Hog", 0.4f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.46f, 0.76f}, pink, Quat::identity(), 12, 8);
    Legs4(r, {.hipX = 0.14f,
              .frontZ = 0.22f,
              .backZ = -0.22f,
              .frontHipY = -0.1f,
              .backHipY = -0.1f,
              .topRadius = 0.07f,
              .bottomRadius = 0.06f,
              .leg = pink,
              .foot = hoof});
    r.AddHead({0, 0.06f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.38f, 0.36f, 0.34f};
    Ellipsoid(H, hc, hs, pink);
    // The flat pink snout with two nostrils.
    H.Add(Cylinder(0.095f, 0.09f, 10, snout), {0, 0.04f, 0.24f}, AlongY({0, 0, 1}));
    for (float s : {-1.f, 1.f}) {
        Ball(H, {s * 0.035f, 0.04f, 0.285f}, 0.018f, C(0x8E4A5A), 5, 4);
        ConeTo(H, {s * 0.12f, 0.2f, 0.02f}, {s * 0.17f, 0.3f, 0.14f}, 0.07f, snout, 4);
    }
    Eyes(H, hc, hs * 0.5f, 30, 22, 0.04f);
    int t = r.AddTail({0, 0.08f, -0.37f}, 25);
    r.Mesh(t).Add(Torus(0.045f, 0.014f, 10, 4, pink), {0, 0.03f, -0.04f}, Rx(80));
    return r.Done();
}

Entry Hornbill() {
    const Color black = C(0x26262E), white = C(0xF7F5F0), beak = C(0xFFC21A), casque = C(0xFF7A1A);
    Rig r("Hornbill", 0.44f);
    Ellipsoid(r.Torso(), {}, {0.3f, 0.34f, 0.5f}, black, Rx(-12), 10, 7);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y < -0.06f && c.z > -0.1f ? white : black; });
    BirdLegs(r, 0.06f, -0.15f, 0.02f, 0.02f, C(0x5A5A62), 0.07f);
    r.AddHead({0, 0.2f, 0.14f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.02f};
    Ball(H, hc, 0.14f, black, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 55, 10, 0.034f);
    // The huge curved bill with the casque riding on top of it.
    Chain(H, {{0, 0.03f, 0.1f}, {0, 0.02f, 0.26f}, {0, -0.04f, 0.4f}}, 0.07f, 0.02f, beak, 7);
    size_t casqueStart = H.triangleCount();
    Ellipsoid(H, {0, 0.12f, 0.2f}, {0.08f, 0.1f, 0.3f}, casque, Rx(8), 8, 6);
    H.Paint([=](Vec3 c, Vec3) { return c.z > 0.28f ? beak : casque; }, casqueStart);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.14f, 0.08f, 0.02f});
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.1f}, {0.06f, 0.24f, 0.4f}, black, Rx(-10), 8,
                  6);
    }
    int t = r.AddTail({0, 0.0f, -0.22f}, 8, Vec3::forward());
    Block(r.Mesh(t), {0, -0.05f, -0.2f}, {0.16f, 0.04f, 0.4f}, black, 0.015f, Rx(-20));
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.z < -0.28f && c.z > -0.34f ? white : black; });
    return r.Done();
}

Entry Owl() {
    const Color brown = C(0x8B5E3C), belly = C(0xD9B48F), face = C(0xEBD7B5), beak = C(0xE8A317);
    Rig r("Owl", 0.36f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.58f, 0.44f}, brown, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.z > 0.08f && c.y < 0.12f)
            return Hash01(std::floor(c.x * 25.f), std::floor(c.y * 25.f), 1.f) < 0.25f ? brown
                                                                                       : belly;
        return brown;
    });
    auto legs = BirdLegs(r, 0.09f, -0.24f, 0.08f, 0.03f, beak, 0.06f);
    (void)legs;
    r.AddHead({0, 0.28f, 0.0f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.0f}, hs{0.46f, 0.38f, 0.4f};
    Ellipsoid(H, hc, hs, brown, Quat::identity(), 12, 8);
    Ellipsoid(H, {0, 0.06f, 0.12f}, {0.38f, 0.3f, 0.18f}, face, Quat::identity(), 10, 7);
    // The big round eyes.
    for (float s : {-1.f, 1.f}) {
        Vec3 e{s * 0.085f, 0.09f, 0.2f};
        H.Add(UVSphere(0.08f, 10, 7, palette::kEyeWhite), e);
        H.Add(UVSphere(0.05f, 8, 6, palette::kPupil), e + Vec3{0, 0, 0.042f});
        ConeTo(H, {s * 0.14f, 0.2f, 0.0f}, {s * 0.2f, 0.36f, -0.02f}, 0.05f, brown, 4);
    }
    ConeTo(H, {0, 0.04f, 0.2f}, {0, -0.04f, 0.27f}, 0.035f, beak, 5);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.22f, 0.12f, -0.02f}, 10);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.14f, -0.02f}, {0.08f, 0.4f, 0.3f}, Shade(brown, 0.85f),
                  Quat::identity(), 8, 6);
    }
    return r.Done();
}

Entry Wolf() {
    const Color grey = C(0x8A8F98), light = C(0xDDE0E4), dark = C(0x5F646C);
    Rig r("Wolf", 0.56f);
    Ellipsoid(r.Torso(), {}, {0.34f, 0.38f, 0.8f}, grey, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.y < -0.08f) return light;
        if (c.y > 0.12f) return dark;
        return grey;
    });
    Legs4(r, {.hipX = 0.1f,
              .frontZ = 0.26f,
              .backZ = -0.26f,
              .frontHipY = -0.06f,
              .backHipY = -0.06f,
              .topRadius = 0.055f,
              .bottomRadius = 0.042f,
              .leg = grey,
              .foot = light});
    r.AddHead({0, 0.16f, 0.38f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.32f, 0.3f, 0.32f};
    Ellipsoid(H, hc, hs, grey);
    Block(H, {0, 0.02f, 0.22f}, {0.14f, 0.12f, 0.24f}, light, 0.04f);
    Ball(H, {0, 0.07f, 0.34f}, 0.03f, kBlack);
    for (float s : {-1.f, 1.f})
        ConeTo(H, {s * 0.09f, 0.2f, 0.0f}, {s * 0.12f, 0.38f, -0.02f}, 0.07f, dark, 4);
    Eyes(H, hc, hs * 0.5f, 28, 20, 0.042f);
    int t = r.AddTail({0, 0.06f, -0.38f}, 14);
    Ellipsoid(r.Mesh(t), {0, -0.14f, -0.14f}, {0.14f, 0.14f, 0.42f}, grey, Rx(-40), 8, 6);
    r.Mesh(t).Paint([=](Vec3 c, Vec3) { return c.y < -0.24f ? dark : grey; });
    return r.Done();
}

Entry Chick() {
    const Color yellow = C(0xFFD93B), orange = C(0xFF9F1C);
    Rig r("Chick", 0.26f);
    Ellipsoid(r.Torso(), {}, {0.4f, 0.38f, 0.42f}, yellow, Quat::identity(), 10, 7);
    BirdLegs(r, 0.07f, -0.12f, 0.03f, 0.02f, orange, 0.06f);
    r.AddHead({0, 0.2f, 0.06f}, Quat::identity(), 8);
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.0f};
    Ball(H, hc, 0.16f, yellow, 10, 7);
    Eyes(H, hc, {0.16f, 0.16f, 0.16f}, 35, 12, 0.04f, 0.65f);
    ConeTo(H, {0, 0.05f, 0.14f}, {0, 0.04f, 0.24f}, 0.045f, orange, 5);
    for (float a : {-20.f, 0.f, 20.f})
        ConeTo(H, {0, 0.22f, 0}, Vec3{0, 0.22f, 0} + Rz(a) * Vec3{0, 0.1f, 0}, 0.025f, yellow, 4);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.18f, 0.04f, 0}, 20);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.02f}, {0.06f, 0.18f, 0.2f},
                  Shade(yellow, 0.95f), Quat::identity(), 7, 5);
    }
    return r.Done();
}

Entry Cow() {
    const Color white = C(0xF7F7F2), patch = kBlack, muzzle = C(0xF4B6C2), horn = C(0xEFE6D0);
    Rig r("Cow", 0.62f);
    Ellipsoid(r.Torso(), {}, {0.5f, 0.5f, 0.95f}, white, Quat::identity(), 12, 8);
    // Black patches: a few blobs on the flanks.
    const std::array<Vec3, 6> blobs = {Vec3{0.22f, 0.08f, 0.2f}, {-0.24f, 0.02f, -0.18f},
                                       {0.2f, -0.05f, -0.3f},    {-0.15f, 0.18f, 0.25f},
                                       {0.05f, 0.24f, -0.05f},   {-0.22f, -0.1f, 0.32f}};
    r.Torso().Paint([=](Vec3 c, Vec3) {
        for (auto& b : blobs)
            if ((c - b).magnitude() < 0.16f) return patch;
        return white;
    });
    auto legs = Legs4(r, {.hipX = 0.15f,
                          .frontZ = 0.3f,
                          .backZ = -0.3f,
                          .frontHipY = -0.1f,
                          .backHipY = -0.1f,
                          .topRadius = 0.07f,
                          .bottomRadius = 0.06f,
                          .leg = white,
                          .foot = C(0x4A4D52),
                          .footHeight = 0.05f});
    r.Mesh(legs.id[0]).Paint([=](Vec3 c, Vec3) { return c.y > -0.25f ? patch : white; });
    r.Mesh(legs.id[3]).Paint([=](Vec3 c, Vec3) { return c.y > -0.2f ? patch : white; });
    // Udder under the belly.
    Ellipsoid(r.Torso(), {0, -0.24f, -0.22f}, {0.18f, 0.1f, 0.16f}, muzzle, Quat::identity(), 7, 5);
    r.AddHead({0, 0.12f, 0.46f});
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.06f}, hs{0.32f, 0.32f, 0.34f};
    Ellipsoid(H, hc, hs, white);
    H.Paint([=](Vec3 c, Vec3) { return c.x > 0.02f && c.y > 0.1f ? patch : white; });
    Ellipsoid(H, {0, -0.02f, 0.2f}, {0.3f, 0.2f, 0.16f}, muzzle);
    for (float s : {-1.f, 1.f}) {
        Ball(H, {s * 0.06f, -0.0f, 0.28f}, 0.02f, C(0x8E4A5A), 5, 4);
        ConeTo(H, {s * 0.1f, 0.22f, 0.02f}, {s * 0.2f, 0.3f, 0.0f}, 0.035f, horn, 5);
        Ellipsoid(H, {s * 0.2f, 0.14f, 0.0f}, {0.14f, 0.06f, 0.09f}, white, Rz(-s * 15), 6, 4);
    }
    Eyes(H, hc, hs * 0.5f, 38, 20, 0.042f);
    int t = r.AddTail({0, 0.14f, -0.46f}, 18);
    Stick(r.Mesh(t), {0, 0, 0}, {0, -0.4f, -0.06f}, 0.022f, 0.016f, white, 4);
    Ellipsoid(r.Mesh(t), {0, -0.44f, -0.065f}, {0.06f, 0.1f, 0.06f}, patch, Quat::identity(), 6, 4);
    return r.Done();
}

Entry Donkey() {
    const Color grey = C(0x9C9590), light = C(0xDAD4CE), dark = C(0x4E4946);
    Rig r("Donkey", 0.58f);
    EquineLook k{grey, light, dark, dark, dark, light, 0.3f, nullptr, nullptr, nullptr};
    // A dark stripe along the back.
    k.torso = [=](Vec3 c, Vec3) {
        if (c.y < -0.12f) return light;
        if (c.y > 0.17f && std::fabs(c.x) < 0.07f) return dark;
        return grey;
    };
    EquineBody(r, k);
    return r.Done();
}

Entry Duck() {
    const Color white = C(0xFFFFFF), orange = C(0xFF9F1C), grey = C(0xD9DEE5);
    Rig r("Duck", 0.34f);
    r.anim.waddleDegrees = 8;
    Ellipsoid(r.Torso(), {}, {0.4f, 0.34f, 0.58f}, white, Rx(-6), 10, 7);
    // Short upturned tail.
    r.Torso().Add(Cone(0.1f, 0.18f, 6, white), {0, 0.08f, -0.3f}, AlongY({0, 0.6f, -1}));
    WebbedLegs(r, 0.08f, -0.12f, 0.02f, 0.022f, orange, {0.1f, 0.02f, 0.12f});
    r.AddHead({0, 0.14f, 0.2f}, Quat::identity(), 8);
    auto& H = r.Head();
    Stick(H, {0, -0.02f, 0}, {0, 0.12f, 0.02f}, 0.08f, 0.07f, white);
    Vec3 hc{0, 0.18f, 0.04f};
    Ball(H, hc, 0.14f, white, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 50, 12, 0.034f, 0.65f);
    Block(H, {0, 0.14f, 0.2f}, {0.14f, 0.045f, 0.16f}, orange, 0.015f);  // flat bill
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.17f, 0.04f, 0.0f});
        Ellipsoid(r.Mesh(w), {s * 0.01f, -0.04f, -0.06f}, {0.06f, 0.2f, 0.36f}, white, Rx(-8), 8,
                  6);
        r.Mesh(w).Paint([=](Vec3 c, Vec3) { return c.z < -0.18f ? grey : white; });
    }
    return r.Done();
}

Entry Hen() {
    const Color brown = C(0xB5562E), tail = C(0x5A2A1A), red = C(0xE5484D), yellow = C(0xF2B33D);
    Rig r("Hen", 0.38f);
    Ellipsoid(r.Torso(), {}, {0.4f, 0.4f, 0.5f}, brown, Rx(-6), 10, 7);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        return Hash01(std::floor(c.x * 18.f), std::floor(c.y * 18.f), std::floor(c.z * 18.f)) < 0.2f
                   ? Shade(brown, 1.2f)
                   : brown;
    });
    BirdLegs(r, 0.07f, -0.16f, 0.02f, 0.022f, yellow, 0.07f);
    r.AddHead({0, 0.2f, 0.16f}, Quat::identity(), 10);
    auto& H = r.Head();
    Vec3 hc{0, 0.08f, 0.02f};
    Ball(H, hc, 0.14f, brown, 10, 7);
    Eyes(H, hc, {0.14f, 0.14f, 0.14f}, 50, 14, 0.034f, 0.65f);
    ConeTo(H, {0, 0.07f, 0.12f}, {0, 0.04f, 0.22f}, 0.04f, yellow, 5);
    // Red comb on top, wattle below the beak.
    for (int i = 0; i < 3; ++i)
        Ball(H, {0, 0.22f + (i == 1 ? 0.02f : 0.0f), 0.06f - 0.05f * static_cast<float>(i)}, 0.045f,
             red, 6, 5);
    Ellipsoid(H, {0, -0.02f, 0.13f}, {0.05f, 0.09f, 0.05f}, red, Quat::identity(), 6, 4);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.17f, 0.06f, 0}, 15);
        Ellipsoid(r.Mesh(w), {s * 0.02f, -0.06f, -0.04f}, {0.06f, 0.22f, 0.32f},
                  Shade(brown, 0.85f), Rx(-8), 8, 6);
    }
    int t = r.AddTail({0, 0.06f, -0.2f}, 8, Vec3::forward());
    for (float a : {-18.f, 0.f, 18.f})
        Ellipsoid(r.Mesh(t), Rz(a) * Vec3{0, 0.14f, -0.06f}, {0.05f, 0.32f, 0.12f}, tail,
                  Rz(a) * Rx(-25), 6, 5);
    return r.Done();
}

Entry Sheep() {
    const Color wool = C(0xF5F3EE), face = C(0x2B2B30);
    Rig r("Sheep", 0.5f);
    // Woolly puffs round a core.
    Ellipsoid(r.Torso(), {}, {0.46f, 0.42f, 0.7f}, wool, Quat::identity(), 10, 7);
    const std::array<Vec3, 10> puffs = {Vec3{0, 0.16f, 0.2f},   {0, 0.18f, -0.1f},
                                        {0.16f, 0.08f, 0.14f},  {-0.16f, 0.08f, 0.14f},
                                        {0.17f, 0.06f, -0.18f}, {-0.17f, 0.06f, -0.18f},
                                        {0.12f, -0.1f, 0.02f},  {-0.12f, -0.1f, 0.02f},
                                        {0, 0.02f, -0.32f},     {0, 0.06f, 0.3f}};
    for (size_t i = 0; i < puffs.size(); ++i)
        r.Torso().Add(Icosphere(0.15f + 0.02f * static_cast<float>(i % 3), 1,
                                Shade(wool, 0.97f + 0.03f * static_cast<float>(i % 2))),
                      puffs[i]);
    Legs4(r, {.hipX = 0.12f,
              .topRadius = 0.04f,
              .bottomRadius = 0.035f,
              .leg = face,
              .foot = face,
              .footHeight = 0.0f});
    r.AddHead({0, 0.12f, 0.34f});
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.1f}, hs{0.2f, 0.24f, 0.28f};
    Ellipsoid(H, hc, hs, face, Rx(20), 8, 6);
    H.Add(Icosphere(0.1f, 1, wool), {0, 0.18f, 0.04f});  // tuft on the head
    for (float s : {-1.f, 1.f})
        Ellipsoid(H, {s * 0.13f, 0.1f, 0.04f}, {0.14f, 0.05f, 0.07f}, face, Rz(-s * 20), 6, 4);
    Eyes(H, hc, hs * 0.5f, 45, 15, 0.036f);
    int t = r.AddTail({0, 0.06f, -0.4f}, 20);
    r.Mesh(t).Add(Icosphere(0.07f, 1, wool));
    return r.Done();
}

Entry MuskOx() {
    const Color coat = C(0x3E2B1F), shag = C(0x2E1F16), boss = C(0xD9CBB0), legs = C(0xCDB89A);
    Rig r("Musk Ox", 0.56f);
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, {0.6f, 0.54f, 0.9f}, coat, Quat::identity(), 12, 8);
    Ellipsoid(r.Torso(), {0, 0.2f, 0.22f}, {0.48f, 0.34f, 0.42f}, coat, Quat::identity(), 10, 6);
    // The long shaggy skirt that hangs almost to the ground.
    MeshData skirt =
        Lathe({{0.2f, -0.4f}, {0.35f, -0.4f}, {0.32f, -0.1f}, {0.27f, 0.06f}}, 12, shag);
    r.Torso().Add(skirt, {}, Quat::identity(), {1, 1, 1.5f});
    r.Torso().Paint([=](Vec3 c, Vec3) {
        return c.y < -0.12f && Hash01(std::floor(c.x * 30.f), 0, std::floor(c.z * 30.f)) < 0.35f
                   ? coat
                   : (c.y < -0.12f ? shag : coat);
    });
    Legs4(r, {.hipX = 0.15f,
              .frontZ = 0.26f,
              .backZ = -0.26f,
              .frontHipY = -0.14f,
              .backHipY = -0.14f,
              .topRadius = 0.075f,
              .bottomRadius = 0.065f,
              .leg = legs,
              .foot = C(0x3A3A3A)});
    r.AddHead({0, 0.02f, 0.44f});
    auto& H = r.Head();
    Vec3 hc{0, -0.02f, 0.08f}, hs{0.3f, 0.32f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    Ellipsoid(H, {0, -0.1f, 0.22f}, {0.18f, 0.14f, 0.1f}, C(0x6B5A4A));
    Block(H, {0, 0.14f, 0.06f}, {0.3f, 0.06f, 0.14f}, boss, 0.025f);
    // Horns: flat boss, then down beside the face and up at the tips.
    for (float s : {-1.f, 1.f})
        Chain(H,
              {{s * 0.14f, 0.14f, 0.06f},
               {s * 0.22f, 0.06f, 0.06f},
               {s * 0.22f, -0.1f, 0.1f},
               {s * 0.27f, -0.06f, 0.18f}},
              0.045f, 0.018f, boss, 5);
    Eyes(H, hc, hs * 0.5f, 42, 10, 0.036f);
    return r.Done();
}

Entry Penguin() {
    const Color black = C(0x23232B), white = C(0xFFFFFF), orange = C(0xFF9F1C);
    Rig r("Penguin", 0.44f);
    r.anim.waddleDegrees = 10;
    Ellipsoid(r.Torso(), {}, {0.44f, 0.7f, 0.42f}, black, Quat::identity(), 12, 9);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        float front = c.z / 0.21f, side = std::fabs(c.x) / 0.22f;
        return front > 0.15f && side < 0.8f ? white : black;
    });
    WebbedLegs(r, 0.09f, -0.32f, 0.04f, 0.03f, orange, {0.1f, 0.025f, 0.14f});
    r.AddHead({0, 0.34f, 0.0f}, Quat::identity(), 6);
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.0f};
    Ball(H, hc, 0.17f, black, 10, 7);
    Eyes(H, hc, {0.17f, 0.17f, 0.17f}, 30, 14, 0.04f);
    ConeTo(H, {0, 0.04f, 0.14f}, {0, 0.02f, 0.28f}, 0.045f, orange, 5);
    for (float s : {-1.f, 1.f}) {
        int w = r.AddWing(s, {s * 0.2f, 0.14f, 0.0f}, 20);
        Ellipsoid(r.Mesh(w), {s * 0.03f, -0.18f, 0.0f}, {0.05f, 0.4f, 0.16f}, black, Rz(s * 12), 8,
                  6);
    }
    return r.Done();
}

Entry PolarBear() {
    const Color fur = C(0xF4F1E6), shade = C(0xE3DDCB);
    Rig r("Polar Bear", 0.55f);
    r.anim.cycleSeconds = 1.1f;
    Ellipsoid(r.Torso(), {}, {0.58f, 0.54f, 0.95f}, fur, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.y < -0.15f ? shade : fur; });
    Legs4(r, {.hipX = 0.16f,
              .frontZ = 0.3f,
              .backZ = -0.3f,
              .frontHipY = -0.12f,
              .backHipY = -0.12f,
              .topRadius = 0.1f,
              .bottomRadius = 0.09f,
              .leg = fur,
              .foot = shade,
              .footHeight = 0.05f});
    r.AddHead({0, 0.06f, 0.48f});
    auto& H = r.Head();
    Vec3 hc{0, 0.1f, 0.06f}, hs{0.34f, 0.3f, 0.34f};
    Ellipsoid(H, hc, hs, fur);
    Ellipsoid(H, {0, 0.04f, 0.22f}, {0.16f, 0.14f, 0.2f}, fur);
    Ball(H, {0, 0.08f, 0.32f}, 0.035f, kBlack);
    for (float s : {-1.f, 1.f}) Ball(H, {s * 0.12f, 0.24f, 0.02f}, 0.055f, shade);
    Eyes(H, hc, hs * 0.5f, 28, 20, 0.036f, 0.7f);
    int t = r.AddTail({0, 0.06f, -0.46f}, 10);
    r.Mesh(t).Add(Icosphere(0.06f, 1, fur));
    return r.Done();
}

Entry Reindeer() {
    const Color coat = C(0x8C6A4F), ruff = C(0xEDE6DA), antler = C(0xC9A77C), dark = C(0x4A3728);
    Rig r("Reindeer", 0.6f);
    Ellipsoid(r.Torso(), {}, {0.38f, 0.42f, 0.8f}, coat, Quat::identity(), 12, 8);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        if (c.z > 0.24f && c.y < 0.1f) return ruff;
        return c.y < -0.14f ? Shade(coat, 0.8f) : coat;
    });
    auto legs = Legs4(r, {.hipX = 0.11f,
                          .frontZ = 0.26f,
                          .backZ = -0.26f,
                          .topRadius = 0.055f,
                          .bottomRadius = 0.042f,
                          .leg = coat,
                          .foot = dark,
                          .footHeight = 0.05f});
    for (int id : legs.id)
        r.Mesh(id).Paint([=](Vec3 c, Vec3) { return c.y < -0.3f ? dark : coat; });
    r.AddHead({0, 0.12f, 0.34f});
    auto& H = r.Head();
    Stick(H, {0, -0.04f, -0.02f}, {0, 0.24f, 0.1f}, 0.1f, 0.075f, coat, 7);
    Ellipsoid(H, {0, 0.06f, 0.06f}, {0.22f, 0.24f, 0.2f}, ruff);
    Vec3 hc{0, 0.3f, 0.2f}, hs{0.18f, 0.2f, 0.32f};
    Ellipsoid(H, hc, hs, coat, Rx(25), 8, 6);
    Ball(H, {0, 0.24f, 0.34f}, 0.035f, kBlack);
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.11f, 0.38f, 0.12f}, {0.12f, 0.04f, 0.06f}, coat, Rz(-s * 25), 6, 4);
        // Antlers: a beam sweeping up and back with three tines.
        Chain(H,
              {{s * 0.05f, 0.38f, 0.14f},
               {s * 0.14f, 0.5f, 0.06f},
               {s * 0.22f, 0.64f, -0.04f},
               {s * 0.22f, 0.76f, 0.0f}},
              0.025f, 0.014f, antler, 5);
        Stick(H, {s * 0.08f, 0.43f, 0.11f}, {s * 0.1f, 0.5f, 0.22f}, 0.016f, 0.008f, antler, 4);
        Stick(H, {s * 0.15f, 0.52f, 0.05f}, {s * 0.18f, 0.64f, 0.14f}, 0.016f, 0.008f, antler, 4);
        Stick(H, {s * 0.21f, 0.62f, -0.03f}, {s * 0.3f, 0.72f, 0.04f}, 0.014f, 0.007f, antler, 4);
    }
    Eyes(H, hc + Vec3{0, 0.02f, -0.06f}, hs * 0.5f, 60, 12, 0.034f);
    int t = r.AddTail({0, 0.1f, -0.4f}, 20);
    Ellipsoid(r.Mesh(t), {0, -0.02f, -0.03f}, {0.08f, 0.1f, 0.06f}, ruff, Quat::identity(), 6, 4);
    return r.Done();
}

// Seal-like body with flippers, shared by the sea lion and the walrus. The torso is raised at
// the front by `lift` degrees; the front flippers prop up the chest, the hind ones trail behind.
void Pinniped(Rig& r, Vec3 torsoSize, float lift, Color coat, Color flipper, float flipperSize) {
    r.anim.cycleSeconds = 1.2f;
    Ellipsoid(r.Torso(), {}, torsoSize, coat, Rx(-lift), 12, 8);
    const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
    const float phases[4] = {0, 0.5f, 0.5f, 0};
    Vec3 axis = Rx(-lift) * Vec3{0, 0, 1}, down = Rx(-lift) * Vec3{0, -1, 0};
    float hz = torsoSize.z * 0.5f, hy = torsoSize.y * 0.5f;
    Vec3 chest = axis * (hz * 0.35f) + down * (hy * 0.5f);
    Vec3 tail = axis * (-hz * 0.8f) + down * (hy * 0.45f);
    for (int i = 0; i < 4; ++i) {
        float s = i % 2 == 0 ? -1.f : 1.f;
        bool front = i < 2;
        Vec3 hip = front ? Vec3{s * torsoSize.x * 0.36f, chest.y, chest.z}
                         : Vec3{s * 0.07f, tail.y, tail.z};
        int l = r.AddLeg(names[i], hip, phases[i], 20);
        float len = r.bodyY + hip.y;  // down to the ground
        if (front) {
            // A broad paddle from the shoulder out and down to the ground.
            Vec3 dir = Vec3{s * 0.55f, -1.f, 0.25f}.normalized();
            float reach = len / -dir.y;
            Ellipsoid(r.Mesh(l), dir * (reach * 0.45f), {0.06f, reach * 1.1f, flipperSize * 1.2f},
                      flipper, AlongY(dir), 8, 6);
        } else {
            Ellipsoid(r.Mesh(l), {s * 0.07f, -len + 0.03f, -0.1f},
                      {0.16f, 0.05f, flipperSize * 1.4f}, flipper, Ry(s * 25), 8, 6);
            Stick(r.Mesh(l), {0, 0.02f, 0}, {s * 0.04f, -len + 0.04f, -0.06f}, 0.07f, 0.045f, coat,
                  6);
        }
    }
}

Entry SeaLion() {
    const Color coat = C(0x5A3D2B), light = C(0x7A5540);
    Rig r("Sea Lion", 0.36f);
    Pinniped(r, {0.36f, 0.36f, 0.92f}, 32, coat, Shade(coat, 0.8f), 0.18f);
    r.Torso().Paint([=](Vec3 c, Vec3) { return c.z > 0.1f && c.y < 0.12f ? light : coat; });
    r.b.Info(r.torso).material = MaterialHint::Glossy;
    r.AddHead({0, 0.34f, 0.3f}, Rx(8), 8);
    auto& H = r.Head();
    Stick(H, {0, -0.16f, -0.06f}, {0, 0.02f, 0.0f}, 0.13f, 0.1f, coat, 8);
    Vec3 hc{0, 0.08f, 0.04f}, hs{0.22f, 0.22f, 0.28f};
    Ellipsoid(H, hc, hs, coat);
    Ellipsoid(H, {0, 0.04f, 0.17f}, {0.13f, 0.1f, 0.12f}, light);
    Ball(H, {0, 0.08f, 0.23f}, 0.025f, kBlack);
    for (float s : {-1.f, 1.f})
        for (float dy : {0.0f, 0.02f})
            Stick(H, {s * 0.05f, 0.03f + dy, 0.21f}, {s * 0.16f, 0.02f + dy * 2.f, 0.2f}, 0.004f,
                  0.003f, C(0xE8E2D6), 3);
    Eyes(H, hc, hs * 0.5f, 32, 16, 0.04f, 0.72f);
    return r.Done();
}

Entry Walrus() {
    const Color coat = C(0xA9745A), pad = C(0xD7A98C), tusk = C(0xFFF8E7);
    Rig r("Walrus", 0.38f);
    Pinniped(r, {0.62f, 0.5f, 0.92f}, 14, coat, Shade(coat, 0.82f), 0.2f);
    r.Torso().Paint([=](Vec3 c, Vec3) {
        return Hash01(std::floor(c.x * 16.f), std::floor(c.y * 16.f), std::floor(c.z * 16.f)) < 0.2f
                   ? Shade(coat, 0.9f)
                   : coat;
    });
    r.AddHead({0, 0.2f, 0.36f}, Quat::identity(), 6);
    auto& H = r.Head();
    Vec3 hc{0, 0.06f, 0.04f}, hs{0.4f, 0.36f, 0.34f};
    Ellipsoid(H, hc, hs, coat);
    // Whisker pads, the long white tusks and the bristles.
    for (float s : {-1.f, 1.f}) {
        Ellipsoid(H, {s * 0.07f, -0.02f, 0.18f}, {0.15f, 0.13f, 0.12f}, pad);
        ConeTo(H, {s * 0.05f, -0.06f, 0.2f}, {s * 0.07f, -0.34f, 0.26f}, 0.028f, tusk, 6);
        Stick(H, {s * 0.1f, -0.02f, 0.23f}, {s * 0.2f, -0.05f, 0.24f}, 0.005f, 0.004f, tusk, 3);
    }
    Ball(H, {0, 0.05f, 0.22f}, 0.03f, C(0x5A3A2A));
    Eyes(H, hc, hs * 0.5f, 40, 25, 0.034f, 0.72f);
    return r.Done();
}

struct Kind {
    const char* name;
    Entry (*build)();
};

// Same order as the animal enumeration: index = kind value.
constexpr std::array<Kind, 29> kKinds = {{
    {"Cat", Cat},           {"Dog", Dog},
    {"Parrot", Parrot},     {"Rabbit", Rabbit},
    {"Tortoise", Tortoise}, {"Elephant", Elephant},
    {"Flamingo", Flamingo}, {"Gazelle", Gazelle},
    {"Hyena", Hyena},       {"Ostrich", Ostrich},
    {"Zebra", Zebra},       {"Crow", Crow},
    {"Fox", Fox},           {"Hog", Hog},
    {"Hornbill", Hornbill}, {"Owl", Owl},
    {"Wolf", Wolf},         {"Chick", Chick},
    {"Cow", Cow},           {"Donkey", Donkey},
    {"Duck", Duck},         {"Hen", Hen},
    {"Sheep", Sheep},       {"Musk Ox", MuskOx},
    {"Penguin", Penguin},   {"Polar Bear", PolarBear},
    {"Reindeer", Reindeer}, {"Sea Lion", SeaLion},
    {"Walrus", Walrus},
}};

int CheckKind(int kind) {
    if (kind >= 0 && kind < static_cast<int>(kKinds.size())) return kind;
    Debug::LogErrorf("Animal kind {} out of range 0..{}; using 0", kind, kKinds.size() - 1);
    return 0;
}

const Entry& Get(int kind) {
    static std::array<std::optional<Entry>, 29> cache;  // main thread only
    auto k = static_cast<size_t>(CheckKind(kind));
    if (!cache[k]) cache[k] = kKinds[k].build();
    return *cache[k];
}

}  // namespace

int AnimalKindCount() { return static_cast<int>(kKinds.size()); }
ModelDef Animal(int kind) { return Get(kind).model; }
AnimalAnimation AnimalAnim(int kind) { return Get(kind).anim; }
const char* AnimalName(int kind) { return kKinds[static_cast<size_t>(CheckKind(kind))].name; }

}  // namespace wm::models
