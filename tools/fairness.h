// The fairness check of level_check: a level is unfair to a real hand when a straight, nearly
// full pull ends in the water or on its brink. From the start and from every resting place of
// the level's recorded winning script, each way ahead is tried with pulls of 0.8 to 1.0 in the
// headless game; a pull that falls in, or comes to rest within 1 m of a water edge (ground that
// ends with no rail or wall first), refuses the level.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/level_bot.h"

namespace wm::bot {

inline constexpr float kFairPullMin = 0.8f, kFairPullMax = 1.f, kFairPullStep = 0.025f;
inline constexpr float kFairEdge = 1.f;   // metres from a water edge a rest may come
inline constexpr float kWayReach = 12.f;  // metres of walk at which the ways ahead are told apart

// The ways ahead from `p`: one heading (degrees, 0 = +z) per branch of the track that leads on
// towards the finish where walks of `reach` metres from `p` end (two on a fork), straight at
// the middle of the branch there when the track between runs straight (small gaps included).
// A branch that only a walk round a bend reaches counts when no branch is straight; its way
// heads to where the walk is 7 m along. Near the finish, just the way to it.
std::vector<float> WaysAhead(const TrackMap& map, Vec3 p, float reach = kWayReach);

// Metres from a ball resting at `p` to the nearest water edge within `metres` (where the ground
// under it ends with no rail or wall first), or a negative value when there is none. `heading`,
// when given, gets the direction of that edge (degrees, 0 = +z).
float WaterEdgeWithin(GameObject& root, Vec3 p, float metres, float* heading = nullptr);

struct FairnessReport {
    int level = 0;
    int places = 0, probes = 0;
    std::vector<std::string> refusals;  // one line per place and way
    std::vector<std::string> notes;     // what kept the check from the whole script
};

// Plays `level` headless, replaying `script` (the lines after the start, as the level tests
// take them), and tries the straight pulls at the start and before every shot of it. One game
// per process: call it in a process of its own.
FairnessReport CheckFairness(int level, const std::vector<std::string>& script,
                             const BotOptions& options);
// The check on each level, `jobs` levels at once, each in a process of its own.
std::vector<FairnessReport> CheckFairnessLevels(
    const std::vector<int>& levels, const std::map<int, std::vector<std::string>>& scripts,
    int jobs, const BotOptions& options);

// The recorded winning scripts of the level tests (tests/levels/scripts.json):
// level -> its lines after the start. Empty, with `error` set, when the file has no table.
std::map<int, std::vector<std::string>> ReadLevelScripts(const std::filesystem::path& file,
                                                         std::string* error);

}  // namespace wm::bot
