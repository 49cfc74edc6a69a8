/*
 * Builds ball models on demand from two tables of twelve, regular and premium. A public call
 * checks its index, falling back to ball 0, and then either reads the name or asks Cached for the
 * model, which runs the table's build function once and keeps the result. The build functions
 * start from a sphere and mostly pick a colour for each facet with a small painter; a few add
 * further parts such as a glow, a ring or a decal. Position in a table is the public index, so
 * reordering entries changes which ball a number means.
 */
#include "game/models/Balls.h"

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
using kit::Hash01;
using kit::Mix;
using kit::Shade;

constexpr Color kWhite = Color::Hex(0xFFFFFF);

// Latitude in degrees (-90 .. 90) and longitude in radians (-pi .. pi) of a facet direction.
float LatDeg(Vec3 n) { return std::asin(std::clamp(n.normalized().y, -1.f, 1.f)) * kRad2Deg; }
float Lon(Vec3 n) { return std::atan2(n.z, n.x); }

// Facets of a UV sphere are 16 around and 10 from pole to pole: bands follow the facet rows.
MeshData BandSphere() { return UVSphere(kBallRadius, 16, 10); }
MeshData GemSphere() { return Icosphere(kBallRadius, 2); }

// Angle in degrees between a direction and the nearest of the 12 icosahedron vertices.
float NearestIcoVertexDeg(Vec3 n) {
    // Built once and reused for later facets. The corners are the cyclic permutations of (0, ±1,
    // ±t) with t the golden ratio, 1.618; at unit length a dot product is directly the cosine of
    // the angle.
    static const std::array<Vec3, 12> verts = [] {
        const float t = (1.f + std::sqrt(5.f)) / 2.f;
        std::array<Vec3, 12> v = {Vec3{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                  {0, -1, t},     {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                  {t, 0, -1},     {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        for (auto& p : v) p = p.normalized();
        return v;
    }();
    Vec3 d = n.normalized();
    // The largest cosine belongs to the nearest corner, so one acos at the end is enough; -1 is
    // the lowest possible start.
    float best = -1;
    for (auto& v : verts) best = std::max(best, Dot(v, d));
    return std::acos(std::clamp(best, -1.f, 1.f)) * kRad2Deg;
}

// One table entry. build stays uncalled until the model is needed, and std::function lets plain
// functions and lambdas share a table. name does not own its text, so give it a string literal.
struct BallSpec {
    const char* name;
    std::function<ModelDef()> build;
};

// One-part ball: a sphere painted by `painter`.
ModelDef PaintedBall(const char* name, MeshData sphere, const FacetPainter& painter,
                     MaterialHint material) {
    if (painter) Paint(sphere, painter);
    kit::ModelBuilder b(name);
    int root = b.Part("Ball", -1, {}, Quat::identity(), material);
    b.Mesh(root).Add(sphere);
    return b.Build();
}

ModelDef Solid(const char* name, Color c, MaterialHint m = MaterialHint::Glossy) {
    // A whisper of shade per facet keeps the flat facets readable on a plain colour.
    return PaintedBall(
        name, GemSphere(),
        [c](Vec3 p, Vec3) { return Shade(c, 0.96f + 0.08f * Hash01(p.x, p.y, p.z)); }, m);
}

// Ball whose facets are split between the main part and an emissive "Glow" child.
ModelDef GlowingBall(const char* name, MeshData sphere, MaterialHint baseMaterial,
                     const std::function<bool(Vec3, Vec3)>& glows, const FacetPainter& baseColor,
                     const FacetPainter& glowColor) {
    Paint(sphere, baseColor);
    MeshData base, glow;
    // Every triangle is copied whole into one of the two meshes. Written as t + 2 < size, the test
    // also skips a trailing incomplete triple and can't wrap around on an empty mesh.
    for (size_t t = 0; t + 2 < sphere.indices.size(); t += 3) {
        Vertex v[3] = {sphere.vertices[sphere.indices[t]], sphere.vertices[sphere.indices[t + 1]],
                       sphere.vertices[sphere.indices[t + 2]]};
        Vec3 c = (v[0].position + v[1].position + v[2].position) / 3.f;
        bool g = glows(c, v[0].normal);
        MeshData& dst = g ? glow : base;
        if (g) {
            Color col = glowColor(c, v[0].normal);
            for (auto& vk : v) vk.color = col;
        }
        // Must be read before the insert: with 6 vertices already in dst, the new corners become
        // 6, 7 and 8. Corners are not shared between triangles, so neighbours' colours can't mix.
        auto i = static_cast<uint32_t>(dst.vertices.size());
        dst.vertices.insert(dst.vertices.end(), {v[0], v[1], v[2]});
        dst.indices.insert(dst.indices.end(), {i, i + 1, i + 2});
    }
    kit::ModelBuilder b(name);
    int root = b.Part("Ball", -1, {}, Quat::identity(), baseMaterial);
    b.Mesh(root).Add(base);
    if (!glow.vertices.empty()) {
        // A part is given one material, hence the split; as a child of the ball the glow turns
        // with it.
        int g = b.Part("Glow", root, {}, Quat::identity(), MaterialHint::Emissive, false);
        b.Mesh(g).Add(glow);
    }
    return b.Build();
}

// --- regular range ---------------------------------------------------------------------------

ModelDef HorizontalBands(const char* name, const std::vector<Color>& bands, int rings = 10) {
    auto sphere = UVSphere(kBallRadius, 16, rings);
    // Gives 18 degrees for the default 10 rings and 15 for Rainbow's 12, the same as the sphere's
    // facet rows, so band edges follow mesh edges.
    float step = 180.f / static_cast<float>(rings);
    return PaintedBall(
        name, sphere,
        [bands, step](Vec3, Vec3 n) {
            // Row 0 is at the bottom, so colours are listed from the south pole to the north. With
            // 10 rings, latitude 30 gives 120 / 18 = 6.7, row 6.
            int row = static_cast<int>(std::floor((LatDeg(n) + 90.f) / step));
            // Shorter lists repeat from the start: with two colours row 6 takes the first. The
            // list must not be empty, as the modulo would divide by zero.
            return bands[static_cast<size_t>(std::max(row, 0)) % bands.size()];
        },
        MaterialHint::Glossy);
}

// Corners of an icosahedron are about 63 degrees apart, so caps of 12 degrees round them give
// twelve separate, evenly spread dots.
ModelDef Dots(const char* name, Color base, Color dot) {
    return PaintedBall(
        name, GemSphere(),
        [base, dot](Vec3, Vec3 n) { return NearestIcoVertexDeg(n) < 12.f ? dot : base; },
        MaterialHint::Glossy);
}

// The position here is the index callers pass and the slot in the cache. The size of 12 is also
// built into Cached; leaving out an entry would still compile but leave a null name and an empty
// build function.
const std::array<BallSpec, 12>& RegularSpecs() {
    static const std::array<BallSpec, 12> descs = {{
        {"Tangerine", [] { return Solid("Tangerine", palette::kPrimary); }},
        {"Ocean", [] { return Solid("Ocean", palette::kSecondary); }},
        {"Mint", [] { return Solid("Mint", Color::Hex(0x38D9A9)); }},
        {"Candy Stripes",
         [] {
             return HorizontalBands("Candy Stripes", {kWhite, palette::kBlockPink});
         }},
        {"Sailor",
         [] {
             const Color blue = palette::kSecondary, red = Color::Hex(0xE5484D);
             return HorizontalBands(
                 "Sailor", {kWhite, blue, kWhite, blue, red, red, blue, kWhite, blue, kWhite});
         }},
        {"Lemon Dots", [] { return Dots("Lemon Dots", palette::kBlockYellow, kWhite); }},
        {"Berry Dots",
         [] { return Dots("Berry Dots", palette::kBlockViolet, palette::kBlockPink); }},
        {"Half Moon",
         [] {
             return PaintedBall(
                 "Half Moon", BandSphere(),
                 [](Vec3 c, Vec3) { return c.y > 0 ? palette::kInk : Color::Hex(0xFFD43B); },
                 MaterialHint::Glossy);
         }},
        {"Lime Split",
         [] {
             return PaintedBall(
                 "Lime Split", GemSphere(),
                 [](Vec3 c, Vec3) { return c.x > 0 ? palette::kTrack : kWhite; },
                 MaterialHint::Glossy);
         }},
        {"Bubblegum", [] { return Solid("Bubblegum", palette::kBlockPink); }},
        {"Tennis",
         [] {
             return PaintedBall(
                 "Tennis", UVSphere(kBallRadius, 20, 12),
                 [](Vec3, Vec3 n) {
                     Vec3 d = n.normalized();
                     // The seam follows the wave y = 0.55 * cos(2 * lon), which rises and falls
                     // twice round the ball: height 0.55 at longitude 0, -0.55 at 90 degrees. The
                     // variable holds the facet's height above that wave.
                     float seam = d.y - 0.55f * std::cos(2.f * Lon(d));
                     return std::fabs(seam) < 0.13f ? kWhite : Color::Hex(0xD4E157);
                 },
                 MaterialHint::Matte);
         }},
        {"Checkers",
         [] {
             return PaintedBall(
                 "Checkers", BandSphere(),
                 [](Vec3, Vec3 n) {
                     int row = static_cast<int>(std::floor((LatDeg(n) + 90.f) / 18.f));
                     // Rows and columns match the sphere's 10 by 16 facets. Longitude pi itself
                     // gives column 16, which has the same parity as column 0, so the checks meet
                     // without a break.
                     int col = static_cast<int>(std::floor((Lon(n) + kPi) / (2.f * kPi / 16.f)));
                     return (row + col) % 2 == 0 ? palette::kSecondary : kWhite;
                 },
                 MaterialHint::Glossy);
         }},
    }};
    return descs;
}

// --- premium range ---------------------------------------------------------------------------

ModelDef Planet() {
    const std::array<Color, 5> bands = {Color::Hex(0xF2C38B), Color::Hex(0xE09F5A),
                                        Color::Hex(0xF7DDB5), Color::Hex(0xC97B4A),
                                        Color::Hex(0xF2C38B)};
    auto sphere = UVSphere(kBallRadius, 16, 10);
    Paint(sphere, [bands](Vec3, Vec3 n) {
        int row = static_cast<int>(std::floor((LatDeg(n) + 90.f) / 18.f));
        // Colours mirror about row 5: row 5 takes bands[0], rows 4 and 6 take bands[1]. Row 0 is
        // five away and wraps back to bands[0].
        return bands[static_cast<size_t>(std::abs(row - 5)) % bands.size()];
    });
    kit::ModelBuilder b("Planet");
    int root = b.Part("Ball", -1, {}, Quat::identity(), MaterialHint::Glossy);
    b.Mesh(root).Add(sphere);
    // A flat ring close to the surface, tilted so it reads from the follow camera.
    int ring = b.Part("Ring", root, {}, Quat::AngleAxis(22, {0, 0, 1}), MaterialHint::Glossy);
    auto torus = Torus(0.64f, 0.06f, 28, 4, Color::Hex(0xE8D3A2));
    Paint(torus, [](Vec3 c, Vec3) {
        float r = std::sqrt(c.x * c.x + c.z * c.z);
        return r > 0.655f ? Color::Hex(0xD9B98A) : Color::Hex(0xF3E4C0);
    });
    b.Mesh(ring).Add(torus, {}, Quat::identity(), {1, 0.35f, 1});
    return b.Build();
}

ModelDef BeachBall() {
    const std::array<Color, 6> gores = {Color::Hex(0xE5484D), kWhite, Color::Hex(0xFFD43B), kWhite,
                                        palette::kSecondary,  kWhite};
    return PaintedBall(
        "Beach Ball", UVSphere(kBallRadius, 18, 10),
        [gores](Vec3, Vec3 n) {
            if (std::fabs(LatDeg(n)) > 72.f) return kWhite;  // caps
            int gore = static_cast<int>(std::floor((Lon(n) + kPi) / (2.f * kPi / 6.f)));
            // Longitude pi gives gore 6, one past the end, so it is clamped to 5.
            return gores[static_cast<size_t>(std::clamp(gore, 0, 5))];
        },
        MaterialHint::Glossy);
}

ModelDef EightBall() {
    auto sphere = UVSphere(kBallRadius, 16, 10, Color::Hex(0x15161C));
    kit::ModelBuilder b("Eight Ball");
    int root = b.Part("Ball", -1, {}, Quat::identity(), MaterialHint::Glossy);
    b.Mesh(root).Add(sphere);
    // The white spot and its "8" sit on the front, just proud of the surface.
    int decal = b.Part("Decal", root, {}, Quat::identity(), MaterialHint::Glossy, false);
    Quat face = kit::AlongY({0, 0, 1});
    b.Mesh(decal).Add(Cylinder(0.2f, 0.04f, 14, kWhite), {0, 0, 0.455f}, face);
    const Color ink = Color::Hex(0x15161C);
    const Vec3 thin{1, 0.5f, 1};
    // The loops of the 8 overlap: the upper one reaches down to 0.047 - 0.047 = 0, the lower one
    // up to -0.042 + 0.054 = 0.012.
    b.Mesh(decal).Add(Torus(0.036f, 0.011f, 12, 4, ink), {0, 0.047f, 0.478f}, face, thin);
    b.Mesh(decal).Add(Torus(0.042f, 0.012f, 12, 4, ink), {0, -0.042f, 0.478f}, face, thin);
    return b.Build();
}

ModelDef Football() {
    return PaintedBall(
        "Football", GemSphere(),
        [](Vec3, Vec3 n) { return NearestIcoVertexDeg(n) < 12.f ? palette::kInk : kWhite; },
        MaterialHint::Matte);
}

// Each colour is listed twice and so spans two rows of 15 degrees, from violet at the bottom to
// red at the top.
ModelDef Rainbow() {
    return HorizontalBands(
        "Rainbow",
        {Color::Hex(0x9B5DE5), Color::Hex(0x9B5DE5), Color::Hex(0x4C6EF5), Color::Hex(0x4C6EF5),
         Color::Hex(0x2FBF71), Color::Hex(0x2FBF71), Color::Hex(0xFFD43B), Color::Hex(0xFFD43B),
         Color::Hex(0xFF8A3D), Color::Hex(0xFF8A3D), Color::Hex(0xE5484D), Color::Hex(0xE5484D)},
        12);
}

ModelDef MetalBall(const char* name, Color c) {
    return PaintedBall(
        name, GemSphere(),
        [c](Vec3 p, Vec3 n) {
            // Brighter facets towards the top fake a sky reflection.
            float f = 0.85f + 0.25f * Clamp01(n.y * 0.5f + 0.5f) + 0.06f * Hash01(p.x, p.y, p.z);
            return Shade(c, f);
        },
        MaterialHint::Metallic);
}

ModelDef Lava() {
    return GlowingBall(
        "Lava", GemSphere(), MaterialHint::Matte,
        [](Vec3 c, Vec3) {
            float ridge =
                std::sin(c.x * 9.f) + std::sin(c.y * 9.f + 1.3f) + std::sin(c.z * 9.f + 2.1f);
            // Facets where the three sines nearly cancel form winding bands; raising 0.55 widens
            // the glowing cracks.
            return std::fabs(ridge) < 0.55f;
        },
        [](Vec3 p, Vec3) {
            return Mix(Color::Hex(0x3A2626), Color::Hex(0x54302A), Hash01(p.x, p.y, p.z));
        },
        [](Vec3 p, Vec3) {
            return Mix(Color::Hex(0xFF5A00), Color::Hex(0xFFC400), Hash01(p.z, p.x, p.y));
        });
}

ModelDef Galaxy() {
    // The star colour must hash the coordinates in another order than the glow test. Reusing that
    // value, which is below 0.09 for every star, would always pass the 0.5 check and make them all
    // white.
    return GlowingBall(
        "Galaxy", GemSphere(), MaterialHint::Glossy,
        [](Vec3 c, Vec3) { return Hash01(c.x, c.y, c.z) < 0.09f; },
        [](Vec3 p, Vec3 n) {
            // A band of lighter violet swirls across the dark blue like a milky way.
            float swirl = std::sin(Lon(n) * 2.f + LatDeg(n) * 0.06f);
            Color deep = Color::Hex(0x1B1846), band = Color::Hex(0x6A3FB5);
            return Mix(deep, band, Clamp01(swirl * 0.8f + 0.2f * Hash01(p.x, p.z, p.y)));
        },
        [](Vec3 p, Vec3) { return Hash01(p.y, p.x, p.z) < 0.5f ? kWhite : Color::Hex(0xFFE08A); });
}

ModelDef CandySwirl() {
    return PaintedBall(
        "Candy Swirl", UVSphere(kBallRadius, 18, 12),
        [](Vec3, Vec3 n) {
            float a = Lon(n) + LatDeg(n) * kDeg2Rad * 2.5f;
            // Adding 4 * pi lifts a, which stays within about ±7.1, above zero, so band % 2 is
            // never negative. Six bands to a turn, an even number, keep the colours matching
            // across the back.
            int band = static_cast<int>(std::floor((a + 4.f * kPi) / (2.f * kPi / 6.f)));
            return band % 2 == 0 ? Color::Hex(0xFF5D8F) : kWhite;
        },
        MaterialHint::Glossy);
}

ModelDef Watermelon() {
    return PaintedBall(
        "Watermelon", UVSphere(kBallRadius, 20, 10),
        [](Vec3, Vec3 n) {
            float lat = LatDeg(n) * kDeg2Rad;
            // A whole number of stripes, seven, lets the pattern close where longitude jumps from
            // pi to -pi.
            float s = std::sin(Lon(n) * 7.f + 0.6f * std::sin(lat * 4.f));
            return s > 0.2f ? Color::Hex(0x2E7D32) : Color::Hex(0x8BC34A);
        },
        MaterialHint::Glossy);
}

ModelDef Disco() {
    return PaintedBall(
        "Disco", UVSphere(kBallRadius, 16, 10),
        [](Vec3 p, Vec3) {
            float h = Hash01(p.x, p.y, p.z);
            if (h < 0.12f) return Color::Hex(0xB9A8FF);
            if (h < 0.22f) return Color::Hex(0x9FE7F5);
            // Hashing in another order keeps the brightness from following h, which is at least
            // 0.22 here.
            return Shade(Color::Hex(0xD8DCE3), 0.75f + 0.35f * Hash01(p.z, p.y, p.x));
        },
        MaterialHint::Metallic);
}

const std::array<BallSpec, 12>& PremiumSpecs() {
    static const std::array<BallSpec, 12> descs = {{
        {"Planet", Planet},
        {"Beach Ball", BeachBall},
        {"Eight Ball", EightBall},
        {"Football", Football},
        {"Rainbow", Rainbow},
        {"Gold", [] { return MetalBall("Gold", palette::kGold); }},
        {"Chrome", [] { return MetalBall("Chrome", Color::Hex(0xC9D1DB)); }},
        {"Lava", Lava},
        {"Galaxy", Galaxy},
        {"Candy Swirl", CandySwirl},
        {"Watermelon", Watermelon},
        {"Disco", Disco},
    }};
    return descs;
}

// Callers may index right after this without further checks: with count 12, index 12 or -1 logs an
// error and yields 0. That relies on count being at least 1.
int CheckIndex(int index, int count, const char* what) {
    if (index >= 0 && index < count) return index;
    Debug::LogErrorf("{} ball index {} out of range 0..{}; using 0", what, index, count - 1);
    return 0;
}

// Built on first use, then shared. Main thread only.
ModelDef Cached(const std::array<BallSpec, 12>& descs, int index, bool premium) {
    static std::array<std::optional<ModelDef>, 24> cache;
    // Regular balls use slots 0 to 11 and premium ones 12 to 23, so premium 3 lands in slot 15.
    // index must already be checked.
    size_t slot = static_cast<size_t>(index) + (premium ? 12 : 0);
    if (!cache[slot]) cache[slot] = descs[static_cast<size_t>(index)].build();
    return *cache[slot];
}

}  // namespace

int RegularBallCount() { return static_cast<int>(RegularSpecs().size()); }
int PremiumBallCount() { return static_cast<int>(PremiumSpecs().size()); }

ModelDef RegularBall(int index) {
    return Cached(RegularSpecs(), CheckIndex(index, RegularBallCount(), "Regular"), false);
}
ModelDef PremiumBall(int index) {
    return Cached(PremiumSpecs(), CheckIndex(index, PremiumBallCount(), "Premium"), true);
}
// Reads the table alone, so listing names builds no models. A bad index gives ball 0's name,
// matching the model RegularBall returns.
const char* RegularBallName(int index) {
    return RegularSpecs()[static_cast<size_t>(CheckIndex(index, RegularBallCount(), "Regular"))]
        .name;
}
const char* PremiumBallName(int index) {
    return PremiumSpecs()[static_cast<size_t>(CheckIndex(index, PremiumBallCount(), "Premium"))]
        .name;
}

}  // namespace wm::models
