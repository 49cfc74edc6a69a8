// A level's setting: the way, the water and the sky take its colours, the setting props load,
// and an unknown setting is an error naming the place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "game/levels/LevelLoader.h"
#include "game/models/LevelSettings.h"
#include "game/models/SettingProps.h"

using namespace wm;

namespace {

// Builds the level text around an optional setting. An empty argument leaves the "setting" key out
// altogether instead of writing an empty name, which is how the default setting gets tested.
std::string Level(const std::string& setting) {
    std::string text = "{";
    if (!setting.empty()) text.append("\"setting\": \"").append(setting).append("\", ");
    return text.append(R"("objects": [
    {"name": "Floor", "model": "Track", "size": [6, 1, 20], "position": [0, -0.5, 5], "collider": "box"},
    {"name": "Sea", "model": "Water", "size": [20, 1, 30], "position": [0, -0.6, 5]},
    {"name": "Palm", "model": "Palm0", "position": [4, 0, 2]},
    {"name": "Snowman", "model": "Snowman", "position": [-4, 0, 2]}
  ]})");
}

// The colours a built object shows: the colour most of its top shows, and its material.
struct Look {
    Color top{};
    Material material{};
};
Look LookOf(GameObject& root, const std::string& name) {
    Look l;
    std::map<std::array<int, 3>, std::pair<float, Color>> counts;  // area by colour
    for (auto* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
        // The object's own mesh and its model's other parts (the way's painted top).
        Transform* up = r->transform().parent();
        bool own = r->gameObject().name() == name;
        if (!own && !(up && up->gameObject().name() == name)) continue;
        if (own) l.material = r->material;
        auto& m = *r->mesh;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const Vertex& a = m.vertices[m.indices[i]];
            if (a.normal.y < 0.5f) continue;
            Vec3 e1 = m.vertices[m.indices[i + 1]].position - a.position;
            Vec3 e2 = m.vertices[m.indices[i + 2]].position - a.position;
            auto& c = counts[{static_cast<int>(std::lround(a.color.r * 255)),
                              static_cast<int>(std::lround(a.color.g * 255)),
                              static_cast<int>(std::lround(a.color.b * 255))}];
            c.first += Cross(e1, e2).magnitude() * 0.5f;
            c.second = a.color;
        }
    }
    float best = 0;
    for (auto& [key, c] : counts)
        if (c.first > best) {
            best = c.first;
            l.top = c.second;
        }
    return l;
}

// The limit applies to the sum of the three channel differences: 0.02 off in red alone passes, but
// 0.02 off in both red and green makes 0.04 and fails. Alpha is ignored.
bool Near(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.03f;
}

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { Debug::SetEcho(false); }
    // A parse failure is recorded with its first error and gives null, so callers must assert on
    // the result before using it. Errors from the build step stay in the local list and are not
    // reported.
    GameObject* Build(const std::string& text) {
        std::vector<LevelError> errors;
        auto level = ParseLevel(text, "Level 1.json", errors);
        EXPECT_TRUE(level) << (errors.empty() ? "" : errors[0].Text());
        if (!level) return nullptr;
        ConstructionScope scope;
        return BuildLevel(*level, engine.activeScene(), nullptr, errors);
    }
    Engine engine;
};

TEST_F(SettingsTest, WayWaterAndSkyTakeTheSettingsColours) {
    for (const LevelSetting& s : LevelSettings()) {
        SCOPED_TRACE(std::string(s.name));
        GameObject* root = Build(Level(std::string(s.name)));
        ASSERT_TRUE(root);
        EXPECT_TRUE(Near(LookOf(*root, "Floor").top, s.track));
        EXPECT_TRUE(Near(LookOf(*root, "Sea").material.color, s.water));
        EXPECT_TRUE(Near(LookOf(*root, "Sea").material.patternColor, s.waterLight));
        Sky* sky = root->GetComponent<Sky>();
        ASSERT_TRUE(sky);
        EXPECT_TRUE(Near(sky->gradient.top, s.skyTop));
        EXPECT_TRUE(Near(sky->gradient.horizon, s.skyHorizon));
        // The renderer's frame shows this sky, its fog fading into the horizon.
        RenderFrame frame;
        CollectRenderFrame(engine, frame);
        EXPECT_TRUE(Near(frame.sky.top, s.skyTop));
        EXPECT_TRUE(Near(frame.fog.color, s.skyHorizon));
        // The old level goes and a frame runs before the next one is built, so that the next
        // render frame has one sky to take, not two.
        Destroy(root);
        engine.Frame(1.f / 60.f);
    }
    // No setting named: the meadow.
    GameObject* root = Build(Level(""));
    ASSERT_TRUE(root);
    EXPECT_TRUE(Near(LookOf(*root, "Floor").top, MeadowSetting().track));
}

TEST_F(SettingsTest, TheFourSettingsDifferInEveryPart) {
    auto& all = LevelSettings();
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            // Compares each unordered pair once, six pairs for four settings. A pair must differ
            // by at least 0.03 in each of the three colours compared here.
            EXPECT_FALSE(Near(all[i].track, all[j].track)) << all[i].name << all[j].name;
            EXPECT_FALSE(Near(all[i].water, all[j].water)) << all[i].name << all[j].name;
            EXPECT_FALSE(Near(all[i].skyTop, all[j].skyTop)) << all[i].name << all[j].name;
        }
    for (auto name : models::SettingPropNames()) {
        auto m = models::SettingModel(all[1], name);
        ASSERT_TRUE(m) << name;
        EXPECT_GT(m->TriangleCount(), 8u) << name;
    }
}

// How much two models share their colours, `besides` those: the overlap of their colour
// histograms (coarse bins, by area), 1 for the same palette, 0 for none in common.
float SharedColours(const models::ModelDef& a, const models::ModelDef& b,
                    const std::vector<Color>& besides = {}) {
    auto bin = [](Color c) {
        auto one = [](float v) { return std::clamp(static_cast<int>(v * 8), 0, 7); };
        return one(c.r) * 64 + one(c.g) * 8 + one(c.b);
    };
    auto histogram = [&](const models::ModelDef& m) {
        std::map<int, float> h;
        float total = 0;
        for (auto& p : m.parts) {
            if (!p.mesh) continue;
            for (size_t i = 0; i + 2 < p.mesh->indices.size(); i += 3) {
                const Vertex& v0 = p.mesh->vertices[p.mesh->indices[i]];
                Vec3 e1 = p.mesh->vertices[p.mesh->indices[i + 1]].position - v0.position;
                Vec3 e2 = p.mesh->vertices[p.mesh->indices[i + 2]].position - v0.position;
                float area = Cross(e1, e2).magnitude() * 0.5f;  // as much as it shows
                int k = bin(v0.color);
                bool skip = false;
                for (Color c : besides) skip |= bin(c) == k;
                if (skip) continue;
                h[k] += area;
                total += area;
            }
        }
        for (auto& [k, v] : h) v /= std::max(total, 1.f);
        return h;
    };
    auto ha = histogram(a), hb = histogram(b);
    float shared = 0;
    for (auto& [k, v] : ha)
        if (auto it = hb.find(k); it != hb.end()) shared += std::min(v, it->second);
    return shared;
}

// Told apart at a glance: every setting dresses its way, its finish arch and its parade
// ground in colours of its own (the checker of the arch's beam is all they share).
TEST_F(SettingsTest, EachSettingHasItsOwnWayArchAndParadeGround) {
    auto& all = LevelSettings();
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            SCOPED_TRACE(std::string(all[i].name) + " / " + std::string(all[j].name));
            for (const char* name : {"Track", "FinishArch", "ParadeGround"}) {
                auto a = models::SettingModel(all[i], name, {6, 1, 20});
                auto b = models::SettingModel(all[j], name, {6, 1, 20});
                ASSERT_TRUE(a && b) << name;
                std::vector<Color> checker;
                if (std::string(name) == "FinishArch")
                    checker = {Color::white(), Color::Hex(0x2B2D42)};
                EXPECT_LT(SharedColours(*a, *b, checker), 0.5f) << name;
            }
        }
    // Beach sand and the autumn path, the two that looked alike, far apart.
    const LevelSetting& beach = *FindLevelSetting("beach");
    const LevelSetting& autumn = *FindLevelSetting("autumn");
    auto sand = models::SettingModel(beach, "Track", {6, 1, 20});
    auto path = models::SettingModel(autumn, "Track", {6, 1, 20});
    EXPECT_LT(SharedColours(*sand, *path), 0.1f);
    // Dressing the way leaves its box as it was: the collider fitted to it does not change.
    for (const LevelSetting& s : all) {
        models::Bounds b = models::ModelBounds(*models::SettingModel(s, "Track", {6, 1, 20}));
        EXPECT_EQ(b.min, (Vec3{-3, -0.5f, -10})) << s.name;
        EXPECT_EQ(b.max, (Vec3{3, 0.5f, 10})) << s.name;
        auto ground = models::SettingModel(s, "ParadeGround");
        EXPECT_EQ(ground->parts.size(), 6u) << s.name;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(ground->Find("Slot" + std::to_string(k)), k + 1);
    }
}

TEST_F(SettingsTest, AnUnknownSettingIsAnError) {
    std::vector<LevelError> errors;
    EXPECT_FALSE(ParseLevel(Level("moon"), "Level 1.json", errors));
    // Asserted, not expected, because the checks below index errors[0], which an empty list does
    // not have.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].place, "/setting");
    EXPECT_NE(errors[0].message.find("unknown setting \"moon\""), std::string::npos);
    // The message must also mention a setting that does exist, so that the level's writer sees
    // what could be used instead.
    EXPECT_NE(errors[0].message.find("beach"), std::string::npos);
}

}  // namespace
