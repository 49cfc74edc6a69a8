// How each setting dresses its way, its finish arch and its parade ground, so the four read
// apart at a glance: a mown lawn, rippled sand, drifted snow and a leaf-strewn earth path; a
// checker banner on flower-tub posts, on surfboards, on stacked ice, on logs and hay; a stage
// with a picket fence, a boardwalk with towels, an ice rink with snowflakes, a barn floor with
// hay. All from primitives, flat-shaded; the way keeps its box (its collider is fitted to it).
#include <algorithm>
#include <cmath>
#include <functional>

#include "game/models/Kit.h"
#include "game/models/Palette.h"
#include "game/models/Props.h"
#include "game/models/SettingProps.h"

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
namespace pal = palette;

float Positive(float v, float fallback) { return std::isfinite(v) && v > 0.01f ? v : fallback; }

float Frac(float v) { return v - std::floor(v); }

// Smooth noise in 0..1 over cells of one unit (value noise, eased between corners).
float Noise(float x, float z) {
    float ix = std::floor(x), iz = std::floor(z);
    float fx = x - ix, fz = z - iz;
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    auto h = [](float a, float b) { return Hash01(a, 5.3f, b); };
    float a = Lerp(h(ix, iz), h(ix + 1, iz), fx), b = Lerp(h(ix, iz + 1), h(ix + 1, iz + 1), fx);
    return Lerp(a, b, fz);
}

// What a top facet looks like, from its centre (x across, z along) and two draws of its own.
using TopPainter = std::function<Color(float x, float z, float h1, float h2)>;

// The touches on a flat top of w x l at height y, centred: the top cut into cells of about
// `cell` metres whose inner corners are jittered along the ground (never up or down: it stays
// one plane), two triangles a cell, each coloured by `paint`; those `paint` leaves in the
// `base` colour are left out, for the top under them shows it (fewer triangles to draw).
MeshData JitteredTop(float w, float l, float y, float cell, const TopPainter& paint, Color base) {
    int cx = std::clamp(static_cast<int>(std::lround(w / cell)), 1, 64);
    int cz = std::clamp(static_cast<int>(std::lround(l / cell)), 1, 480);
    float sx = w / static_cast<float>(cx), sz = l / static_cast<float>(cz);
    auto corner = [&](int i, int j) {
        auto fi = static_cast<float>(i), fj = static_cast<float>(j);
        float x = -w * 0.5f + sx * fi, z = -l * 0.5f + sz * fj;
        if (i > 0 && i < cx) x += (Hash01(fi, fj, 1.f) - 0.5f) * 0.6f * sx;
        if (j > 0 && j < cz) z += (Hash01(fi, fj, 2.f) - 0.5f) * 0.6f * sz;
        return Vec3{x, y, z};
    };
    MeshData m;
    m.name = "Top";
    m.vertices.reserve(static_cast<size_t>(cx) * static_cast<size_t>(cz) * 6);
    auto tri = [&](Vec3 a, Vec3 b, Vec3 c) {
        Vec3 mid = (a + b + c) * (1.f / 3.f);
        float h1 = Hash01(std::round(mid.x * 97.f), 3.1f, std::round(mid.z * 97.f));
        float h2 = Hash01(std::round(mid.x * 89.f), 7.7f, std::round(mid.z * 83.f));
        Color col = paint(mid.x, mid.z, h1, h2);
        if (col.r == base.r && col.g == base.g && col.b == base.b) return;
        for (Vec3 p : {a, b, c}) {
            m.indices.push_back(static_cast<uint32_t>(m.vertices.size()));
            m.vertices.push_back({p, {0, 1, 0}, col, {p.x / w + 0.5f, p.z / l + 0.5f}});
        }
    };
    for (int i = 0; i < cx; ++i)
        for (int j = 0; j < cz; ++j) {
            Vec3 p00 = corner(i, j), p10 = corner(i + 1, j), p11 = corner(i + 1, j + 1),
                 p01 = corner(i, j + 1);
            // Cross(b - a, c - a) points up: clockwise seen from above in this world.
            if ((i + j) % 2 == 0) {
                tri(p00, p01, p10);
                tri(p10, p01, p11);
            } else {
                tri(p00, p11, p10);
                tri(p00, p01, p11);
            }
        }
    m.ComputeBounds();
    return m;
}

TopPainter GroundOf(const LevelSetting& s, float halfWidth) {
    const Color base = s.track;
    const auto d = s.details;
    switch (s.look) {
        case SettingLook::Meadow:
            // Mown stripes across the way, a few tufts and now and then a daisy in them.
            return [=](float, float z, float h1, float h2) {
                bool light = static_cast<int>(std::floor(z / 1.6f + 1000.f)) % 2 == 1;
                if (!light) return base;
                if (h1 < 0.05f) return d[1];
                if (h1 < 0.09f) return d[2];
                if (h2 < 0.006f) return d[3];
                return d[0];
            };
        case SettingLook::Beach:
            // Wind ripples across the way, their lit crests, grains and bits of shell.
            return [=](float x, float z, float h1, float) {
                float phase = Frac(
                    (z + 0.3f * std::sin(x * 1.7f) + 0.15f * std::sin(x * 0.6f + 1.f)) / 1.05f);
                if (h1 < 0.03f) return d[2];
                if (h1 > 0.988f) return d[3];
                if (phase < 0.2f) return d[0];
                if (phase < 0.28f) return d[1];
                return base;
            };
        case SettingLook::Snow:
            // Soft drifts in blue shade and glints of fresh snow.
            return [=](float x, float z, float h1, float) {
                float n = Noise(x / 2.3f + 11.f, z / 2.3f);
                if (h1 < 0.035f) return d[1];
                if (n > 0.76f) return d[2];
                if (n > 0.6f) return d[0];
                if (h1 > 0.97f) return d[3];
                return base;
            };
        case SettingLook::Autumn:
            // Fallen leaves, thicker towards the sides than down the trodden middle.
            return [=](float x, float z, float h1, float h2) {
                float side = std::clamp(std::fabs(x) / std::max(halfWidth, 0.1f), 0.f, 1.f);
                float p = 0.07f + 0.3f * side * side + 0.1f * Noise(x / 1.7f, z / 1.7f);
                if (h1 < p) return d[std::min(3, static_cast<int>(h2 * 4.f))];
                if (h2 < 0.12f) return Shade(base, 0.9f);
                return base;
            };
    }
    return [=](float, float, float, float) { return base; };
}

ModelDef Single(const char* name, const MeshBuilder& mesh, MaterialHint m = MaterialHint::Matte) {
    kit::ModelBuilder b(name);
    int root = b.Part(name, -1, {}, Quat::identity(), m);
    b.Mesh(root) = mesh;
    return b.Build();
}

constexpr float kPostHeight = 3.2f;
constexpr float kBeamHeight = 0.6f;
constexpr float kCell = 0.2f;

}  // namespace

// ---------------------------------------------------------------- the way

ModelDef SettingTrack(const LevelSetting& s, Vec3 size) {
    size = {Positive(size.x, 6), Positive(size.y, 0.5f), Positive(size.z, 10)};
    float edge = std::min(0.3f, size.x * 0.1f);
    float inner = size.x - 2 * edge, top = size.y * 0.5f;
    MeshBuilder m;
    // The body's top in the track colour, a hair below the touches painted on it, so the two
    // never flicker.
    m.Add(Box({inner, size.y - 0.004f, size.z}, s.trackEdge), {0, -0.002f, 0});
    for (float side : {-1.f, 1.f})
        m.Add(Box({edge, size.y, size.z}, s.trackEdge), {side * (size.x - edge) * 0.5f, 0, 0});
    m.Paint([&](Vec3 c, Vec3 n) {
        if (n.y < -0.5f) return s.soil;
        if (n.y > 0.5f && std::fabs(c.x) < inner * 0.5f) return s.track;
        // Snow lies thick on the outer half of the border.
        if (n.y > 0.5f && s.look == SettingLook::Snow &&
            std::fabs(c.x) > size.x * 0.5f - edge * 0.5f)
            return s.details[1];
        return s.trackEdge;
    });
    float cell = s.look == SettingLook::Autumn ? 0.5f : s.look == SettingLook::Beach ? 0.6f : 0.7f;
    m.Add(JitteredTop(inner, size.z, top, cell, GroundOf(s, inner * 0.5f), s.track));
    return Single("Track", m);
}

// ---------------------------------------------------------------- the finish arch

namespace {

// The arch's posts, one function per setting: the post at x on `side` (-1 left, +1 right).
void MeadowPost(MeshBuilder& m, float x, float side) {
    // Checker posts out of flower tubs, gold knobs on top.
    kit::CheckerBox(m, {x, (kPostHeight - kBeamHeight) * 0.5f, 0},
                    {0.4f, kPostHeight - kBeamHeight, 0.4f}, kCell, pal::kFinishLight,
                    pal::kFinishDark);
    m.Add(Frustum(0.42f, 0.5f, 0.45f, 10, pal::kWood), {x, 0.22f, 0});
    for (int i = 0; i < 5; ++i) {
        Quat r = Ry(72.f * static_cast<float>(i) + 20.f * side);
        m.Add(Icosphere(0.2f, 1, i % 2 ? pal::kLeaf : pal::kLeafLight),
              Vec3{x, 0.5f, 0} + r * Vec3{0, 0, 0.28f});
        m.Add(Icosphere(0.07f, 0, pal::kFlowerPetals[i % 4]),
              Vec3{x, 0.66f, 0} + r * Vec3{0, 0, 0.3f});
    }
    m.Add(Icosphere(0.16f, 1, pal::kGold), {x, kPostHeight + 0.14f, 0});
}

void BeachPost(MeshBuilder& m, float x, float side) {
    // Surfboards standing on their tails, a stripe down each, sunk in the sand.
    const Color board = side < 0 ? Color::Hex(0xFF6F61) : Color::Hex(0x2EC4B6);
    MeshData b = Capsule(0.32f, kPostHeight + 0.3f, 12, 4, board);
    Paint(b, [=](Vec3 c, Vec3) { return std::fabs(c.x) < 0.06f ? Color::white() : board; });
    m.Add(b, {x, (kPostHeight + 0.3f) * 0.5f - 0.15f, 0}, Quat::identity(), {1, 1, 0.28f});
    m.Add(Wedge({0.06f, 0.3f, 0.32f}, Color::white()), {x, 0.7f, 0.18f}, Ry(90.f));
}

void SnowPost(MeshBuilder& m, float x, float side) {
    // Stacked blocks of ice, a cap of snow on the top one.
    const Color ice[2] = {Color::Hex(0xCDEBFA), Color::Hex(0xB3DDF5)};
    int blocks = 4;
    float h = (kPostHeight - kBeamHeight) / static_cast<float>(blocks);
    for (int i = 0; i < blocks; ++i)
        m.Add(BevelBox({0.6f, h * 0.96f, 0.6f}, 0.06f, ice[i % 2]),
              {x, h * (static_cast<float>(i) + 0.5f), 0}, Ry((i % 2 ? 9.f : -7.f) * side));
    m.Add(Icosphere(0.36f, 1, Color::white()), {x, kPostHeight + 0.05f, 0}, Quat::identity(),
          {1.1f, 0.45f, 1.1f});
}

void AutumnPost(MeshBuilder& m, float x) {
    // Logs standing on hay bales, a pumpkin on each.
    MeshData log = Cylinder(0.24f, kPostHeight - kBeamHeight + 0.1f, 9, pal::kTrunk);
    Paint(log, [](Vec3 c, Vec3 n) {
        if (std::fabs(n.y) > 0.9f) return Color::Hex(0xD9A066);  // the cut ends
        return Frac(c.y * 1.3f) < 0.15f ? Shade(pal::kTrunk, 0.8f) : pal::kTrunk;
    });
    m.Add(log, {x, 0.5f + (kPostHeight - kBeamHeight + 0.1f) * 0.5f, 0});
    m.Add(Cylinder(0.45f, 0.9f, 12, Color::Hex(0xE9C46A)), {x, 0.45f, 0}, Rx(90.f));
    for (float z : {-0.2f, 0.2f})
        m.Add(Cylinder(0.46f, 0.05f, 12, Color::Hex(0xC99A3B)), {x, 0.45f, z}, Rx(90.f));
    for (int i = 0; i < 6; ++i) {
        Quat r = Ry(60.f * static_cast<float>(i));
        m.Add(Icosphere(0.15f, 1, i % 2 ? Color::Hex(0xF28C28) : Color::Hex(0xD96F1A)),
              Vec3{x, kPostHeight + 0.18f, 0} + r * Vec3{0, 0, 0.1f}, r, {0.8f, 1.1f, 1.f});
    }
    m.Add(Cylinder(0.04f, 0.14f, 5, Color::Hex(0x5E8C31)), {x, kPostHeight + 0.38f, 0});
}

// What hangs from the beam: a life ring (beach), icicles under a cap of snow, leaves on strings
// (autumn), bunting (meadow).
void BeamHangings(MeshBuilder& m, const LevelSetting& s, float width, float beamY) {
    if (s.look == SettingLook::Beach) {
        MeshData ring = Torus(0.4f, 0.12f, 16, 6, Color::white());
        Paint(ring, [](Vec3 c, Vec3) {
            float a = std::atan2(c.y, c.x) / kDeg2Rad + 180.f;
            return static_cast<int>(a / 45.f) % 2 ? Color::Hex(0xE5484D) : Color::white();
        });
        m.Add(ring, {0, beamY - kBeamHeight * 0.5f - 0.5f, -0.25f}, Rx(90.f));
        m.Add(Cylinder(0.02f, 0.2f, 4, Color::white()),
              {0, beamY - kBeamHeight * 0.5f - 0.05f, -0.25f});
    } else if (s.look == SettingLook::Snow) {
        m.Add(BevelBox({width + 0.7f, 0.2f, 0.6f}, 0.08f, Color::white()),
              {0, kPostHeight + 0.04f, 0});
        int n = static_cast<int>(width / 0.45f);
        for (int i = 0; i < n; ++i) {
            float x =
                -width * 0.5f + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            float len = 0.18f + 0.22f * Hash01(static_cast<float>(i), 1, 2);
            m.Add(Cone(0.05f, len, 5, Color::Hex(0xE3F3FF)),
                  {x, kPostHeight - kBeamHeight - len * 0.5f, -0.12f}, Rx(180.f));
        }
    } else if (s.look == SettingLook::Autumn) {
        int n = static_cast<int>(width / 0.3f);
        for (int i = 0; i < n; ++i) {
            float x =
                -width * 0.5f + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            float hang = 0.08f + 0.12f * std::sin(static_cast<float>(i) * 0.9f) * 0.5f + 0.06f;
            m.Add(Box({0.2f, 0.03f, 0.13f}, s.details[static_cast<size_t>(i) % 4]),
                  {x, kPostHeight - kBeamHeight - hang, -0.22f},
                  Rz(25.f * std::sin(static_cast<float>(i) * 2.1f)) * Rx(70.f));
        }
    } else {
        for (int i = 0; i < 7; ++i) {  // bunting under the beam
            float x = -width * 0.42f + width * 0.84f * static_cast<float>(i) / 6.f;
            m.Add(Cone(0.14f, 0.3f, 3, pal::kFlowerPetals[i % 4]),
                  {x, kPostHeight - kBeamHeight - 0.15f, -0.21f}, Rx(180.f), {1, 1, 0.15f});
        }
    }
}

}  // namespace

ModelDef SettingFinishArch(const LevelSetting& s, float width) {
    width = Positive(width, 6);
    MeshBuilder m;
    const float beamY = kPostHeight - kBeamHeight * 0.5f;
    // The checker beam across the posts' tops: the one cue every setting shares.
    kit::CheckerBox(m, {0, beamY, 0}, {width + 0.4f, kBeamHeight, 0.4f}, kCell, pal::kFinishLight,
                    pal::kFinishDark);
    for (float side : {-1.f, 1.f}) {
        const float x = side * width * 0.5f;
        switch (s.look) {
            case SettingLook::Meadow:
                MeadowPost(m, x, side);
                break;
            case SettingLook::Beach:
                BeachPost(m, x, side);
                break;
            case SettingLook::Snow:
                SnowPost(m, x, side);
                break;
            case SettingLook::Autumn:
                AutumnPost(m, x);
                break;
        }
    }
    BeamHangings(m, s, width, beamY);
    return Single("FinishArch", m,
                  s.look == SettingLook::Snow ? MaterialHint::Glossy : MaterialHint::Matte);
}

// ---------------------------------------------------------------- the parade ground

namespace {

constexpr Vec3 kParadeSize{5, 0.3f, 9};

// Draws what marks parade slot i.
using SlotMarker = std::function<void(MeshBuilder&, int)>;

// The parade ground of each setting: its floor and dressing added to g, and its slots' marker.
SlotMarker MeadowParade(MeshBuilder& g) {
    const Vec3 h = kParadeSize * 0.5f;
    // A stone stage with a white picket fence along its sides and a round bush with
    // flowers at each corner.
    g.Add(BevelBox(kParadeSize, 0.08f, pal::kParade));
    for (float side : {-1.f, 1.f}) {
        for (int i = 0; i < 14; ++i) {
            float z = -h.z + 0.7f + (kParadeSize.z - 1.4f) * static_cast<float>(i) / 13.f;
            g.Add(Box({0.1f, 0.46f, 0.12f}, Color::white()),
                  {side * (h.x - 0.14f), h.y + 0.23f, z});
            g.Add(Cone(0.08f, 0.12f, 4, Color::white()), {side * (h.x - 0.14f), h.y + 0.52f, z},
                  Ry(45.f), {0.7f, 1, 0.85f});
        }
        for (float y : {0.16f, 0.34f})
            g.Add(Box({0.06f, 0.07f, kParadeSize.z - 1.4f}, Color::white()),
                  {side * (h.x - 0.08f), h.y + y, 0});
        for (float z : {-1.f, 1.f}) {
            Vec3 at{side * (h.x - 0.35f), h.y + 0.3f, z * (h.z - 0.35f)};
            g.Add(Icosphere(0.36f, 1, pal::kLeaf), at);
            g.Add(Icosphere(0.24f, 1, pal::kLeafLight), at + Vec3{0.1f, 0.18f, 0.05f});
            for (int k = 0; k < 5; ++k)
                g.Add(Icosphere(0.07f, 0, pal::kFlowerPetals[(k + (z > 0)) % 4]),
                      at + Ry(72.f * static_cast<float>(k)) * Vec3{0, 0.22f, 0.28f});
        }
    }
    return [](MeshBuilder& m, int) {
        m.Add(Cylinder(0.6f, 0.04f, 14, pal::kParadeMarker), {0, 0.02f, 0});
        m.Add(Torus(0.6f, 0.04f, 14, 3, Color::white()), {0, 0.04f, 0}, Quat::identity(),
              {1, 0.5f, 1});
    };
}

SlotMarker BeachParade(MeshBuilder& g) {
    const Vec3 h = kParadeSize * 0.5f;
    // A boardwalk of planks across it, each slot a striped towel.
    int planks = 18;
    float pl = kParadeSize.z / static_cast<float>(planks);
    for (int i = 0; i < planks; ++i)
        g.Add(BevelBox({kParadeSize.x, kParadeSize.y, pl * 0.94f}, 0.03f,
                       i % 2 ? Color::Hex(0xD9A066) : Color::Hex(0xC98F58)),
              {0, 0, -h.z + pl * (static_cast<float>(i) + 0.5f)});
    for (float side : {-1.f, 1.f})
        g.Add(BevelBox({0.16f, kParadeSize.y + 0.1f, kParadeSize.z}, 0.03f, pal::kWoodDark),
              {side * (h.x - 0.08f), 0.05f, 0});
    static constexpr Color towels[5][2] = {{Color::Hex(0xFF6F61), Color::Hex(0xFFFFFF)},
                                           {Color::Hex(0x2EC4B6), Color::Hex(0xFFD43B)},
                                           {Color::Hex(0x4C6EF5), Color::Hex(0xFFFFFF)},
                                           {Color::Hex(0xFF8FAB), Color::Hex(0xFFFFFF)},
                                           {Color::Hex(0xFF8A3D), Color::Hex(0xFFD43B)}};
    return [](MeshBuilder& m, int i) {
        const Color* c = towels[i % 5];
        for (int k = 0; k < 5; ++k)
            m.Add(Box({0.95f, 0.03f, 0.27f}, c[k % 2]),
                  {0, 0.015f, -0.54f + 0.27f * static_cast<float>(k)});
    };
}

SlotMarker SnowParade(MeshBuilder& g) {
    const Vec3 h = kParadeSize * 0.5f;
    // An ice rink in a bank of snow; each slot a snowflake.
    g.Add(BevelBox(kParadeSize, 0.06f, Color::Hex(0xDDF1FF)));
    MeshData scratches =
        Plane({kParadeSize.x - 0.6f, kParadeSize.z - 0.6f}, 8, 14, {1, 1}, Color::Hex(0xE9F7FF));
    Paint(scratches, [](Vec3 c, Vec3) {
        return Hash01(std::round(c.x * 10), 1, std::round(c.z * 10)) < 0.2f ? Color::Hex(0xF7FCFF)
                                                                            : Color::Hex(0xDDF1FF);
    });
    g.Add(scratches, {0, h.y + 0.004f, 0});
    for (float side : {-1.f, 1.f}) {
        g.Add(BevelBox({0.4f, 0.32f, kParadeSize.z + 0.4f}, 0.14f, Color::white()),
              {side * (h.x + 0.05f), h.y + 0.02f, 0});
        g.Add(BevelBox({kParadeSize.x + 0.5f, 0.32f, 0.4f}, 0.14f, Color::white()),
              {0, h.y + 0.02f, side * (h.z + 0.05f)});
    }
    return [](MeshBuilder& m, int) {
        m.Add(Cylinder(0.6f, 0.03f, 6, Color::Hex(0xA9D6F5)), {0, 0.015f, 0});
        for (int k = 0; k < 3; ++k)
            m.Add(Box({1.0f, 0.04f, 0.08f}, Color::white()), {0, 0.04f, 0},
                  Ry(60.f * static_cast<float>(k)));
        for (int k = 0; k < 6; ++k) {
            Quat r = Ry(60.f * static_cast<float>(k));
            m.Add(Box({0.22f, 0.04f, 0.06f}, Color::white()),
                  Vec3{0, 0.04f, 0} + r * Vec3{0.33f, 0, 0}, r * Ry(45.f));
        }
    };
}

SlotMarker AutumnParade(MeshBuilder& g, const LevelSetting& s) {
    const Vec3 h = kParadeSize * 0.5f;
    // A barn floor of dark planks, hay bales at its corners, leaves blown on; each slot
    // a round woven mat.
    int planks = 10;
    float pw = kParadeSize.x / static_cast<float>(planks);
    for (int i = 0; i < planks; ++i)
        g.Add(BevelBox({pw * 0.95f, kParadeSize.y, kParadeSize.z}, 0.03f,
                       i % 2 ? Color::Hex(0x9C6B43) : Color::Hex(0x8A5C38)),
              {-h.x + pw * (static_cast<float>(i) + 0.5f), 0, 0});
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f}) {
            g.Add(Cylinder(0.32f, 0.7f, 10, Color::Hex(0xE9C46A)),
                  {sx * (h.x - 0.3f), h.y + 0.32f, sz * (h.z - 0.5f)}, Rz(90.f));
            g.Add(Cylinder(0.33f, 0.05f, 10, Color::Hex(0xC99A3B)),
                  {sx * (h.x - 0.3f), h.y + 0.32f, sz * (h.z - 0.5f)}, Rz(90.f));
        }
    for (int i = 0; i < 24; ++i) {
        auto fi = static_cast<float>(i);
        Vec3 at{(Hash01(fi, 1, 9) - 0.5f) * (kParadeSize.x - 0.4f), h.y + 0.01f,
                (Hash01(fi, 2, 9) - 0.5f) * (kParadeSize.z - 0.4f)};
        g.Add(Box({0.2f, 0.015f, 0.13f}, s.details[static_cast<size_t>(i) % 4]), at,
              Ry(360.f * Hash01(fi, 3, 9)));
    }
    return [](MeshBuilder& m, int) {
        m.Add(Cylinder(0.6f, 0.04f, 14, Color::Hex(0xE0A84E)), {0, 0.02f, 0});
        for (float r : {0.25f, 0.45f})
            m.Add(Torus(r, 0.035f, 14, 3, Color::Hex(0xB57A35)), {0, 0.04f, 0}, Quat::identity(),
                  {1, 0.5f, 1});
    };
}

}  // namespace

ModelDef SettingParadeGround(const LevelSetting& s) {
    kit::ModelBuilder b("ParadeGround");
    MaterialHint hint = s.look == SettingLook::Snow ? MaterialHint::Glossy : MaterialHint::Matte;
    int root = b.Part("ParadeGround", -1, {}, Quat::identity(), hint);
    MeshBuilder& g = b.Mesh(root);
    auto slots = ParadeSlotPositions();
    SlotMarker marker;
    switch (s.look) {
        case SettingLook::Meadow:
            marker = MeadowParade(g);
            break;
        case SettingLook::Beach:
            marker = BeachParade(g);
            break;
        case SettingLook::Snow:
            marker = SnowParade(g);
            break;
        case SettingLook::Autumn:
            marker = AutumnParade(g, s);
            break;
    }
    for (int i = 0; i < 5; ++i) {
        int slot = b.Part("Slot" + std::to_string(i), root, slots[static_cast<size_t>(i)], Ry(180),
                          MaterialHint::Glossy, false);
        marker(b.Mesh(slot), i);
    }
    return b.Build();
}

}  // namespace wm::models
