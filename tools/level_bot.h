// level_bot: a player that plays levels headless as a person would, to measure how hard each
// level is. Each shot it looks at the natural shots (pulls of 0.3 to 1 ring radius, up to 30
// degrees either side of the way ahead), tries each in a forked copy of the game, picks the best
// and fires it with a finger's error. The game is deterministic, so a forked try shows exactly
// what that shot would do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace wm {
class GameObject;
}

namespace wm::bot {

// A shot as the driver's `shoot DX DY` takes it: the knob's offset in ring radii, DY down the
// screen. A drag down fires forward (+z); a drag to the left sends the ball towards +x.
struct Aim {
    float dx = 0, dy = 0;
};
// The aim that fires along `headingDeg` (0 = +z, positive towards +x) with a pull of `pull`.
Aim AimFor(float headingDeg, float pull);
float HeadingOf(Aim a);  // degrees, inverse of AimFor
float PullOf(Aim a);     // ring radii

inline constexpr float kMinPull = 0.3f, kMaxPull = 1.f;
inline constexpr float kMaxOffAxis = 30.f;    // degrees either side of the way ahead
inline constexpr float kFingerError = 0.05f;  // ring radii, in each axis
inline constexpr float kRestSpeed = 0.1f;     // m/s: the ball is at rest below this

// The first round of natural shots around the way ahead: three pulls by three headings.
std::vector<Aim> CoarseShots(float straightDeg);
// A closer look around the best of the first round, still inside the natural range.
std::vector<Aim> FineShots(float straightDeg, Aim best);
// True when `a` is a natural shot for the way ahead `straightDeg`.
bool IsNatural(float straightDeg, Aim a);

// The finger's error: each axis moved by up to kFingerError, uniformly; the result stays inside
// the ring.
Aim WithError(Aim a, std::mt19937& rng);

// How one shot (or a whole try) ended.
enum class Verdict { Rest, Win, Water, Lethal, Stuck };
const char* Name(Verdict v);
// A loss with the ball below the track's surface is water; on or above it, a lethal obstacle.
Verdict LossCause(Vec3 ballAtLoss);

// The level's ground seen from above on a 0.5 m grid, with each cell's way to the finish (the
// shortest walk over ground, small gaps bridged). It gives the bot its sense of "ahead".
class TrackMap {
  public:
    // From a built level (its static ground colliders and its finish trigger).
    static TrackMap FromLevel(GameObject& root);
    // Metres from `p` to the finish along the track; large when off the map.
    float DistanceToFinish(Vec3 p) const;
    // The heading (degrees, 0 = +z) of the way ahead from `p`: towards the point some metres
    // further along the shortest way to the finish.
    float WayAhead(Vec3 p) const;
    bool OnGround(Vec3 p) const;
    // True when there is ground all round `p`, `radius` metres out.
    bool RoomAround(Vec3 p, float radius) const;
    bool empty() const { return cells_.empty(); }

  private:
    float x0_ = 0, z0_ = 0, cell_ = 0.5f;
    int nx_ = 0, nz_ = 0;
    std::vector<uint8_t> ground_;
    std::vector<float> cells_;  // distance to the finish per cell
    int Index(Vec3 p) const;
};

// One shot's outcome, plain data so a forked try can send it back through a pipe.
struct ShotResult {
    bool ok = false;  // the try ran to its end
    Verdict verdict = Verdict::Rest;
    Vec3 ball{};
    int collected = 0;
    float gameTime = 0;  // game seconds since the level started, at the end of the shot
};

// One try of one level.
struct TryResult {
    int level = 0;
    uint32_t seed = 0;
    Verdict verdict = Verdict::Stuck;
    int shots = 0;
    float seconds = 0;  // game time from the start to the win or loss
    int collected = 0;
};

struct BotOptions {
    std::filesystem::path assetsDir;  // empty: the game's own assets
    int maxShots = 20;                // a try that has not won by then is stuck
    bool refine = true;               // the closer look after the first round
    bool trace = false;               // print every shot fired to standard error
};

// Plays one try of `level` with the finger's error drawn from `seed`. Forks a copy of the game
// for every shot it considers; one game per process, so call it in a process of its own.
TryResult PlayTry(int level, uint32_t seed, const BotOptions& options);

// The figures of one level over its tries.
struct LevelSummary {
    int level = 0;
    int tries = 0, wins = 0;
    float winRate = 0;                   // 0..1
    float medianShots = 0;               // of the won tries (0 when none)
    float medianSeconds = 0;             // of the won tries
    Verdict commonLoss = Verdict::Rest;  // Rest when nothing was lost
    int losses = 0;
};
LevelSummary Summarize(int level, const std::vector<TryResult>& tries);

// Runs `tries` tries of each level on `jobs` processes at once; try t (counted from
// `firstTry`) of level l draws its finger's error from seed l * 1000 + t + 1.
std::vector<TryResult> PlayLevels(const std::vector<int>& levels, int tries, int jobs,
                                  const BotOptions& options, int firstTry = 0);

// docs/levels.md: the table, and the plot beside it when `plot` names one.
std::string MarkdownTable(const std::vector<LevelSummary>& rows, const std::string& plotFile,
                          const std::string& note);

}  // namespace wm::bot
