// A level's setting: the way, the water and the sky take its colours, the setting props load,
// and an unknown setting is an error naming the place.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "game/content/LevelLoader.h"
#include "game/content/LevelSettings.h"
#include "game/content/models/SettingProps.h"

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

// The colours a built object shows: its vertex colours' average top colour, and its material.
struct Look {
    Color top{};
    Material material{};
};
// Walks the renderers under the root by object name. If several share the name, the last one
// supplies the material; if none has it, the result is a default Look.
Look LookOf(GameObject& root, const std::string& name) {
    Look l;
    for (auto* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
        if (r->gameObject().name() != name) continue;
        l.material = r->material;
        float innermost = 1e9f;
        auto& m = *r->mesh;
        // x is the distance of the facet's mean x from the middle: corners at -1, 0 and 2.5 give
        // 0.5. The strict comparison below keeps the first of equally near facets, and its first
        // corner supplies the colour.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {  // the top facet nearest the middle
            const Vertex& a = m.vertices[m.indices[i]];
            float x = std::fabs(a.position.x + m.vertices[m.indices[i + 1]].position.x +
                                m.vertices[m.indices[i + 2]].position.x) /
                      3.f;
            if (a.normal.y > 0.5f && x < innermost) {
                innermost = x;
                l.top = a.color;
            }
        }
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
