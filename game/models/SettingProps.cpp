/*
 * Builds the models that give each level setting its look, and hands them out through one shared
 * cache. SettingModel sorts a name into one of three routes: dressed pieces built for the setting,
 * plain props copied into its colours, or catalogue props assembled here from primitives. The
 * chosen route is held as a function and run when the cache has no entry for the key. The cache
 * grows with each new key until DropUnusedSettingModels clears the entries nobody else holds.
 */
#include "game/models/SettingProps.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "game/models/Kit.h"
#include "game/models/Palette.h"
#include "game/models/Props.h"

namespace wm::models {

namespace {

using namespace Primitives;
using kit::Hash01;
using kit::Mix;
using kit::Rx;
using kit::Ry;
using kit::Rz;
using kit::Shade;
namespace pal = palette;

// Sum of the three channel differences, alpha left out, so channels in 0 to 1 give a result from 0
// to 3.
float Distance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Moves every vertex colour from the nearest of `from` to the matching `to`, keeping its
// offset from it, so shading details (stripes, ripples) carry over to the new tones.
ModelDef Recoloured(const ModelDef& model, const std::vector<Color>& from,
                    const std::vector<Color>& to) {
    // The source's meshes are const and may be shared, so each one is copied, edited and put back
    // as a new mesh. The model passed in keeps its colours.
    ModelDef out = model;
    for (auto& part : out.parts) {
        if (!part.mesh) continue;
        MeshData m = *part.mesh;
        for (auto& v : m.vertices) {
            // `from` must not be empty, and `to` needs an entry at each index of `from`. On a tie
            // the earlier tone wins.
            size_t best = 0;
            for (size_t i = 1; i < from.size(); ++i)
                if (Distance(v.color, from[i]) < Distance(v.color, from[best])) best = i;
            if (Distance(v.color, from[best]) > 0.45f) continue;  // not a tone of this set
            // With c 0.5, f 0.4 and t 0.7 the result is 0.8: the 0.1 of shading is kept. With c
            // 0.6, f 0.4 and t 0.9 the sum of 1.1 is cut to 1, so shading flattens near the ends
            // of the range.
            auto shift = [](float c, float f, float t) {
                return std::clamp(t + (c - f), 0.f, 1.f);
            };
            v.color = {shift(v.color.r, from[best].r, to[best].r),
                       shift(v.color.g, from[best].g, to[best].g),
                       shift(v.color.b, from[best].b, to[best].b), v.color.a};
        }
        part.mesh = std::make_shared<const MeshData>(std::move(m));
    }
    return out;
}

// Wraps one mesh as a model with a single root part; -1 means no parent. The model and its part
// share the name, so variants of a prop can't be told apart by it.
ModelDef Single(const char* name, const MeshBuilder& mesh, MaterialHint m = MaterialHint::Matte,
                bool shadow = true) {
    kit::ModelBuilder b(name);
    int root = b.Part(name, -1, {}, Quat::identity(), m, shadow);
    b.Mesh(root) = mesh;
    return b.Build();
}

// ---- beach

ModelDef Palm(int variant) {
    const Color trunk = Color::Hex(0xB98A55), frond = Color::Hex(0x3FAF5A),
                frondLight = Color::Hex(0x6CCB6A), nut = Color::Hex(0x7A5230);
    MeshBuilder m;
    float lean = variant % 2 ? -9.f : 7.f;
    Vec3 top{};
    // The sideways offset grows with t squared, which bends the trunk instead of just tilting it.
    // For lean 7 the last ring (t = 5) sits about 0.18 off the axis at height 2.09.
    for (int i = 0; i < 6; ++i) {  // a curved trunk of rings
        float t = static_cast<float>(i);
        Vec3 at{std::sin(lean * kDeg2Rad) * 0.06f * t * t, 0.38f * t + 0.19f, 0};
        m.Add(Frustum(0.15f - 0.012f * t, 0.13f - 0.012f * t, 0.36f, 7,
                      i % 2 ? trunk : Shade(trunk, 0.88f)),
              at, Rz(-lean * t * 0.25f));
        // Overwritten on each pass, so after the loop it lies just above the last ring. The fronds
        // and nuts hang from it and follow the lean.
        top = at + Vec3{0, 0.2f, 0};
    }
    for (int i = 0; i < 6; ++i) {
        Quat r = Ry(60.f * static_cast<float>(i) + 15.f * static_cast<float>(variant));
        m.Add(Box({0.28f, 0.04f, 1.3f}, i % 2 ? frond : frondLight),
              top + r * Vec3{0, -0.12f, 0.55f}, r * Rx(22.f));
    }
    for (int i = 0; i < 3; ++i)
        m.Add(Icosphere(0.1f, 0, nut),
              top + Ry(120.f * static_cast<float>(i)) * Vec3{0, -0.12f, 0.14f});
    return Single("Palm", m);
}

ModelDef Umbrella(int variant) {
    const Color stripes[2][2] = {{Color::Hex(0xFF6F61), Color::Hex(0xFFFFFF)},
                                 {Color::Hex(0x4C6EF5), Color::Hex(0xFFD43B)}};
    // `variant` must not be negative: the remainder of a negative odd number is -1, outside the
    // table. The catalogue passes 0 and 1.
    const Color* c = stripes[variant % 2];
    MeshBuilder m;
    m.Add(Cylinder(0.035f, 2.f, 6, Color::Hex(0xEDEDED)), {0, 1.f, 0}, Rz(6.f));
    // Eight panels of 45 degrees close the circle. The even count keeps the two colours
    // alternating where the last panel meets the first.
    for (int i = 0; i < 8; ++i) {
        Quat r = Ry(45.f * static_cast<float>(i));
        m.Add(Wedge({0.62f, 0.08f, 0.9f}, c[i % 2]), Vec3{0, 1.95f, 0} + r * Vec3{0, 0, 0.42f},
              r * Rx(14.f));
    }
    m.Add(Icosphere(0.06f, 0, c[0]), {0.1f, 2.08f, 0});
    m.Add(Box({0.7f, 0.03f, 1.5f}, c[1]), {0.75f, 0.03f, 0.2f}, Ry(20.f));  // a towel
    return Single("Umbrella", m);
}

ModelDef Shell() {
    MeshBuilder m;
    const Color shell = Color::Hex(0xFFC9B5), ridge = Color::Hex(0xF29E8E);
    for (int i = 0; i < 7; ++i) {
        // The fan runs from -54 to 54 degrees, with rib 3 in the middle at 0. Both outer ribs have
        // even indices and take the ridge tone.
        Quat r = Ry(-54.f + 18.f * static_cast<float>(i));
        m.Add(Capsule(0.05f, 0.34f, 6, 2, i % 2 ? shell : ridge), r * Vec3{0, 0.04f, 0.13f},
              r * Rx(80.f));
    }
    return Single("Shell", m);
}

ModelDef Lifebuoy() {
    MeshBuilder m;
    MeshData ring = Torus(0.42f, 0.13f, 16, 6, Color::Hex(0xFFFFFF));
    Paint(ring, [](Vec3 c, Vec3) {
        // Adding 180 moves the angle to 0 to 360, giving eight sectors of 45 degrees. An angle of
        // 60 becomes 240, sector 5, which is red. Exactly 360 gives 8, even like sector 0, so the
        // seam stays white.
        float a = std::atan2(c.z, c.x) / kDeg2Rad + 180.f;
        return static_cast<int>(a / 45.f) % 2 ? Color::Hex(0xE5484D) : Color::Hex(0xFFFFFF);
    });
    m.Add(ring, {0, 0.13f, 0});
    return Single("Lifebuoy", m);
}

// ---- snow

ModelDef SnowPine(int variant) {
    const Color snow = Color::Hex(0xF7FBFF);
    MeshBuilder m;
    m.Add(Frustum(0.13f, 0.1f, 0.6f, 6, pal::kTrunk), {0, 0.3f, 0});
    int tiers = variant % 2 ? 4 : 3;
    for (int i = 0; i < tiers; ++i) {
        // Radii go 0.8, 0.63, 0.46 and 0.29. The step of 0.17 leaves room for five tiers; a sixth
        // would have a negative radius.
        float r = 0.8f - 0.17f * static_cast<float>(i), y = 0.85f + 0.48f * static_cast<float>(i);
        m.Add(Cone(r, 0.85f, 8, i % 2 ? pal::kPine : Shade(pal::kPine, 1.1f)), {0, y, 0});
        m.Add(Cone(r * 0.55f, 0.42f, 8, snow), {0, y + 0.24f, 0});  // the snow on each tier
    }
    return Single("SnowPine", m);
}

ModelDef Snowman() {
    const Color snow = Color::Hex(0xFAFDFF);
    MeshBuilder m;
    m.Add(Icosphere(0.45f, 1, snow), {0, 0.4f, 0});
    m.Add(Icosphere(0.32f, 1, snow), {0, 1.02f, 0});
    m.Add(Icosphere(0.22f, 1, snow), {0, 1.45f, 0});
    // The nose, eyes and buttons all sit at negative z, so the snowman faces -Z.
    m.Add(Cone(0.05f, 0.25f, 6, Color::Hex(0xFF8A3D)), {0, 1.45f, -0.3f}, Rx(-90.f));
    for (float s : {-1.f, 1.f}) m.Add(Icosphere(0.03f, 0, pal::kPupil), {s * 0.08f, 1.53f, -0.19f});
    for (int i = 0; i < 3; ++i)
        m.Add(Icosphere(0.035f, 0, pal::kPupil), {0, 0.92f + 0.12f * static_cast<float>(i), -0.3f});
    m.Add(Cylinder(0.2f, 0.05f, 10, pal::kInk), {0, 1.63f, 0});  // hat
    m.Add(Cylinder(0.14f, 0.22f, 10, pal::kInk), {0, 1.75f, 0});
    m.Add(Torus(0.24f, 0.05f, 12, 4, Color::Hex(0xE5484D)), {0, 1.25f, 0});  // scarf
    // The sign mirrors both the position and the tilt, so one line makes both arms.
    for (float s : {-1.f, 1.f})
        m.Add(Cylinder(0.02f, 0.5f, 4, pal::kTrunk), {s * 0.45f, 1.1f, 0}, Rz(s * 55.f));
    return Single("Snowman", m);
}

ModelDef IceBlock(Vec3 size) {
    // A zero or negative side becomes 0.2, so the block never collapses. {1, 0, 2} is built as {1,
    // 0.2, 2} with a bevel of 0.024. SettingModel keys the cache by the size before this step, so
    // sizes that end up equal here can still have separate entries.
    size = {std::max(size.x, 0.2f), std::max(size.y, 0.2f), std::max(size.z, 0.2f)};
    MeshBuilder m;
    m.Add(BevelBox(size, std::min({size.x, size.y, size.z}) * 0.12f, Color::Hex(0xCDEBFA)),
          {0, size.y * 0.5f, 0});
    // Upward faces get the lightest tone. The others choose between two blues by position alone,
    // so a rebuilt block looks the same as before.
    m.Paint([](Vec3 c, Vec3 n) {
        return n.y > 0.5f
                   ? Color::Hex(0xF2FAFF)
                   : (Hash01(c.x, c.y, c.z) < 0.4f ? Color::Hex(0xA9D6F5) : Color::Hex(0xCDEBFA));
    });
    return Single("IceBlock", m, MaterialHint::Glossy);
}

// A flat floe drifting in the water (place it at the water's surface).
ModelDef IceFloe(int variant) {
    MeshBuilder m;
    MeshData floe = Cylinder(1.f, 0.16f, 7 + variant % 3, Color::Hex(0xF2FAFF));
    Paint(floe,
          [](Vec3, Vec3 n) { return n.y > 0.5f ? Color::Hex(0xF2FAFF) : Color::Hex(0xBFD7EA); });
    // The 0.16 thick slab is centred at 0.04, so it reaches from -0.04 to 0.12 and its underside
    // dips below the water's surface.
    m.Add(floe, {0, 0.04f, 0}, Ry(23.f * static_cast<float>(variant)),
          {1.f + 0.3f * static_cast<float>(variant % 2), 1, 0.8f});
    return Single("IceFloe", m, MaterialHint::Matte, false);
}

// ---- autumn

ModelDef AutumnTree(int variant) {
    const Color crowns[3][2] = {{Color::Hex(0xE8772E), Color::Hex(0xF4A259)},
                                {Color::Hex(0xC8432B), Color::Hex(0xE36A4A)},
                                {Color::Hex(0xE0B23A), Color::Hex(0xF2CF66)}};
    // The second remainder keeps the index in 0 to 2 for negative variants too: -1 gives -1, then
    // 2, then 2.
    const Color* c = crowns[((variant % 3) + 3) % 3];
    kit::ModelBuilder b("AutumnTree");
    int trunk = b.Part("Trunk", -1, {});
    // The crown is a child of the trunk with no offset, so both meshes are placed in the same
    // coordinates.
    int crown = b.Part("Crown", trunk, {});
    b.Mesh(trunk).Add(Frustum(0.17f, 0.11f, 1.1f, 7, pal::kTrunk), {0, 0.55f, 0});
    b.Mesh(crown).Add(Icosphere(0.75f, 1, c[0]), {0, 1.6f, 0});
    b.Mesh(crown).Add(Icosphere(0.48f, 1, c[1]), {-0.38f, 1.9f, 0.12f});
    b.Mesh(crown).Add(Icosphere(0.4f, 1, c[0]), {0.4f, 1.35f, -0.2f});
    return b.Build();
}

ModelDef Pumpkin() {
    const Color skin = Color::Hex(0xF28C28), rib = Color::Hex(0xD96F1A);
    MeshBuilder m;
    // Eight stretched balls, 0.13 out from the axis, overlap into a ribbed body. Each is 0.24 from
    // centre to top, so at height 0.26 the body starts just above the ground.
    for (int i = 0; i < 8; ++i) {
        Quat r = Ry(45.f * static_cast<float>(i));
        m.Add(Icosphere(0.2f, 1, i % 2 ? skin : rib), Vec3{0, 0.26f, 0} + r * Vec3{0, 0, 0.13f}, r,
              {0.8f, 1.2f, 1.f});
    }
    m.Add(Cylinder(0.04f, 0.16f, 5, Color::Hex(0x5E8C31)), {0, 0.55f, 0}, Rz(12.f));
    return Single("Pumpkin", m);
}

ModelDef Hay() {
    const Color hay = Color::Hex(0xE9C46A), band = Color::Hex(0xC99A3B);
    MeshBuilder m;
    // Laid on its side along X, the roll rests on the ground because its centre height equals its
    // radius. This is also why the cut ends are found by the x of the normal.
    m.Add(Cylinder(0.55f, 1.1f, 12, hay), {0, 0.55f, 0}, Rz(90.f));
    for (float x : {-0.3f, 0.3f}) m.Add(Cylinder(0.565f, 0.06f, 12, band), {x, 0.55f, 0}, Rz(90.f));
    m.Paint(
        [=](Vec3 c, Vec3 n) {
            if (std::fabs(n.x) > 0.7f) return Shade(hay, 0.9f);  // the cut ends
            return Hash01(c.x * 3.f, c.y, c.z) < 0.3f ? Shade(hay, 0.93f) : hay;
        },
        0);
    return Single("Hay", m);
}

// Builders share one signature so they fit in one list. IceBlock is the one that uses the size;
// the others ignore it.
struct Named {
    const char* name;
    std::function<ModelDef(Vec3)> build;
};

// Built on the first call and kept for the whole run, so references to its entries stay valid. A
// name matching one of the five that SettingModel tests first would never be reached.
const std::vector<Named>& Catalogue() {
    static const std::vector<Named> list = {
        {"Palm0", [](Vec3) { return Palm(0); }},
        {"Palm1", [](Vec3) { return Palm(1); }},
        {"Umbrella0", [](Vec3) { return Umbrella(0); }},
        {"Umbrella1", [](Vec3) { return Umbrella(1); }},
        {"Shell", [](Vec3) { return Shell(); }},
        {"Lifebuoy", [](Vec3) { return Lifebuoy(); }},
        {"SnowPine0", [](Vec3) { return SnowPine(0); }},
        {"SnowPine1", [](Vec3) { return SnowPine(1); }},
        {"Snowman", [](Vec3) { return Snowman(); }},
        {"IceBlock", [](Vec3 s) { return IceBlock(s); }},
        {"IceFloe0", [](Vec3) { return IceFloe(0); }},
        {"IceFloe1", [](Vec3) { return IceFloe(1); }},
        {"AutumnTree0", [](Vec3) { return AutumnTree(0); }},
        {"AutumnTree1", [](Vec3) { return AutumnTree(1); }},
        {"AutumnTree2", [](Vec3) { return AutumnTree(2); }},
        {"Pumpkin", [](Vec3) { return Pumpkin(); }},
        {"Hay", [](Vec3) { return Hay(); }},
    };
    return list;
}

}  // namespace

namespace {
// Built models by setting, name and size, main thread only (see DropUnusedSettingModels).
std::map<std::string, ModelDef>& SettingCache() {
    static std::map<std::string, ModelDef> cache;
    return cache;
}
}  // namespace

size_t DropUnusedSettingModels() {
    // Dropping an entry costs no more than a rebuild at the next request for its key.
    return std::erase_if(SettingCache(), [](const auto& kv) { return kv.second.MeshesUnshared(); });
}

std::optional<ModelDef> SettingModel(const LevelSetting& setting, std::string_view name,
                                     Vec3 size) {
    // The lambdas below capture the arguments by reference, so `build` must not outlive this call.
    // `plain` is captured by value because it goes out of scope before `build` runs.
    std::function<ModelDef()> build;
    bool dressed = name == "Track" || name == "FinishArch" || name == "ParadeGround";
    bool recolour = name == "Water" || name == "Island";
    if (dressed) {
        if (name == "Track")
            build = [&] { return SettingTrack(setting, size); };
        else if (name == "FinishArch")
            build = [&] { return SettingFinishArch(setting, size.x); };
        else
            build = [&] { return SettingParadeGround(setting); };
    } else if (recolour) {
        if (setting.name == MeadowSetting().name) return std::nullopt;  // the plain models
        auto plain = PropModel(name, size);
        if (!plain) return std::nullopt;
        if (name == "Island")  // the plain island's top and sides
            build = [&, plain] {
                // The lists pair up by index: top with top, sides with sides. The source tones
                // must stay close to those of the plain island, as Recoloured leaves vertices that
                // are too far off unchanged.
                return Recoloured(*plain,
                                  {Mix(pal::kLeaf, pal::kTrackSoil, 0.3f),
                                   Mix(pal::kTrackSoil, pal::kRock, 0.35f)},
                                  {setting.island, Mix(setting.soil, pal::kRock, 0.35f)});
            };
        else
            build = [&, plain] {
                return Recoloured(*plain, {pal::kWater, pal::kWaterRipple},
                                  {setting.water, setting.waterLight});
            };
    } else {
        for (auto& n : Catalogue())
            if (name == n.name) build = [&] { return n.build(size); };
        if (!build) return std::nullopt;
    }
    auto& cache = SettingCache();
    // Catalogue props look the same everywhere, so their key leaves out the setting and one model
    // serves all. Dressed and recoloured models are told apart by the setting's name, so two
    // settings with different colours must not share a name.
    std::string key =
        std::string(recolour || dressed ? setting.name : "") + "/" + ModelKey(name, size);
    auto it = cache.find(key);
    // The lookup comes first because `build()` as an argument would run even if the key were
    // already there.
    if (it == cache.end()) it = cache.emplace(key, build()).first;
    return it->second;
}

std::vector<std::string_view> SettingPropNames() {
    // The views point at string literals and stay valid for the whole run. The order is that of
    // the catalogue; dressed and recoloured names are not included.
    std::vector<std::string_view> names;
    for (auto& n : Catalogue()) names.push_back(n.name);
    return names;
}

}  // namespace wm::models
