/*
 * Assembles low-poly level models in code: a builder adds primitives to a MeshBuilder, recolours
 * facets by their centre and normal, then wraps the mesh into a ModelDef through Single or, where
 * a model needs several parts, kit::ModelBuilder. Painting touches what is already in the mesh, so
 * the order of Add and Paint decides which pieces keep their own colour. PropModel is the way in
 * by name: it finds a builder in Catalogue, runs it on the first request for a key from ModelKey,
 * and hands out copies of the entry in PropCache. DropUnusedPropModels later evicts entries that
 * only the cache still holds.
 */
#include "game/models/Props.h"

#include <cmath>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "game/models/Kit.h"
#include "game/models/Palette.h"

namespace wm::models {

namespace {

using namespace Primitives;
using kit::AlongY;
using kit::CheckerBox;
using kit::Hash01;
using kit::Mix;
using kit::Rx;
using kit::Ry;
using kit::Rz;
using kit::Shade;
namespace pal = palette;

// NaN, infinities, negatives and anything up to and including 0.01 give the fallback, so the
// builders can divide by the result.
float Positive(float v, float fallback) { return std::isfinite(v) && v > 0.01f ? v : fallback; }
// Works per component: {5, 0, 8} with fallback {6, 0.5, 10} becomes {5, 0.5, 8}.
Vec3 Positive(Vec3 v, Vec3 fallback) {
    return {Positive(v.x, fallback.x), Positive(v.y, fallback.y), Positive(v.z, fallback.z)};
}

// Wraps one mesh as a model with a single parentless part (-1), using the same name for model and
// part.
ModelDef Single(const char* name, const MeshBuilder& mesh, MaterialHint m, bool shadow = true) {
    kit::ModelBuilder b(name);
    int root = b.Part(name, -1, {}, Quat::identity(), m, shadow);
    b.Mesh(root) = mesh;
    return b.Build();
}

// Bands of white along `axis` every `period` metres on a red piece (the lethal look).
FacetPainter LethalBands(int axis, float period, float bandWidth) {
    // Captures by value, because the painter is called after this function has returned.
    return [=](Vec3 c, Vec3) {
        float v = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
        // fabs mirrors the bands about the origin, and the quarter-period shift moves them off it.
        // With period 0.5 and width 0.12, v = 0 gives 0.125 and stays red, while |v| from 0.375 to
        // just under 0.495 is white.
        float m = std::fmod(std::fabs(v) + period * 0.25f, period);
        return m < bandWidth ? pal::kLethalBand : pal::kLethal;
    };
}

// Jitters vertices by a hash of their position (same corner, same jitter) for rough shapes.
MeshData Roughen(MeshData m, float amount) {
    // Vertices move along the ray from the mesh's own origin, so roughen a primitive before it is
    // placed, as Tree and Bush do; afterwards the offset would be scaled too.
    for (auto& v : m.vertices) {
        Vec3 p = v.position;
        // Rounding to thousandths gives copies of one corner the same hash despite tiny float
        // differences. Without it the copies could move apart and open cracks.
        float qx = std::round(p.x * 1000.f), qy = std::round(p.y * 1000.f),
              qz = std::round(p.z * 1000.f);
        // A hash of 0.5 leaves the vertex where it is; with amount 0.3, a hash of 0 scales it by
        // 0.85 and a hash of 1 by 1.15.
        v.position = p * (1.f + amount * (Hash01(qx, qy, qz) - 0.5f));
    }
    return m;
}

}  // namespace

namespace kit {
// Appends six painted planes to `out` and leaves what it already holds untouched. `cell` is a
// target: the squares stretch or shrink so that a whole number fits each face.
void CheckerBox(MeshBuilder& out, Vec3 centre, Vec3 size, float cell, Color a, Color b) {
    using namespace Primitives;
    struct Face {
        Vec3 normal;
        // On the two x faces the turn about z lays local x along the box's height, so w is size.y
        // there.
        float w, d;  // plane extents (its local x and z)
        Quat rot;
    };
    // The plane faces +y; each rotation carries +y onto the face normal.
    const Face faces[6] = {
        {{0, 1, 0}, size.x, size.z, Quat::identity()}, {{0, -1, 0}, size.x, size.z, Rx(180)},
        {{0, 0, 1}, size.x, size.y, Rx(90)},           {{0, 0, -1}, size.x, size.y, Rx(-90)},
        {{1, 0, 0}, size.y, size.z, Rz(-90)},          {{-1, 0, 0}, size.y, size.z, Rz(90)},
    };
    for (auto& f : faces) {
        // A 0.66 m face with 0.2 m cells gives 3.3, so 3 cells of 0.22 m. The minimum of one keeps
        // the divisions below valid for faces thinner than half a cell.
        int cw = std::max(1, static_cast<int>(std::lround(f.w / cell)));
        int cd = std::max(1, static_cast<int>(std::lround(f.d / cell)));
        MeshData p = Plane({f.w, f.d}, cw, cd);
        float sw = f.w / static_cast<float>(cw), sd = f.d / static_cast<float>(cd);
        Paint(p, [&](Vec3 c, Vec3) {
            // The plane is still unrotated and centred on its origin here; adding half the extent
            // makes the indices count from 0, so i + j is not negative and its parity gives the
            // checker.
            int i = static_cast<int>(std::floor((c.x + f.w * 0.5f) / sw));
            int j = static_cast<int>(std::floor((c.z + f.d * 0.5f) / sd));
            return (i + j) % 2 == 0 ? a : b;
        });
        // Squaring the normal drops its sign, so the dot product picks the box's extent along that
        // axis. For {0, -1, 0} and a height of 3.2 it yields 3.2, and the offset is 1.6 downwards.
        Vec3 offset = f.normal * (Dot(f.normal * f.normal, size) * 0.5f);
        out.Add(p, centre + offset, f.rot);
    }
}

}  // namespace kit

ModelDef TrackSegment(Vec3 size) {
    size = Positive(size, {6, 0.5f, 10});
    // The border is 0.3 m, or a tenth of the width on narrow pieces: a 2 m track gets two strips
    // of 0.2 m and 1.6 m of lawn.
    float edge = std::min(0.3f, size.x * 0.1f);
    MeshBuilder m;
    m.Add(Box({size.x - 2 * edge, size.y, size.z}, pal::kTrack));
    // The strips fill exactly what the middle box leaves, so the total width stays size.x: at 6 m
    // they are centred at 2.85 and cover 2.7 to 3.0.
    for (float s : {-1.f, 1.f})
        m.Add(Box({edge, size.y, size.z}, pal::kTrackEdge), {s * (size.x - edge) * 0.5f, 0, 0});
    // Half the lawn's width, unlike the full width given to the box above; it is compared with |x|
    // below.
    float inner = size.x * 0.5f - edge;
    // This repaints all three boxes, so the final colours come from here: soil below, lawn or
    // border on top by facet centre, border colour on the sides.
    m.Paint([=](Vec3 c, Vec3 n) {
        if (n.y < -0.5f) return pal::kTrackSoil;
        if (n.y > 0.5f) return std::fabs(c.x) < inner ? pal::kTrack : pal::kTrackEdge;
        return pal::kTrackEdge;
    });
    return Single("Track", m, MaterialHint::Matte);
}

ModelDef Island(Vec3 size) {
    size = Positive(size, {4, 1, 6});
    // Darker, rounder and lower than the track, with no lawn stripe: scenery, not the way.
    const Color top = Mix(pal::kLeaf, pal::kTrackSoil, 0.3f);
    const Color side = Mix(pal::kTrackSoil, pal::kRock, 0.35f);
    MeshBuilder m;
    m.Add(BevelBox(size, std::min({0.35f, size.x * 0.2f, size.z * 0.2f}), top));
    // A 45 degree slope has n.y of about 0.71 and still takes the top colour; steeper facets and
    // the underside take the side colour.
    m.Paint([=](Vec3, Vec3 n) { return n.y > 0.6f ? top : side; });
    return Single("Island", m, MaterialHint::Matte);
}

ModelDef WaterSurface(Vec2 size, float tile) {
    // The y of this Vec2 is the extent along z.
    size = {Positive(size.x, 10), Positive(size.y, 10)};
    tile = Positive(tile, 2);
    // About one cell a metre, with the fraction cut off: 0.5 m still gets one cell, and 100 m
    // stops at 48 cells of roughly 2.1 m.
    int cx = std::clamp(static_cast<int>(size.x), 1, 48);
    int cz = std::clamp(static_cast<int>(size.y), 1, 48);
    MeshData plane = Plane(size, cx, cz, {size.x / tile, size.y / tile}, pal::kWater);
    Paint(plane, [](Vec3 c, Vec3) {
        // The hash depends only on the facet's position, so the same size gives the same pattern
        // of lighter facets on each build.
        return Hash01(std::round(c.x * 10.f), 0, std::round(c.z * 10.f)) < 0.12f
                   ? Mix(pal::kWater, pal::kWaterRipple, 0.4f)
                   : pal::kWater;
    });
    MeshBuilder m;
    m.Add(plane);
    return Single("Water", m, MaterialHint::Water, false);
}

ModelDef SpikedRoller(float length) {
    length = Positive(length, 2);
    MeshBuilder m;
    // Cylinders are built along y; this turns them to lie along x.
    Quat alongX = AlongY({1, 0, 0});
    m.Add(Cylinder(0.3f, length, 12, pal::kLethal), {}, alongX);
    // Painted before the end caps and spikes are added, so those keep their own colours.
    m.Paint(LethalBands(0, 0.5f, 0.12f));
    for (float s : {-1.f, 1.f})
        m.Add(Cylinder(0.18f, 0.06f, 10, pal::kSteel), {s * (length * 0.5f + 0.03f), 0, 0}, alongX);
    // One ring of spikes for each full 0.4 m, but at least two.
    int rows = std::max(2, static_cast<int>(length / 0.4f));
    for (int i = 0; i < rows; ++i) {
        // Rings sit in the middle of equal slots, clear of the ends: length 2 gives 5 rings at
        // -0.8, -0.4, 0, 0.4 and 0.8.
        float x =
            (static_cast<float>(i) + 0.5f) / static_cast<float>(rows) * length - length * 0.5f;
        for (int k = 0; k < 6; ++k) {
            // Odd rings are turned by half a step, 30 degrees, so their spikes stand between those
            // of the neighbouring rings.
            float a = (static_cast<float>(k) + (i % 2 ? 0.5f : 0.f)) * 60.f;
            Vec3 dir = Rx(a) * Vec3{0, 1, 0};
            // The cone is 0.2 tall and centred 0.38 from the axis, so it runs from 0.28 to 0.48:
            // its base is sunk 0.02 into the roller and shows no gap.
            m.Add(Cone(0.06f, 0.2f, 5, pal::kLethalBand), Vec3{x, 0, 0} + dir * 0.38f, AlongY(dir));
        }
    }
    return Single("SpikedRoller", m, MaterialHint::Glossy);
}

ModelDef BarrierPost(float height) {
    height = Positive(height, 1.2f);
    MeshBuilder m;
    m.Add(Frustum(0.3f, 0.24f, 0.12f, 10, pal::kSteel), {0, 0.06f, 0});
    // Remembers where the post's triangles begin, so that the bands are painted from there on and
    // the foot stays steel.
    size_t post = m.triangleCount();
    // The post stands on the 0.12 foot and ends at `height`: for 1.2 it is 1.08 long, centred at
    // 0.66.
    m.Add(Cylinder(0.12f, height - 0.12f, 10, pal::kLethal),
          {0, 0.12f + (height - 0.12f) * 0.5f, 0});
    m.Paint(LethalBands(1, 0.3f, 0.1f), post);
    // Added after the painting to keep its plain band colour. It is centred on the post's top, so
    // the model reaches 0.14 above `height`.
    m.Add(Icosphere(0.14f, 1, pal::kLethalBand), {0, height, 0});
    return Single("BarrierPost", m, MaterialHint::Glossy);
}

ModelDef RotatingBar(float length) {
    length = Positive(length, 4);
    kit::ModelBuilder b("RotatingBar");
    int hub = b.Part("Hub", -1, {}, Quat::identity(), MaterialHint::Metallic);
    b.Mesh(hub).Add(Cylinder(0.22f, 0.5f, 10, pal::kSteel));
    b.Mesh(hub).Add(Icosphere(0.12f, 1, pal::kLethal), {0, 0.28f, 0});
    // The bar is a child of the hub at the same origin, so turning the hub carries the bar with
    // it.
    int bar = b.Part("Bar", hub, {}, Quat::identity(), MaterialHint::Glossy);
    b.Mesh(bar).Add(BevelBox({length, 0.22f, 0.22f}, 0.04f, pal::kLethal));
    // White collars along the bar.
    int n = std::max(2, static_cast<int>(length / 0.5f));
    for (int i = 0; i < n; ++i) {
        float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * length - length * 0.5f;
        // Every second slot gets a collar: length 4 makes 8 slots, with collars at -1.25, -0.25,
        // 0.75 and 1.75. They are 0.02 thicker than the bar, so their faces don't coincide with
        // its own.
        if (i % 2 == 1) b.Mesh(bar).Add(Box({0.16f, 0.24f, 0.24f}, pal::kLethalBand), {x, 0, 0});
    }
    return b.Build();
}

ModelDef Crate(float size) {
    size = Positive(size, 1);
    MeshBuilder m;
    // The core is slightly smaller than `size`, so the frame stands out from it.
    m.Add(BevelBox(Vec3::one() * (size * 0.96f), size * 0.03f, pal::kWood));
    // Darker frame along the twelve edges and a plank across each side.
    float t = size * 0.12f, h = size * 0.5f - t * 0.5f;
    // Each pair of signs places one beam along each axis, four times three in all. For size 1, t
    // is 0.12 and h is 0.44, which puts the beams' outer faces exactly at 0.5.
    for (float a : {-1.f, 1.f})
        for (float c : {-1.f, 1.f}) {
            m.Add(Box({size, t, t}, pal::kWoodDark), {0, a * h, c * h});
            m.Add(Box({t, size, t}, pal::kWoodDark), {a * h, 0, c * h});
            m.Add(Box({t, t, size}, pal::kWoodDark), {a * h, c * h, 0});
        }
    for (float s : {-1.f, 1.f}) {
        // At 45 degrees a plank of 1.2 times the size spans about 0.92 of it, corners included, so
        // it stays within the side's outline.
        m.Add(Box({size * 1.2f, t * 0.8f, t * 0.4f}, pal::kWoodDark), {0, 0, s * size * 0.49f},
              Rz(45));
        m.Add(Box({t * 0.4f, t * 0.8f, size * 1.2f}, pal::kWoodDark), {s * size * 0.49f, 0, 0},
              Rx(45));
    }
    return Single("Crate", m, MaterialHint::Matte);
}

ModelDef Fence(float width) {
    width = Positive(width, 2);
    MeshBuilder m;
    // Counts the gaps of about 0.9 m and adds one: width 2 gives 2 gaps and 3 posts. At least two
    // posts are needed, since the spacing divides by posts - 1.
    int posts = std::max(2, static_cast<int>(std::lround(width / 0.9f)) + 1);
    for (int i = 0; i < posts; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(posts - 1) * width - width * 0.5f;
        // Pulls the end posts in by half their 0.14 width, so their outer faces end flush with the
        // rails.
        x = std::clamp(x, -width * 0.5f + 0.07f, width * 0.5f - 0.07f);
        m.Add(BevelBox({0.14f, 0.78f, 0.1f}, 0.015f, pal::kWood), {x, 0.39f, 0});
        // A four-sided cone turned 45 degrees lines its flat sides up with the post; it runs from
        // the post's top at 0.78 to 0.9.
        m.Add(Cone(0.1f, 0.12f, 4, pal::kWood), {x, 0.84f, 0}, Ry(45), {1, 1, 0.7f});
    }
    // The rails are offset in z to lie against the posts' +z face, which is at 0.05, instead of
    // passing through them.
    for (float y : {0.28f, 0.6f})
        m.Add(BevelBox({width, 0.12f, 0.06f}, 0.012f, pal::kWoodDark), {0, y, 0.08f});
    return Single("Fence", m, MaterialHint::Matte);
}

// A low timber rail along x (the backstop behind a start): posts and two rails, 0.8 m tall.
ModelDef Rail(float length) {
    length = Positive(length, 3);
    MeshBuilder m;
    // Same scheme as in Fence with gaps of about 1.2 m: length 6 gives 5 gaps and 6 posts.
    int posts = std::max(2, static_cast<int>(std::lround(length / 1.2f)) + 1);
    for (int i = 0; i < posts; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(posts - 1) * length - length * 0.5f;
        x = std::clamp(x, -length * 0.5f + 0.08f, length * 0.5f - 0.08f);
        m.Add(BevelBox({0.16f, 0.8f, 0.16f}, 0.02f, pal::kWoodDark), {x, 0.4f, 0});
    }
    // These rails run through the posts' middle and are 0.04 thinner, so the posts show 0.02 in
    // front and behind.
    for (float y : {0.36f, 0.68f})
        m.Add(BevelBox({length, 0.16f, 0.12f}, 0.02f, pal::kWood), {0, y, 0});
    return Single("Rail", m, MaterialHint::Matte);
}

ModelDef Barrel() {
    MeshBuilder m;
    // The profile is pairs of radius and height; starting and ending at radius 0 closes the two
    // lids.
    m.Add(Lathe({{0, -0.5f},
                 {0.33f, -0.5f},
                 {0.38f, -0.3f},
                 {0.4f, -0.1f},
                 {0.4f, 0.1f},
                 {0.38f, 0.3f},
                 {0.33f, 0.5f},
                 {0, 0.5f}},
                12, pal::kWood));
    m.Paint([](Vec3 c, Vec3 n) {
        if (std::fabs(n.y) > 0.9f) return pal::kWoodDark;  // lids
        // Shifts the angle to 0..2 pi and cuts it into 12 sectors, matching the lathe's 12
        // segments, so a stave has one tone. An angle of exactly pi gives 12, which is even like
        // sector 0.
        int stave = static_cast<int>(std::floor((std::atan2(c.z, c.x) + kPi) / (2.f * kPi / 12.f)));
        return stave % 2 == 0 ? pal::kWood : Shade(pal::kWood, 0.92f);
    });
    // Iron hoops.
    for (float y : {-0.4f, -0.08f, 0.08f, 0.4f}) {
        // The hoops follow the bulge: at 0.4 up the wall's radius is about 0.355, near the middle
        // it is 0.4, and the hoop sits just outside either.
        float r = std::fabs(y) > 0.2f ? 0.365f : 0.405f;
        m.Add(Torus(r, 0.022f, 12, 3, Color::Hex(0x6D6D75)), {0, y, 0});
    }
    return Single("Barrel", m, MaterialHint::Matte);
}

ModelDef Diamond() {
    MeshBuilder m;
    // The profile runs from -0.3 to 0.22; the lift of 0.04 centres it at -0.26 to 0.26.
    m.Add(Lathe({{0, -0.3f}, {0.3f, 0.02f}, {0.3f, 0.06f}, {0.17f, 0.22f}, {0, 0.22f}}, 8,
                pal::kDiamond),
          {0, 0.04f, 0});
    m.Paint([](Vec3 c, Vec3 n) {
        if (n.y > 0.95f) return pal::kDiamondLight;  // table
        // 16 sectors over 8 sides put two on each side, so facets of one side can differ in tone
        // and sparkle.
        int seg = static_cast<int>(std::floor((std::atan2(c.z, c.x) + kPi) / (2.f * kPi / 16.f)));
        return seg % 2 == 0 ? pal::kDiamond : Mix(pal::kDiamond, pal::kDiamondLight, 0.5f);
    });
    return Single("Diamond", m, MaterialHint::Emissive);
}

ModelDef LooseBlock(int colorIndex, Vec3 size) {
    static constexpr Color colors[kLooseBlockColors] = {pal::kBlockYellow, pal::kBlockViolet,
                                                        pal::kBlockPink};
    // The second modulo handles negative indices, whose remainder in C++ is negative: -1 becomes
    // -1 + 3 = 2, and 5 becomes 2 as well.
    int i = ((colorIndex % kLooseBlockColors) + kLooseBlockColors) % kLooseBlockColors;
    size = Positive(size, {0.8f, 0.8f, 0.8f});
    MeshBuilder m;
    // Taken from the smallest side, so flat blocks keep a bevel in proportion: 0.064 for the
    // default 0.8 cube.
    float bevel = std::min({size.x, size.y, size.z}) * 0.08f;
    m.Add(BevelBox(size, bevel, colors[i]));
    m.Paint([c = colors[i]](Vec3, Vec3 n) {
        // Bevels a touch lighter so the block reads as a soft toy cube.
        float axis = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
        // A flat face has one normal component of 1; a 45 degree bevel reaches only about 0.71 and
        // gets the lighter mix.
        return axis > 0.99f ? c : Mix(c, Color::white(), 0.25f);
    });
    return Single("Block", m, MaterialHint::Matte);
}

ModelDef FinishArch(float width) {
    width = Positive(width, 6);
    MeshBuilder m;
    const float postH = 3.2f, post = 0.4f, cell = 0.2f;
    // The posts are centred at half the width, so the clear opening is 0.4 less than `width`: 5.6
    // for the default 6.
    for (float s : {-1.f, 1.f})
        CheckerBox(m, {s * width * 0.5f, postH * 0.5f, 0}, {post, postH, post}, cell,
                   pal::kFinishLight, pal::kFinishDark);
    // Spans to the posts' outer faces and from 2.6 to 3.2 in height, which leaves 2.6 m clear
    // below.
    CheckerBox(m, {0, postH - 0.3f, 0}, {width + post, 0.6f, post}, cell, pal::kFinishLight,
               pal::kFinishDark);
    for (float s : {-1.f, 1.f})
        m.Add(Icosphere(0.16f, 1, pal::kGold), {s * width * 0.5f, postH + 0.14f, 0});
    return Single("FinishArch", m, MaterialHint::Matte);
}

ModelDef FinishPad(Vec3 size) {
    size = Positive(size, {4, 0.2f, 3});
    MeshBuilder m;
    // Keeps the bevel under half the thickness: a pad 0.1 thick gets 0.04.
    m.Add(BevelBox(size, std::min(0.08f, size.y * 0.4f), pal::kGold));
    // Squashed to 0.12 of its height, the ball becomes a shallow dome 0.03 above the pad.
    m.Add(Icosphere(0.25f, 1, Color::Hex(0xFFF3C4)), {0, size.y * 0.5f, 0}, Quat::identity(),
          {1, 0.12f, 1});
    return Single("FinishPad", m, MaterialHint::Metallic);
}

std::array<Vec3, 5> ParadeSlotPositions() {
    std::array<Vec3, 5> p{};
    for (int i = 0; i < 5; ++i)
        p[static_cast<size_t>(i)] = {i % 2 == 0 ? -1.2f : 1.2f, 0.15f,
                                     -3.2f + 1.6f * static_cast<float>(i)};
    return p;
}

ModelDef ParadeGround() {
    kit::ModelBuilder b("ParadeGround");
    int root = b.Part("ParadeGround", -1, {});
    b.Mesh(root).Add(BevelBox({5, 0.3f, 9}, 0.08f, pal::kParade));
    auto slots = ParadeSlotPositions();
    for (int i = 0; i < 5; ++i) {
        int s = b.Part("Slot" + std::to_string(i), root, slots[static_cast<size_t>(i)], Ry(180),
                       MaterialHint::Glossy, false);
        // Modelled in the slot's own space, whose y = 0 is the platform's top, so the disc rests
        // on it.
        b.Mesh(s).Add(Cylinder(0.6f, 0.04f, 14, pal::kParadeMarker), {0, 0.02f, 0});
        b.Mesh(s).Add(Torus(0.6f, 0.04f, 14, 3, Color::white()), {0, 0.04f, 0}, Quat::identity(),
                      {1, 0.5f, 1});
    }
    return b.Build();
}

ModelDef Tree(int variant) {
    int v = ((variant % kTreeVariants) + kTreeVariants) % kTreeVariants;
    kit::ModelBuilder b("Tree");
    int trunk = b.Part("Trunk", -1, {});
    int crown = b.Part("Crown", trunk, {});
    // The references are taken after both parts exist, so they don't depend on whether Part moves
    // the meshes already stored.
    MeshBuilder& t = b.Mesh(trunk);
    MeshBuilder& c = b.Mesh(crown);
    if (v == 0) {
        t.Add(Frustum(0.16f, 0.11f, 1.0f, 7, pal::kTrunk), {0, 0.5f, 0});
        c.Add(Roughen(Icosphere(0.7f, 1, pal::kLeaf), 0.12f), {0, 1.5f, 0});
        c.Add(Roughen(Icosphere(0.45f, 1, pal::kLeafLight), 0.12f), {0.35f, 1.85f, 0.15f});
    } else if (v == 1) {
        t.Add(Frustum(0.13f, 0.1f, 0.6f, 6, pal::kTrunk), {0, 0.3f, 0});
        for (int i = 0; i < 3; ++i) {
            // Three tiers with radii 0.75, 0.57 and 0.39. Their centres are 0.5 apart and they are
            // 0.9 tall, so they overlap by 0.4 and hide the joins.
            float r = 0.75f - 0.18f * static_cast<float>(i);
            c.Add(Cone(r, 0.9f, 8, i % 2 ? pal::kPine : Shade(pal::kPine, 1.12f)),
                  {0, 0.9f + 0.5f * static_cast<float>(i), 0});
        }
    } else {
        t.Add(Frustum(0.14f, 0.1f, 1.1f, 7, pal::kTrunk), {0, 0.55f, 0});
        c.Add(Roughen(Icosphere(0.65f, 1, Color::Hex(0xFFB3C7)), 0.15f), {0, 1.6f, 0});
        c.Add(Roughen(Icosphere(0.4f, 1, Color::Hex(0xFFD1DC)), 0.15f), {-0.3f, 1.9f, -0.1f});
    }
    return b.Build();
}

ModelDef Rock(int variant) {
    int v = ((variant % kRockVariants) + kRockVariants) % kRockVariants;
    const Vec3 scales[kRockVariants] = {
        {1.0f, 0.6f, 0.8f}, {0.7f, 0.8f, 0.7f}, {1.3f, 0.45f, 1.0f}};
    MeshBuilder m;
    MeshData rock = Roughen(Icosphere(0.4f, 1, pal::kRock), 0.3f);
    // The variants share one roughened ball and differ in scale and turn. Its centre sits at 0.8
    // of the scaled radius, 0.192 against 0.24 for variant 0, so the bottom sinks a little into
    // the ground.
    m.Add(rock, {0, 0.4f * scales[v].y * 0.8f, 0}, Ry(37.f * static_cast<float>(v)), scales[v]);
    m.Paint([](Vec3 c, Vec3 n) {
        return n.y > 0.4f ? pal::kRock
                          : (Hash01(c.x, c.y, c.z) < 0.5f ? pal::kRockDark : pal::kRock);
    });
    return Single("Rock", m, MaterialHint::Matte);
}

ModelDef Flower(int variant) {
    int v = ((variant % kFlowerVariants) + kFlowerVariants) % kFlowerVariants;
    MeshBuilder m;
    m.Add(Cylinder(0.015f, 0.32f, 5, pal::kLeaf), {0, 0.16f, 0});
    m.Add(Icosphere(0.05f, 0, pal::kLeafLight), {0.05f, 0.1f, 0}, Quat::identity(),
          {1.4f, 0.4f, 0.8f});
    for (int i = 0; i < 5; ++i) {
        // The same turn places the petal and rotates it, so its long local z axis points away from
        // the heart.
        Quat r = Ry(72.f * static_cast<float>(i));
        m.Add(UVSphere(0.06f, 6, 4, pal::kFlowerPetals[v]),
              Vec3{0, 0.33f, 0} + r * Vec3{0, 0, 0.065f}, r, {0.8f, 0.35f, 1.2f});
    }
    m.Add(Icosphere(0.035f, 1, pal::kFlowerHeart), {0, 0.34f, 0});
    return Single("Flower", m, MaterialHint::Matte, false);
}

ModelDef Bush(int variant) {
    int v = ((variant % kBushVariants) + kBushVariants) % kBushVariants;
    MeshBuilder m;
    m.Add(Roughen(Icosphere(0.38f, 1, pal::kLeaf), 0.15f), {0, 0.3f, 0});
    m.Add(Roughen(Icosphere(0.28f, 1, pal::kLeafLight), 0.15f), {0.3f, 0.22f, 0.05f});
    m.Add(Roughen(Icosphere(0.26f, 1, pal::kLeaf), 0.15f), {-0.28f, 0.2f, -0.04f});
    // The first variant is the plain bush; the second adds a ring of berries at alternating
    // heights of 0.32 and 0.42.
    if (v == 1)
        for (int i = 0; i < 6; ++i) {
            Quat r = Ry(60.f * static_cast<float>(i));
            m.Add(Icosphere(0.045f, 0, Color::Hex(0xE5484D)),
                  Vec3{0, 0.32f + 0.1f * static_cast<float>(i % 2), 0} + r * Vec3{0, 0, 0.36f});
        }
    return Single("Bush", m, MaterialHint::Matte);
}

namespace {

struct Named {
    // Points to string literals, so the views that PropNames returns stay valid for the whole run.
    const char* name;
    std::function<ModelDef(Vec3)> build;
};

// Built on the first call and constant afterwards. Its order is the order of PropNames.
const std::vector<Named>& Catalogue() {
    static const std::vector<Named> list = [] {
        std::vector<Named> l = {
            {"Track", [](Vec3 s) { return TrackSegment(s); }},
            {"Island", [](Vec3 s) { return Island(s); }},
            {"Water",
             [](Vec3 s) {
                 // The size's y is ignored, and the tile length stays at its default.
                 return WaterSurface({s.x, s.z});
             }},
            {"SpikedRoller", [](Vec3 s) { return SpikedRoller(s.x); }},
            {"BarrierPost", [](Vec3 s) { return BarrierPost(s.y); }},
            {"RotatingBar", [](Vec3 s) { return RotatingBar(s.x); }},
            {"Crate", [](Vec3 s) { return Crate(s.x); }},
            {"Fence", [](Vec3 s) { return Fence(s.x); }},
            {"Rail", [](Vec3 s) { return Rail(s.x); }},
            {"Barrel", [](Vec3) { return Barrel(); }},
            {"Diamond", [](Vec3) { return Diamond(); }},
            {"FinishArch", [](Vec3 s) { return FinishArch(s.x); }},
            {"FinishPad", [](Vec3 s) { return FinishPad(s); }},
            {"ParadeGround", [](Vec3) { return ParadeGround(); }},
            {"FerryDeck", [](Vec3 s) { return FerryDeck(s); }},
            {"FerryGate", [](Vec3 s) { return FerryGate(s.x); }},
            {"Bumper", [](Vec3 s) { return Bumper(s.x); }},
            {"BoostPad", [](Vec3 s) { return BoostPad(s); }},
        };
        // These name tables go with the variant counts: raising a count without adding a name
        // would read past the array's end.
        static const char* blocks[] = {"Block0", "Block1", "Block2"};
        // The builders capture i by value, since they run long after the loop has ended.
        for (int i = 0; i < kLooseBlockColors; ++i)
            l.push_back({blocks[i], [i](Vec3 s) { return LooseBlock(i, s); }});
        static const char* trees[] = {"Tree0", "Tree1", "Tree2"};
        for (int i = 0; i < kTreeVariants; ++i)
            l.push_back({trees[i], [i](Vec3) { return Tree(i); }});
        static const char* rocks[] = {"Rock0", "Rock1", "Rock2"};
        for (int i = 0; i < kRockVariants; ++i)
            l.push_back({rocks[i], [i](Vec3) { return Rock(i); }});
        static const char* flowers[] = {"Flower0", "Flower1", "Flower2", "Flower3"};
        for (int i = 0; i < kFlowerVariants; ++i)
            l.push_back({flowers[i], [i](Vec3) { return Flower(i); }});
        static const char* bushes[] = {"Bush0", "Bush1"};
        for (int i = 0; i < kBushVariants; ++i)
            l.push_back({bushes[i], [i](Vec3) { return Bush(i); }});
        return l;
    }();
    return list;
}

}  // namespace

namespace {
// Built models by name and size, main thread only. Levels hold copies (sharing the meshes), so
// an entry whose meshes nobody else holds belongs to no level kept any more.
std::map<std::string, ModelDef>& PropCache() {
    static std::map<std::string, ModelDef> cache;
    return cache;
}
}  // namespace

size_t DropUnusedPropModels() {
    // An evicted model isn't lost for good: the next PropModel call with its key builds it again.
    return std::erase_if(PropCache(), [](const auto& kv) { return kv.second.MeshesUnshared(); });
}

std::string ModelKey(std::string_view name, Vec3 size) {
    auto q = [](float v) {
        // Non-finite values count as 0. The clamp keeps the product within 1e9, which fits even a
        // 32-bit long; 0.8 becomes 800.
        return std::isfinite(v) ? std::lround(std::clamp(v, -1e6f, 1e6f) * 1000.f) : 0L;
    };
    return std::string(name) + "/" + std::to_string(q(size.x)) + "/" + std::to_string(q(size.y)) +
           "/" + std::to_string(q(size.z));
}

std::optional<ModelDef> PropModel(std::string_view name, Vec3 size) {
    for (auto& n : Catalogue()) {
        // The match is exact, including case.
        if (name != n.name) continue;
        auto& cache = PropCache();
        // The size is part of the key even for models that ignore it, so "Barrel" asked for at two
        // sizes is built and stored twice.
        std::string key = ModelKey(name, size);
        auto it = cache.find(key);
        // Builds with the size as given, not the rounded one, so among sizes that share a key the
        // first one requested sets the geometry.
        if (it == cache.end()) it = cache.emplace(key, n.build(size)).first;
        // Returned as a copy, so a caller's model survives the eviction of the cache entry.
        return it->second;
    }
    return std::nullopt;
}

std::vector<std::string_view> PropNames() {
    std::vector<std::string_view> names;
    for (auto& n : Catalogue()) names.push_back(n.name);
    return names;
}

}  // namespace wm::models
