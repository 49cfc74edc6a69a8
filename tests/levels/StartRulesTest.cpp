// The checker's rules on where a player first aims from: the start is not on or next to a
// hazard, a shot backwards stays on the track, and no lethal mover sweeps by where a full shot from
// the start comes to rest. Each case is a small level, broken in one way.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "game/levels/LevelRules.h"
#include "tests/support/Harness.h"

using namespace wm;
using wm::test::TempDir;

namespace {

// Rails across the back of the start and along its sides, for a track `w` wide.
std::string Backstop(float w) {
    auto rail = [](const char* name, float x, float z, float length, float turn) {
        return fmt::format(R"(,
  {{"name": "{}", "model": "Rail", "size": [{}, 1, 1], "position": [{}, 0, {}],
   "rotation": [0, {}, 0], "collider": {{"kind": "box", "size": [{}, 0.8, 0.3],
   "center": [0, 0.4, 0]}}}})",
                           name, length, x, z, turn, length);
    };
    return rail("Back", 0, -3.85f, w, 0) + rail("Left", -w / 2 + 0.15f, -2, 4, 90) +
           rail("Right", w / 2 - 0.15f, -2, 4, 90);
}

// A sound level: 6 m wide track from z = -4 to 36 over water, rails behind the start, finish
// and parade ground at the end; `extra` adds objects, `trackWidth` narrows the track.
std::string Level(const std::string& extra, float trackWidth = 6.f, bool backstop = true) {
    std::string w = std::to_string(trackWidth);
    return R"({"objects": [
  {"name": "Water", "tag": "Water", "model": "Water", "size": [40, 1, 60], "position": [0, -0.6, 15],
   "collider": {"kind": "box", "size": [40, 1, 60], "center": [0, -0.8, 0]}},
  {"name": "Track", "model": "Track", "size": [)" +
           w + R"(, 1, 40], "position": [0, -0.5, 16], "collider": "box"},
  {"name": "ParadeGround", "model": "ParadeGround", "position": [0, -0.1, 32], "collider": "box"},
  {"name": "LevelManager", "behaviours": [{"type": "LevelManager", "LastPlace": "/ParadeGround"}]},
  {"name": "Pad", "model": "FinishPad", "size": [4, 0.1, 3], "position": [0, 0, 25.6],
   "children": [{"name": "Line", "tag": "Finish", "position": [0, 1, -1.2],
                 "collider": {"kind": "box", "size": [)" +
           w + R"(, 2, 0.6], "trigger": true}}]})" +
           (backstop ? Backstop(trackWidth) : std::string()) + extra + "\n]}";
}

const char* kPost = R"(,
  {"name": "Post", "tag": "Obstacle", "model": "BarrierPost", "position": [X, 0, Z],
   "collider": {"kind": "box", "trigger": true}, "behaviours": [{"type": "Obstacle"}]})";

std::string Post(float x, float z) {
    std::string s = kPost;
    s.replace(s.find('X'), 1, std::to_string(x));
    s.replace(s.find('Z'), 1, std::to_string(z));
    return s;
}

// A roller shuttling across the track at depth z, from x = a to x = b.
std::string Roller(float z, float a, float b) {
    return R"(,
  {"name": "Roller", "tag": "Obstacle", "model": "SpikedRoller", "size": [1.6, 1, 1],
   "position": [)" +
           std::to_string(a) + ", 0.5, " + std::to_string(z) + R"(],
   "collider": {"kind": "box", "trigger": true},
   "behaviours": [{"type": "Obstacle"},
                  {"type": "ObstacleMove", "_Move": true, "_Speed": 2, "_Point1": "/A", "_Point2": "/B"}]},
  {"name": "A", "position": [)" +
           std::to_string(a) + ", 0.5, " + std::to_string(z) + R"(]},
  {"name": "B", "position": [)" +
           std::to_string(b) + ", 0.5, " + std::to_string(z) + "]}";
}

// A bar spinning about its hub at depth z.
std::string Spinner(float z, float length) {
    return R"(,
  {"name": "Spinner", "position": [0, 0.45, )" +
           std::to_string(z) + R"(], "behaviours": [{"type": "Rotation", "_Y": true, "_Speed": 90}],
   "children": [{"name": "Blade", "tag": "Obstacle", "shape": "box", "size": [)" +
           std::to_string(length) + R"(, 0.3, 0.3],
                 "collider": {"kind": "box", "trigger": true}, "behaviours": [{"type": "Obstacle"}]}]})";
}

std::string Check(const std::string& text) {
    Debug::SetEcho(false);
    TempDir dir;
    std::ofstream(dir.path() / "Level 1.json") << text;
    std::string all;
    for (auto& e : CheckLevel(dir.path() / "Level 1.json")) all += e.Text() + "\n";
    return all;
}

TEST(StartRules, ASoundLevelPasses) {
    // Lethal things well away from both places: a post by the way, a roller beyond the rest.
    std::string all = Check(Level(Post(2.2f, 8.f) + Roller(22.f, -2.f, 2.f) + Spinner(28.f, 3.f)));
    EXPECT_EQ(all, "");
}

TEST(StartRules, RefuseEachBrokenLevel) {
    struct Case {
        const char* what;
        std::string level;
        const char* error;  // part of the one message expected
    };
    const Case cases[] = {
        {"a track too narrow round the start", Level("", 2.f),
         "the start (0, 0.5, 0) is next to an edge"},
        {"a lethal post beside the start", Level(Post(1.2f, 0.5f)),
         "[Post]: a lethal obstacle reaches within"},
        {"a roller sweeping past the start", Level(Roller(1.5f, -2.f, 2.f)),
         "[Roller]: a lethal obstacle reaches within"},
        {"a roller across the full shot's resting place", Level(Roller(16.5f, -2.f, 2.f)),
         "[Roller]: a lethal mover passes within 0.0 m of where a full shot from the start rests"},
        {"a roller shuttling towards the resting place", Level(Roller(15.f, -8.f, -1.8f)),
         "[Roller]: a lethal mover passes within"},
        {"a bar spinning next to the resting place", Level(Spinner(18.5f, 3.f)),
         "[Spinner/Blade]: a lethal mover passes within"},
        {"nothing behind the start", Level("", 6.f, false),
         "a full shot backwards from the start (180 deg) rolls off the track at (0.0, -4.1)"},
    };
    for (auto& c : cases) {
        std::string all = Check(c.level);
        EXPECT_NE(all.find(c.error), std::string::npos) << c.what << ":\n" << all;
        EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << c.what << ":\n" << all;
    }
    // A lethal post that stands still by the resting place is the player's to avoid.
    EXPECT_EQ(Check(Level(Post(1.8f, 16.f))), "");
}

}  // namespace
