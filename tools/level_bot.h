// level_bot: a player that plays levels headless, to measure how hard each level is. Three
// players:
//  - the person (the default): aims from what the screen shows. It sees the ground that the
//    game's camera puts on screen below the HUD band, and nothing else of the level; it
//    considers 3 pulls by 5 headings around the way it sees, keeps a shot only when all nine
//    points of a finger's error grid round it survive, and fires it with a finger's error;
//  - the old player: the earlier choice rule (the whole level's way ahead, natural shots up to
//    30 degrees off it, one draw of the error checked), kept for comparison;
//  - the naive player: a full pull straight down the screen every shot.
// The game is deterministic, so a shot tried in a forked copy of the game shows exactly what
// that shot would do.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
// Signed difference a - b of two headings, in -180..180.
float AngleDiff(float a, float b);
// The knob stays inside the ring: an offset longer than 1 is cut back to it.
Aim InRing(Aim a);

inline constexpr float kFingerError = 0.05f;  // ring radii, in each axis
inline constexpr float kRestSpeed = 0.1f;     // m/s: the ball is at rest below this

// ---- the person

// Its pulls, full to medium (a full shot rolls 16 m on flat track, 0.8 about 9.5 m, 0.6 about
// 4.3 m), and its headings off the way it sees (degrees, all within 45).
inline constexpr std::array<float, 3> kPersonPulls{1.f, 0.8f, 0.6f};
inline constexpr std::array<float, 5> kPersonHeadings{0.f, -20.f, 20.f, -40.f, 40.f};
inline constexpr float kPersonMaxOffAxis = 45.f;
// An animal collected is worth this many metres of the way to the person.
inline constexpr float kAnimalWorth = 3.f;
// The 15 shots it considers round the way it sees (`wayDeg`), strongest first.
std::vector<Aim> PersonShots(float wayDeg);
// The finger's error grid round `a`: the centre, then the four edge midpoints and the four
// corners of the square of kFingerError in each axis of the knob's offset, each kept in the
// ring.
std::array<Aim, 9> ErrorGrid(Aim a);

// ---- the old player

inline constexpr float kMinPull = 0.3f, kMaxPull = 1.f;
inline constexpr float kMaxOffAxis = 30.f;  // degrees either side of the way ahead
// The first round of natural shots around the way ahead: three pulls by three headings.
std::vector<Aim> CoarseShots(float straightDeg);
// A closer look around the best of the first round, still inside the natural range.
std::vector<Aim> FineShots(float straightDeg, Aim best);
// True when `a` is a natural shot for the way ahead `straightDeg`.
bool IsNatural(float straightDeg, Aim a);

// The finger's error: each axis moved by up to kFingerError, uniformly; the result stays inside
// the ring.
Aim WithError(Aim a, std::mt19937& rng);

// Person: the careful player (the default); Hasty: the same eyes and shots, but it takes the
// best-looking shot without asking what a finger's error would do to it (stricter than a
// person); Old: the previous rule; Naive: a full pull straight down every shot.
enum class Model { Person, Old, Naive, Hasty };
const char* Name(Model m);
bool ParseModel(const std::string& s, Model& out);

// How one shot (or a whole try) ended.
enum class Verdict { Rest, Win, Water, Lethal, Stuck };
const char* Name(Verdict v);
// A loss with the ball below the track's surface is water; on or above it, a lethal obstacle.
Verdict LossCause(Vec3 ballAtLoss);

// ---- the level's ground

// A piece of ground seen from above, axis-aligned, with its top's height (for small maps in
// the tests; a built level gives its colliders as they are turned).
struct GroundRect {
    float x0, z0, x1, z1, top = 0;
};

// The level's ground seen from above on a 0.5 m grid, with each cell's way to the finish (the
// shortest walk over ground, small gaps bridged). Rails and walls standing on the track are not
// ground.
class TrackMap {
  public:
    // From a built level (its static ground colliders and its finish trigger; a ferry's deck
    // along its whole lane and the stretch a boost pad throws the ball over count as ground).
    static TrackMap FromLevel(GameObject& root);
    static TrackMap FromRects(const std::vector<GroundRect>& rects, Vec3 finish);
    // Metres from `p` to the finish along the track; large when off the map.
    float DistanceToFinish(Vec3 p) const;
    // The heading (degrees, 0 = +z) of the way ahead from `p`: towards the point some metres
    // further along the shortest way to the finish.
    float WayAhead(Vec3 p) const;
    bool OnGround(Vec3 p) const;
    // True when there is ground all round `p`, `radius` metres out.
    bool RoomAround(Vec3 p, float radius) const;
    bool empty() const { return toFinish_.empty(); }

    // The grid, for the player's view and the fairness check.
    int cellCount() const { return nx_ * nz_; }
    int CellOf(Vec3 p) const;     // -1 off the map
    Vec3 Centre(int cell) const;  // the cell's centre, at the ground's top
    bool Ground(int cell) const;
    int finishCell() const { return finishCell_; }
    // The cells next to `cell` (up to 8) on the map.
    int Neighbours(int cell, std::array<int, 8>& out) const;
    // The shortest walk from `sources` over ground (gaps of up to 2 m jumped, at a higher cost),
    // over the cells `mask` keeps when one is given; kFar where none leads. `from`, when given,
    // gets each cell's previous cell on its way (-1 for a source or an unreached cell). `start`,
    // when given, is what each source costs to begin with (one per source, 0 and up).
    static constexpr float kFar = 1e9f;
    std::vector<float> Walk(const std::vector<int>& sources,
                            const std::vector<uint8_t>* mask = nullptr,
                            std::vector<int>* from = nullptr,
                            const std::vector<float>* start = nullptr) const;
    // The heading from `p` towards where the way down `field` leads after about `metres`;
    // NaN when `p` is off the field or already at its end.
    float Descend(const std::vector<float>& field, Vec3 p, float metres) const;

  private:
    float x0_ = 0, z0_ = 0, cell_ = 0.5f;
    int nx_ = 0, nz_ = 0;
    int finishCell_ = -1;
    std::vector<uint8_t> ground_;
    std::vector<float> top_;       // the ground's height per cell
    std::vector<float> toFinish_;  // distance to the finish per cell
    // Fills the grid over [lo, hi] from `cover` (the ground's top at x, z, or NaN).
    void Fill(float loX, float loZ, float hiX, float hiZ,
              const std::function<float(float, float)>& cover, Vec3 finish);
};

// ---- what the person sees

// World point -> canvas point (720 x 1280, y down) with z the depth in front of the camera.
using ToScreen = std::function<Vec3(Vec3)>;
// The lowest canvas y the HUD band (the banner strip and the row of pills under it) covers.
float HudBottom();

// The ground the player sees as it aims: the cells of `map` whose centre the camera puts on
// screen below the HUD band; its way is the part of that ground joined to the ball (small gaps
// jumped). The finish counts once its cell is on screen there. The way leads to the finish when
// it is in view, otherwise to where that ground leaves the screen ahead: across the HUD band's
// edge or, when it leaves nowhere there (it turned off the screen first), across a side edge;
// not where the track runs along that edge down to the screen's bottom (a wide track filling
// it) unless there is no other way out, and then only higher up the screen than the ball.
// Those are its exits. Its sense of progress is the walk left over visible ground to that goal;
// a rest out of view beyond an exit is as far ahead of that exit as it lies from it.
class View {
  public:
    static View Look(const TrackMap& map, ToScreen toScreen, Vec3 ball, float hudBottom);
    bool Sees(Vec3 groundPoint) const;
    bool finishInView() const { return finishInView_; }
    int visibleCells() const { return visible_; }
    int exits() const { return exits_; }
    // The heading (degrees) of the way it sees from the ball: some metres along the way to the
    // goal, or straight up the screen when it sees no way.
    float WayAhead() const;
    // How far along the way it sees a rest at `p` is (bigger is better; metres).
    float Progress(Vec3 p) const;

  private:
    const TrackMap* map_ = nullptr;
    ToScreen toScreen_;
    Vec3 ball_{};
    float hud_ = 0, upDeg_ = 0;
    bool finishInView_ = false;
    int visible_ = 0, exits_ = 0, ballCell_ = -1;
    std::vector<uint8_t> seen_, exit_;
    std::vector<float> field_;
    bool OnScreen(Vec3 screen) const;  // below the band, inside the canvas, in front
    // Look's steps: the ground on screen (each cell's screen point) and the heading straight
    // up the screen; the ball's cell; the cells where the way it sees leaves the screen (with
    // each one's start behind the furthest), found from the crossings of the screen's band
    // (exit_) and of its sides (runs reaching the bottom are a wide track filling it).
    std::vector<Vec3> SeeGround();
    void PlaceBall();
    std::vector<int> Exits(const std::vector<Vec3>& screen, const std::vector<float>& joined,
                           std::vector<float>& start);
    std::vector<uint8_t> Crossings(const std::vector<Vec3>& screen,
                                   const std::vector<float>& joined);
    std::vector<uint8_t> SideRuns(const std::vector<Vec3>& screen,
                                  const std::vector<uint8_t>& side);
};

// ---- playing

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
    Model model = Model::Person;
    int maxShots = 20;   // a try that has not won by then is stuck
    bool refine = true;  // the old player's closer look after its first round
    bool trace = false;  // print every shot fired to standard error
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
    float medianAnimals = 0;             // animals collected, of the won tries
    Verdict commonLoss = Verdict::Rest;  // Rest when nothing was lost
    int losses = 0;
};
LevelSummary Summarize(int level, const std::vector<TryResult>& tries);

// Runs `tries` tries of each level on `jobs` processes at once; try t (counted from
// `firstTry`) of level l draws its finger's error from seed l * 1000 + t + 1.
std::vector<TryResult> PlayLevels(const std::vector<int>& levels, int tries, int jobs,
                                  const BotOptions& options, int firstTry = 0);

// docs/levels.md: the table, the plot beside it when `plotFile` names one, and the win rates
// of an earlier table (level -> 0..1) in a column of their own when `old` has any.
std::string MarkdownTable(const std::vector<LevelSummary>& rows, const std::string& plotFile,
                          const std::string& note, const std::map<int, float>& old = {});
// The win rates (level -> 0..1) of a table MarkdownTable wrote; empty when there is none.
std::map<int, float> ReadWinRates(const std::filesystem::path& markdown);

// "3", "1-5", "2,4,10-12" -> level numbers; false when malformed.
bool ParseLevels(const std::string& s, std::vector<int>& out);

}  // namespace wm::bot
