// Track pieces that move the ball: the ferry's deck and gates, the bumper, the boost pad.
#include <algorithm>
#include <cmath>

#include "game/models/Kit.h"
#include "game/models/Palette.h"
#include "game/models/Props.h"

namespace wm::models {

namespace {

using namespace Primitives;
using kit::AlongY;
using kit::Mix;
using kit::Shade;
namespace pal = palette;

// NaN, infinity, zero and negative sizes all give the fallback. The limit itself is excluded: a
// boost pad 0.05 thick becomes 0.06.
float Positive(float v, float fallback) { return std::isfinite(v) && v > 0.05f ? v : fallback; }

// For pieces with one finish and no separately moving part; the name goes to both the model and
// its root.
ModelDef Single(const char* name, const MeshBuilder& mesh, MaterialHint m) {
    kit::ModelBuilder b(name);
    int root = b.Part(name, -1, {}, Quat::identity(), m);
    b.Mesh(root) = mesh;
    return b.Build();
}

}  // namespace

// The origin lies on the deck's top surface: planks hang below y = 0, posts and rails stand above
// it.
ModelDef FerryDeck(Vec3 size) {
    float w = Positive(size.x, 3), t = Positive(size.y, 0.4f), l = Positive(size.z, 4);
    MeshBuilder m;
    // Planks across the way, a shade apart, on the deck's top.
    int planks = std::max(2, static_cast<int>(std::lround(l / 0.45f)));
    // A length of 4 gives 4 / 0.45 = 8.9, so 9 planks of 0.444 each. Dividing by the rounded count
    // makes them fill the length exactly; the 0.96 below leaves the gaps.
    float pl = l / static_cast<float>(planks);
    for (int i = 0; i < planks; ++i) {
        float z = -l * 0.5f + pl * (static_cast<float>(i) + 0.5f);
        Color c = i % 2 ? pal::kWood : Shade(pal::kWood, 0.9f);
        m.Add(BevelBox({w, t, pl * 0.96f}, 0.02f, c), {0, -t * 0.5f, z});
    }
    // Timber rails along both sides, where the level puts their colliders.
    int posts = std::max(2, static_cast<int>(std::lround(l / 1.1f)) + 1);
    for (float s : {-1.f, 1.f}) {
        float x = s * (w * 0.5f - 0.1f);
        // There are at least two posts, so posts - 1 can't be zero. A length of 4 gives 5 posts
        // from z = -1.9 to 1.9, 0.95 apart.
        for (int i = 0; i < posts; ++i) {
            float z = -l * 0.5f + 0.1f +
                      (l - 0.2f) * static_cast<float>(i) / static_cast<float>(posts - 1);
            m.Add(BevelBox({0.16f, 0.8f, 0.16f}, 0.02f, pal::kWoodDark), {x, 0.4f, z});
        }
        for (float y : {0.36f, 0.72f})
            m.Add(BevelBox({0.14f, 0.14f, l}, 0.02f, pal::kWood), {x, y, 0});
        // Pontoons, white with a red band, half in the water.
        Quat alongZ = AlongY({0, 0, 1});
        m.Add(Cylinder(0.28f, l - 0.3f, 10, Color::Hex(0xF4F4F4)),
              {s * (w * 0.5f - 0.55f), -t - 0.12f, 0}, alongZ);
        // The radius is one centimetre larger than the pontoon's, so the band shows outside it.
        m.Add(Cylinder(0.29f, 0.3f, 10, Color::Hex(0xE5484D)),
              {s * (w * 0.5f - 0.55f), -t - 0.12f, 0}, alongZ);
    }
    return Single("FerryDeck", m, MaterialHint::Matte);
}

ModelDef FerryGate(float width) {
    width = Positive(width, 2.6f);
    MeshBuilder m;
    for (float s : {-1.f, 1.f})
        m.Add(BevelBox({0.14f, 0.7f, 0.15f}, 0.02f, Color::Hex(0xF4F4F4)),
              {s * (width * 0.5f - 0.07f), 0.35f, 0});
    // Must be read after the posts and before the bars: Paint starts from this triangle, which
    // leaves the posts off-white.
    size_t bars = m.triangleCount();
    m.Add(BevelBox({width, 0.24f, 0.13f}, 0.03f, pal::kGate), {0, 0.52f, 0});
    m.Add(BevelBox({width, 0.14f, 0.12f}, 0.03f, pal::kGate), {0, 0.2f, 0});
    // Diagonal white stripes: a barrier, not a danger.
    m.Paint(
        [](Vec3 c, Vec3) {
            // Repeats every 0.5 along x + y, white for the first 0.2: at (0.1, 0.52) k is 0.12,
            // white; at (0.3, 0.52) it is 0.32, the gate colour.
            float k = std::fmod(std::fabs(c.x + c.y) + 10.f, 0.5f);
            return k < 0.2f ? Color::white() : pal::kGate;
        },
        bars);
    return Single("FerryGate", m, MaterialHint::Glossy);
}

ModelDef Bumper(float length) {
    length = Positive(length, 3);
    kit::ModelBuilder b("Bumper");
    int base = b.Part("Bumper", -1, {}, Quat::identity(), MaterialHint::Matte);
    b.Mesh(base).Add(BevelBox({length, 0.2f, 0.5f}, 0.05f, pal::kBumperBase), {0, 0.1f, 0});
    int posts = std::max(2, static_cast<int>(std::lround(length / 1.2f)) + 1);
    for (int i = 0; i < posts; ++i) {
        float x = -length * 0.5f + 0.2f +
                  (length - 0.4f) * static_cast<float>(i) / static_cast<float>(posts - 1);
        b.Mesh(base).Add(Cylinder(0.07f, 0.2f, 8, Shade(pal::kBumperBase, 0.8f)), {x, 0.25f, 0});
    }
    // The springy roll, its own part so it can swell; white rings every half metre.
    int roll = b.Part("Cushion", base, {0, 0.36f, 0}, Quat::identity(), MaterialHint::Glossy);
    // Painted while it still stands along y, so the rings go by |y|; AlongY lays it along x
    // afterwards.
    MeshData capsule = Capsule(0.24f, length, 12, 3, pal::kBumper);
    Paint(capsule, [](Vec3 c, Vec3) {
        // The 0.1 keeps the middle plain: y = 0 gives k = 0.1, pink, while y = 0.45 gives 0.05,
        // white.
        float k = std::fmod(std::fabs(c.y) + 0.1f, 0.5f);
        return k < 0.08f ? Color::white() : pal::kBumper;
    });
    b.Mesh(roll).Add(capsule, {}, AlongY({1, 0, 0}));
    return b.Build();
}

ModelDef BoostPad(Vec3 size) {
    float w = Positive(size.x, 3), t = Positive(size.y, 0.06f), l = Positive(size.z, 2.4f);
    MeshBuilder m;
    // At most a tenth of the shorter side, so the inlay keeps at least 80% of each: a 3 by 2.4 pad
    // gets 0.2, one 1 wide gets 0.1.
    float rim = std::min({0.2f, w * 0.1f, l * 0.1f});
    m.Add(BevelBox({w, t, l}, std::min(0.03f, t * 0.4f), pal::kBoostFrame));
    // Centred on the frame's top face, so half of it is sunk and it stands 0.1 t proud instead of
    // sharing the frame's plane.
    m.Add(Box({w - 2 * rim, t * 0.2f, l - 2 * rim}, Mix(pal::kBoost, Color::white(), 0.15f)),
          {0, t * 0.5f, 0});
    // Studs of light at the corners.
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            m.Add(Icosphere(rim * 0.45f, 1, pal::kGold),
                  {sx * (w * 0.5f - rim * 0.5f), t * 0.5f, sz * (l * 0.5f - rim * 0.5f)},
                  Quat::identity(), {1, 0.4f, 1});
    return Single("BoostPad", m, MaterialHint::Glossy);
}

}  // namespace wm::models
