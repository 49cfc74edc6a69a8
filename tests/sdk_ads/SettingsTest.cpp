/*
 * Checks how ad settings are built and used: LoadAdSettings reads a JSON file, ApplyAdOverrides
 * applies key=value strings on top, and DrawLoadOutcome turns the resulting numbers into load
 * results. Bad input is expected to leave the defaults in place and to log errors, which the tests
 * count through ErrorLines. That count relies on the log being cleared before each test.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/sdk/ads/AdSettings.h"
#include "tests/sdk_ads/AdTestUtil.h"

namespace wm::sdk {
namespace {

using test::AdTest;

class AdSettingsTest : public AdTest {
  protected:
    // The process id keeps test processes running at the same time out of each other's directory.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("wm_ads_settings_" + std::to_string(::getpid()));
    // The base set-up clears the log, so ErrorLines starts from zero.
    void SetUp() override {
        AdTest::SetUp();
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        AdTest::TearDown();
    }
    // Replaces the previous text. The temporary stream closes at the end of its statement, so the
    // file is complete on disk before the path is returned.
    std::filesystem::path Write(const std::string& text) {
        auto p = dir_ / "ads.json";
        std::ofstream(p) << text;
        return p;
    }
    static int ErrorLines() {
        int n = 0;
        for (auto& l : Debug::PeekLines()) n += l.level == LogLevel::Error;
        return n;
    }
};

TEST_F(AdSettingsTest, MissingFileGivesDefaultsSilently) {
    AdSettings s = LoadAdSettings(dir_ / "nope.json");
    AdSettings d;
    EXPECT_EQ(s.admob.interstitial.fill, d.admob.interstitial.fill);
    EXPECT_GT(d.admob.interstitial.fill, 0.5);
    EXPECT_LT(d.admob.interstitial.fill, 1.0);
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(AdSettingsTest, MalformedFileGivesOneErrorAndDefaults) {
    // A cut-off object, valid JSON whose top level is not an object, and an empty file. Unlike a
    // missing file, an empty one is an error.
    for (const char* text : {"{ \"admob\": ", "[1, 2]", ""}) {
        // Without this the errors of earlier texts would add up and the count of 1 would fail on
        // the second pass.
        Debug::Clear();
        AdSettings s = LoadAdSettings(Write(text));
        EXPECT_EQ(s.fb.rewarded.fill, AdSettings().fb.rewarded.fill) << text;
        EXPECT_EQ(ErrorLines(), 1) << text;
        EXPECT_TRUE(Debug::Contains("ads.json")) << text;
    }
}

TEST_F(AdSettingsTest, FileAppliesGeneralEntriesBeforeSpecificOnes) {
    // "admob" sorts before "all" in the file, yet the specific value must win.
    AdSettings s = LoadAdSettings(Write(R"({
        "admob": {"interstitial": {"fill": 0.25}, "latencyMax": 2},
        "all": {"fill": 0, "video": 7},
        "seed": 42,
        "engine": {"placements": {"Banner_iOS": "banner"}}
    })"));
    EXPECT_EQ(ErrorLines(), 0);
    // "all" first sets fill to 0 everywhere, then the specific entry raises this one to 0.25; the
    // banner has no entry of its own and stays at 0.
    EXPECT_EQ(s.admob.interstitial.fill, 0.25);
    EXPECT_EQ(s.admob.banner.fill, 0);
    EXPECT_EQ(s.fb.rewarded.fill, 0);
    // Given for the network as a whole, so it reaches the rewarded kind too.
    EXPECT_EQ(s.admob.rewarded.latencyMax, 2);
    EXPECT_EQ(s.engine.rewarded.video, 7);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_EQ(s.enginePlacements.at("Banner_iOS"), AdKind::Banner);
    // Placements from the file are added to the built-in ones rather than replacing them.
    EXPECT_EQ(s.enginePlacements.at("Rewarded_Android"), AdKind::Rewarded);
}

TEST_F(AdSettingsTest, BadFileEntriesAreReportedAndSkipped) {
    AdSettings s = LoadAdSettings(Write(R"({
        "admob": {"interstitial": {"fill": 0.5, "flil": 1}},
        "yahoo": {"fill": 1},
        "fb": {"fill": "lots"}
    })"));
    // A misspelt neighbour does not cost the valid entry in the same object.
    EXPECT_EQ(s.admob.interstitial.fill, 0.5);
    EXPECT_EQ(s.fb.banner.fill, AdSettings().fb.banner.fill);
    // One each for the unknown field, the unknown network and the text where a number belongs.
    EXPECT_EQ(ErrorLines(), 3);
    EXPECT_TRUE(Debug::Contains("ads.admob.interstitial.flil"));
}

TEST_F(AdSettingsTest, OverridesByKey) {
    // The member pointer lets one loop check different fields of AdKindSettings.
    struct Case {
        const char* set;
        AdNetwork net;
        AdKind kind;
        double AdKindSettings::*field;
        double expect;
    };
    // Covers the key shapes: network and kind both named, either one left out, or "all" in place
    // of either.
    const Case cases[] = {
        {"ads.admob.interstitial.fill=0", AdNetwork::AdMob, AdKind::Interstitial,
         &AdKindSettings::fill, 0},
        {"ads.all.fill=0", AdNetwork::Fb, AdKind::Banner, &AdKindSettings::fill, 0},
        {"ads.engine.latencyMin=0.1", AdNetwork::EngineAds, AdKind::Rewarded,
         &AdKindSettings::latencyMin, 0.1},
        {"ads.all.rewarded.video=3", AdNetwork::AdMob, AdKind::Rewarded, &AdKindSettings::video, 3},
        {"ads.fb.all.showFail=1", AdNetwork::Fb, AdKind::Interstitial, &AdKindSettings::showFail,
         1},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier override cannot make a later one pass.
        AdSettings s;
        std::vector<std::string> sets = {c.set};
        EXPECT_TRUE(ApplyAdOverrides(s, sets).empty()) << c.set;
        EXPECT_EQ(s.Network(c.net).Kind(c.kind).*c.field, c.expect) << c.set;
    }
    // A specific key must not leak into other networks or kinds.
    AdSettings s;
    std::vector<std::string> one = {"ads.admob.interstitial.fill=0"};
    ApplyAdOverrides(s, one);
    EXPECT_GT(s.admob.rewarded.fill, 0);
    EXPECT_GT(s.engine.interstitial.fill, 0);
}

TEST_F(AdSettingsTest, BadOverridesAreErrorsAndChangeNothing) {
    AdSettings s;
    std::vector<std::string> sets = {
        "ads.admob.interstitial.fil=0",  // unknown field
        "ads.myspace.fill=0",            // unknown network
        "ads.admob.popup.fill=0",        // unknown kind
        "ads.all.fill=1.5",              // out of range
        "ads.all.fill=nan",              // not a number
        "ads.all.latencyMax=-1",         // negative time
        "ads.seed=-3",                   // not a whole number
        "ads.all.fill",                  // no value
        "audio.volume=3",                // another module's: skipped, not an error
    };
    auto errors = ApplyAdOverrides(s, sets);
    // Nine entries with one belonging to another module give eight errors, both returned and
    // logged.
    EXPECT_EQ(errors.size(), sets.size() - 1);
    EXPECT_EQ(ErrorLines(), static_cast<int>(sets.size()) - 1);
    AdSettings d;
    EXPECT_EQ(s.admob.interstitial.fill, d.admob.interstitial.fill);
    EXPECT_EQ(s.fb.banner.latencyMax, d.fb.banner.latencyMax);
    EXPECT_EQ(s.seed, d.seed);
}

TEST_F(AdSettingsTest, DrawsFollowFillAndSeed) {
    AdKindSettings k;
    k.latencyMin = 0.3;
    k.latencyMax = 1.5;
    k.timeout = 0;
    // Changes the shared k.fill but starts a new generator from the seed, so a call's result does
    // not depend on the calls before it.
    auto count = [&](double fill, std::uint64_t seed) {
        k.fill = fill;
        AdRandom rng(seed);
        int loaded = 0;
        for (int i = 0; i < 1000; ++i) {
            AdLoadOutcome o = DrawLoadOutcome(k, rng);
            EXPECT_GE(o.delay, 0.3);
            EXPECT_LE(o.delay, 1.5);
            loaded += o.result == AdLoadResult::Loaded;
        }
        return loaded;
    };
    // The extremes must be exact: not one of 1000 draws may load at fill 0 or fail at fill 1.
    EXPECT_EQ(count(0, 1), 0);
    EXPECT_EQ(count(1, 1), 1000);
    int mixed = count(0.8, 7);
    // 800 loads are expected with a standard deviation of about 13, so the bounds of 100 either
    // way leave ample room for another generator or seed.
    EXPECT_GT(mixed, 700);
    EXPECT_LT(mixed, 900);
    EXPECT_EQ(count(0.8, 7), mixed);  // same seed, same draws

    // Every failure a timeout: never answers when timeoutAfter <= 0.
    k.fill = 0;
    k.timeout = 1;
    k.timeoutAfter = 0;
    AdRandom rng(3);
    AdLoadOutcome o = DrawLoadOutcome(k, rng);
    EXPECT_EQ(o.result, AdLoadResult::Timeout);
    EXPECT_FALSE(o.answers);
}

}  // namespace
}  // namespace wm::sdk
