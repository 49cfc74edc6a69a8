// The player bot's play: the shots a person tries and the finger's error, a session of the
// game, and a try played shot by shot (each shot considered in a forked copy of the game).
// Its map of the level: level_bot_map.cpp; what it sees: level_bot_view.cpp; its figures:
// level_bot_summary.cpp.
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/PrefStore.h"
#include "game/gameplay/LevelManager.h"
#include "tools/bot_game.h"
#include "tools/level_bot.h"

namespace wm::bot {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- shots

Aim AimFor(float headingDeg, float pull) {
    // The pull points against the way the ball goes: heading 0 with pull 1 gives {0, 1}, heading
    // 90 gives {-1, 0}. HeadingOf and PullOf undo this, so a change of sign here must be made
    // there too.
    float r = headingDeg * kDeg2Rad;
    return {-pull * std::sin(r), pull * std::cos(r)};
}
float HeadingOf(Aim a) { return std::atan2(-a.dx, a.dy) / kDeg2Rad; }
float PullOf(Aim a) { return std::hypot(a.dx, a.dy); }
// Signed difference in [-180, 180), so headings compare rightly across the wrap: 350 against 10
// gives fmod(880, 360) - 180 = -20. The 540 keeps fmod's argument positive, which holds as long as
// a - b is above -540.
float AngleDiff(float a, float b) { return std::fmod(a - b + 540.f, 360.f) - 180.f; }

// An aim longer than 1 is scaled back to length 1 with its heading kept. A shorter one passes
// unchanged, so a zero aim is never divided by its length.
Aim InRing(Aim a) {
    float len = PullOf(a);
    return len > 1.f ? Aim{a.dx / len, a.dy / len} : a;
}

std::vector<Aim> PersonShots(float wayDeg) {
    std::vector<Aim> out;
    // Pulls run outermost, and ChoosePerson's stable sort keeps this order among shots of equal
    // score, so the order of both tables decides ties.
    for (float pull : kPersonPulls)
        for (float off : kPersonHeadings) out.push_back(AimFor(wayDeg + off, pull));
    return out;
}

std::array<Aim, 9> ErrorGrid(Aim a) {
    constexpr float e = kFingerError;
    // The zero offset must stay first: ChoosePerson scores a shot by point 0 and resumes its grid
    // at point 1. The rest are the four sides and then the four corners of the square WithError
    // draws from.
    constexpr std::array<std::array<float, 2>, 9> offsets{
        {{0, 0}, {e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {e, -e}, {-e, e}, {-e, -e}}};
    std::array<Aim, 9> out;
    // Points pushed past the ring come back onto it, so some can coincide: for {0, 1} the offset
    // {0, e} lands on {0, 1} again.
    for (size_t i = 0; i < offsets.size(); ++i)
        out[i] = InRing({a.dx + offsets[i][0], a.dy + offsets[i][1]});
    return out;
}

std::vector<Aim> CoarseShots(float straightDeg) {
    std::vector<Aim> out;
    for (float pull : {1.f, 0.7f, 0.45f})
        for (float off : {0.f, -20.f, 20.f}) out.push_back(AimFor(straightDeg + off, pull));
    return out;
}

std::vector<Aim> FineShots(float straightDeg, Aim best) {
    float heading = HeadingOf(best), pull = PullOf(best);
    std::vector<Aim> out;
    auto add = [&](float h, float p) {
        // The limit is put on the signed difference, not on the heading itself, so it works across
        // the wrap: -175 against a straight of 170 counts as 15 degrees off, not 345.
        h = straightDeg + std::clamp(AngleDiff(h, straightDeg), -kMaxOffAxis, kMaxOffAxis);
        p = std::clamp(p, kMinPull, kMaxPull);
        Aim a = AimFor(h, p);
        // A neighbour that the clamps push back onto the best shot would only repeat a try already
        // made, so it is dropped. Fewer than four shots can come back.
        if (std::fabs(a.dx - best.dx) + std::fabs(a.dy - best.dy) > 0.01f) out.push_back(a);
    };
    add(heading - 9.f, pull);
    add(heading + 9.f, pull);
    add(heading, pull - 0.12f);
    add(heading, pull + 0.12f);
    return out;
}

bool IsNatural(float straightDeg, Aim a) {
    float p = PullOf(a);
    // The small slack takes up the rounding of a trip through AimFor and back through hypot and
    // atan2. Without it a shot clamped exactly to a limit could be refused.
    return p >= kMinPull - 1e-3f && p <= kMaxPull + 1e-3f &&
           std::fabs(AngleDiff(HeadingOf(a), straightDeg)) <= kMaxOffAxis + 1e-2f;
}

Aim WithError(Aim a, std::mt19937& rng) {
    std::uniform_real_distribution<float> e(-kFingerError, kFingerError);
    // Each axis gets its own draw, dx first, since a braced list is evaluated left to right. The
    // generator comes by reference and moves on, so one seed gives the same run of errors over a
    // whole try.
    return InRing({a.dx + e(rng), a.dy + e(rng)});
}

const char* Name(Model m) {
    switch (m) {
        case Model::Person:
            return "person";
        case Model::Old:
            return "old";
        case Model::Naive:
            return "naive";
        case Model::Hasty:
            return "hasty";
    }
    return "?";
}

bool ParseModel(const std::string& s, Model& out) {
    // Matching goes through Name, so the spellings live in one place, but a new model must be
    // added to this list as well. On no match `out` is left as it was.
    for (Model m : {Model::Person, Model::Old, Model::Naive, Model::Hasty})
        if (s == Name(m)) {
            out = m;
            return true;
        }
    return false;
}

const char* Name(Verdict v) {
    switch (v) {
        case Verdict::Rest:
            return "rest";
        case Verdict::Win:
            return "win";
        case Verdict::Water:
            return "water";
        case Verdict::Lethal:
            return "lethal obstacle";
        case Verdict::Stuck:
            return "stuck";
    }
    return "?";
}

// The track's surface is at y = 0 and the ball's centre 0.5 above it; water lies well below.
Verdict LossCause(Vec3 ballAtLoss) { return ballAtLoss.y < 0.f ? Verdict::Water : Verdict::Lethal; }

// ---------------------------------------------------------------- the game

Session::Session(int level, const fs::path& assetsDir) {
    // The process id and a random number together keep sessions apart, both those in different
    // processes and those in the same one.
    dir_ =
        fs::temp_directory_path() / fmt::format("wm-bot-{}-{}", ::getpid(), std::random_device{}());
    fs::create_directories(dir_);
    GameOptions g;
    g.dataDir = dir_;
    g.assetsDir = assetsDir;
    // The game's seed is the same for every session. The seed given to PlayTry drives only the
    // finger's error.
    g.seed = 1;
    g.configureServices = [level](Services& s) {
        auto prefs = std::make_shared<MemoryPrefStore>();
        prefs->SetInt("CurrentLevel", level);
        prefs->SetInt("CurrentLevelNumber", level);
        s.prefs = prefs;
        s.ads.reset();
    };
    app_ = std::make_unique<GameApp>(g);
    app_->Start();
    // The driver is built on the running app, so the app has to exist first and outlive it.
    driver_ = std::make_unique<Driver>(*app_);
}

Session::~Session() {
    // Torn down in the reverse order of building: the driver refers to the app, and the folder
    // goes only once the app is gone. The error_code form of remove_all reports a failed removal
    // without throwing out of the destructor.
    driver_.reset();
    app_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// Comparing with true, rather than converting, makes a section that holds anything but the boolean
// true read as false.
bool Session::Lost() { return d().Section("IsGameOver") == true; }
bool Session::Won() { return d().Section("IsGameWin") == true; }
float Session::Time() {
    auto t = d().State()["time"];
    return t.is_number() ? t.get<float>() : 0.f;
}
void Session::Ball(Vec3& pos, float& speed) {
    auto b = d().Section("ball");
    // With no ball reported, both outputs keep what the caller put in them. ShootAndSettle relies
    // on this to hold on to the last place it saw the ball.
    if (!b.is_object()) return;
    pos = {b["position"][0].get<float>(), b["position"][1].get<float>(),
           b["position"][2].get<float>()};
    auto& v = b["velocity"];
    speed = std::hypot(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
}
int Session::Collected() { return static_cast<int>(d().Section("collected").size()); }

GameObject* Session::LevelRoot() {
    LevelManager* lm = app().engine().FindObjectOfType<LevelManager>();
    if (!lm) return nullptr;
    // The level is searched from the manager's direct parent, so that its siblings are found too.
    // A manager without a parent serves as the root itself.
    Transform* t = lm->transform().parent() ? lm->transform().parent() : &lm->transform();
    return &t->gameObject();
}

ShotResult ShootAndSettle(Session& s, Aim aim, float startTime) {
    ShotResult r;
    // The aim is sent with three decimals, so 0.12345 is played as 0.123.
    s.d().Execute(fmt::format("shoot {:.3f} {:.3f}", aim.dx, aim.dy));
    float speed = 0;
    auto ended = [&] {
        // The win is looked at first, so if both flags are up the shot counts as won.
        if (s.Won()) {
            r.verdict = Verdict::Win;
            return true;
        }
        if (s.Lost()) {
            Vec3 p = r.ball;  // where it was when the loss came
            // p starts as the last position seen and Ball overwrites it only if the ball is still
            // reported, so LossCause has a height to judge by either way.
            s.Ball(p, speed);
            r.verdict = LossCause(p);
            return true;
        }
        return false;
    };
    float waited = 0;
    bool done = false;
    // Six frames count as 0.1 s, so this waits about 8 s at most. Only `ended` sets a verdict: a
    // ball that comes to rest, or still rolls when time is up, leaves with the verdict ShotResult
    // starts with.
    while (waited < 8.f) {
        s.d().RunFrames(6);
        waited += 0.1f;
        if (ended()) {
            done = true;
            break;
        }
        s.Ball(r.ball, speed);
        // A slow reading in the first few rounds is not taken for rest, since the ball may not
        // have got going yet.
        if (waited >= 0.4f && speed < kRestSpeed) break;
    }
    // A person takes a moment to aim again: anything that sweeps the resting ball off counts.
    for (int i = 0; !done && i < 5; ++i) {
        s.d().RunFrames(6);
        if (ended()) break;
    }
    // Read once more, because the ball may have been moved during the half second of waiting.
    s.Ball(r.ball, speed);
    r.collected = s.Collected();
    // Counted from the caller's start time. PlayTry passes the start of the try, so this is the
    // time of the whole try so far, not of this one shot.
    r.gameTime = s.Time() - startTime;
    // Set last, so only a shot followed to its end carries it. Survives and Score count a result
    // without it as lost.
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------- playing

namespace {

struct Candidate {
    Aim aim;
    ShotResult r;
    float score = -1e9f;
};

bool Survives(const ShotResult& r) {
    return r.ok && (r.verdict == Verdict::Rest || r.verdict == Verdict::Win);
}

template <typename Sense>
float Score(const ShotResult& r, const Sense& progress, int collectedBefore) {
    // Scores fall in bands that must stay apart: -1e9 for no result, -1e8 for a loss, roughly -1e4
    // and up for a rest, near 1e6 for a win. ChooseOld tells them apart by the cuts -1e7 and 1e5.
    // Among wins the quicker is better: one at 20 s scores 999980.
    if (!r.ok) return -1e9f;
    if (r.verdict == Verdict::Win) return 1e6f - r.gameTime;
    if (r.verdict != Verdict::Rest) return -1e8f;
    // Only the animals this shot added count: 3 collected after 1 before adds twice kAnimalWorth
    // to the progress.
    return progress(r.ball) + kAnimalWorth * static_cast<float>(r.collected - collectedBefore);
}

// The old choice rule: natural shots round the whole level's way ahead, the best kept when a
// finger's width to either side and a little weaker or stronger all keep the ball.
Aim ChooseOld(Session& s, const TrackMap& map, Vec3 ball, int collected, float start,
              const BotOptions& options, float& straight) {
    straight = map.WayAhead(ball);
    // Negated so that nearer is higher: 40 m to go scores -40, 30 m scores -30.
    auto progress = [&](Vec3 p) { return -map.DistanceToFinish(p); };
    auto tryAim = [&](Aim a) {
        // The shot is played in the fork, so the game in this process does not move and every
        // candidate starts from the same position.
        Candidate c{a, InFork<ShotResult>([&] { return ShootAndSettle(s, a, start); }, 30)};
        c.score = Score(c.r, progress, collected);
        return c;
    };
    std::vector<Candidate> cands;
    for (Aim a : CoarseShots(straight)) cands.push_back(tryAim(a));
    auto byScore = [](const Candidate& a, const Candidate& b) { return a.score > b.score; };
    std::sort(cands.begin(), cands.end(), byScore);
    // A score under 1e5 means no coarse shot wins. With a win in hand the finer shots are not
    // tried.
    if (options.refine && cands.front().score < 1e5f)
        for (Aim a : FineShots(straight, cands.front().aim)) cands.push_back(tryAim(a));
    std::sort(cands.begin(), cands.end(), byScore);
    // The fallback: when no candidate passes the checks below, the top score is fired all the
    // same.
    Candidate chosen = cands.front();
    for (size_t i = 0; i < std::min<size_t>(8, cands.size()); ++i) {
        const Candidate& c = cands[i];
        // The list is sorted, so after the first lost shot there are only lost ones.
        if (c.score < -1e7f) break;
        if (c.score > 1e5f && i > 0) continue;  // only the best win is worth a risk
        // Resting on the brink of water is no place to aim from either.
        bool safe = c.r.verdict == Verdict::Win || map.RoomAround(c.r.ball, 0.8f);
        float h = HeadingOf(c.aim) * kDeg2Rad;
        // Here x stands for dx and z for dy. `along` is the direction of the pull as AimFor builds
        // it, `side` is square to it: at heading 0 they are {0, 1} and {1, 0}.
        Vec3 side{std::cos(h), 0, std::sin(h)}, along{-std::sin(h), 0, std::cos(h)};
        for (Vec3 d : {side, side * -1.f, along, along * -1.f}) {
            if (!safe) break;
            Aim n = InRing({c.aim.dx + d.x * kFingerError, c.aim.dy + d.z * kFingerError});
            // At full pull a step further out is scaled back by InRing onto the shot itself, which
            // has been tried already.
            if (std::fabs(n.dx - c.aim.dx) + std::fabs(n.dy - c.aim.dy) < 0.01f) continue;
            Candidate nc = tryAim(n);
            if (options.trace)
                std::fprintf(stderr, "    check %.2f %.2f (of %.2f %.2f): %s at (%.1f, %.1f)\n",
                             n.dx, n.dy, c.aim.dx, c.aim.dy, Name(nc.r.verdict), nc.r.ball.x,
                             nc.r.ball.z);
            if (nc.score < -1e7f) safe = false;
        }
        if (safe) return c.aim;
    }
    return chosen.aim;
}

// The person: 15 shots round the way it sees, judged by what it sees; the best whose whole
// error grid survives, else the one whose grid loses least.
Aim ChoosePerson(Session& s, const TrackMap& map, Vec3 ball, int collected, float start,
                 const BotOptions& options, bool careful, float& straight) {
    ToScreen toScreen;
    if (Camera* cam = Camera::main())
        toScreen = [cam](Vec3 w) { return cam->WorldToScreenPoint(w); };
    else
        Debug::LogError("level_bot: no camera in the scene; the player sees the whole level");
    View view = View::Look(map, toScreen, ball, HudBottom());
    straight = view.WayAhead();
    auto progress = [&](Vec3 p) { return view.Progress(p); };
    auto fire = [&](Aim a) {
        return InFork<ShotResult>([&] { return ShootAndSettle(s, a, start); }, 30);
    };
    struct Option {
        Aim aim;
        float score = -1e9f;
        // grid[0] is the shot itself, and `tried` doubles as the index of the next point to fire.
        // A grid that stopped early can therefore be taken up again without playing any point
        // twice.
        std::array<ShotResult, 9> grid{};
        int tried = 0, lost = 0;  // grid points tried so far, and how many of those lost
    };
    std::vector<Option> shots;
    for (Aim a : PersonShots(straight)) {
        Option o;
        o.aim = a;
        // Only this middle point sets the score. The other eight decide whether the shot may be
        // chosen, not how good it looks.
        o.grid[0] = fire(ErrorGrid(a)[0]);
        o.tried = 1;
        o.lost = Survives(o.grid[0]) ? 0 : 1;
        o.score = Score(o.grid[0], progress, collected);
        shots.push_back(o);
    }
    // Stable, so shots of equal score keep the order of PersonShots and the choice does not depend
    // on the sort's inner workings.
    std::stable_sort(shots.begin(), shots.end(),
                     [](const Option& a, const Option& b) { return a.score > b.score; });
    // Tries the rest of an option's grid, stopping at the first loss unless `all`.
    auto grid = [&](Option& o, bool all) {
        auto points = ErrorGrid(o.aim);
        while (o.tried < 9 && (all || o.lost == 0)) {
            o.grid[static_cast<size_t>(o.tried)] = fire(points[static_cast<size_t>(o.tried)]);
            if (!Survives(o.grid[static_cast<size_t>(o.tried)])) ++o.lost;
            ++o.tried;
        }
    };
    // Points into `shots`, so the vector must not grow or be sorted again from here on.
    const Option* chosen = nullptr;
    // The hasty player fires the best-looking shot as it is.
    if (!careful) chosen = &shots.front();
    for (Option& o : shots) {
        if (chosen) break;
        // A shot whose middle point already lost cannot pass, so no forks are spent on the rest of
        // its grid.
        if (o.lost) continue;
        grid(o, false);
        if (o.lost == 0) {
            chosen = &o;
            break;
        }
    }
    if (!chosen) {
        // The grids are completed before they are compared. A grid that stopped at its first loss
        // shows 1 lost of, say, 3 tried, which cannot be set against 1 lost of 9.
        for (Option& o : shots) grid(o, true);
        chosen =
            &*std::min_element(shots.begin(), shots.end(), [](const Option& a, const Option& b) {
                // Fewest losses first, and on a tie the higher score.
                return a.lost != b.lost ? a.lost < b.lost : a.score > b.score;
            });
    }
    if (options.trace) {
        std::string goal = view.exits() ? fmt::format("{} exit cells", view.exits())
                                        : std::string("the way to the finish");
        if (view.finishInView() && view.exits()) goal += " (the finish on screen, no way to it)";
        // For the hasty player just the middle point was fired, so its line reads "of 1".
        std::fprintf(stderr,
                     "    sees %d cells, %s, way %.0f deg; chose heading %.0f pull %.2f "
                     "(score %.1f, grid lost %d of %d)\n",
                     view.visibleCells(), goal.c_str(), straight, HeadingOf(chosen->aim),
                     PullOf(chosen->aim), chosen->score, chosen->lost, chosen->tried);
    }
    return chosen->aim;
}

}  // namespace

TryResult PlayTry(int level, uint32_t seed, const BotOptions& options) {
    Debug::SetEcho(false);
    TryResult t;
    t.level = level;
    t.seed = seed;
    std::mt19937 rng(seed);
    Session s(level, options.assetsDir);
    s.d().Execute("wait 1");
    s.d().Execute("tap StartButton");
    s.d().Execute("wait 0.5");
    GameObject* root = s.LevelRoot();
    // Without a level the try goes back with only its level and seed filled in.
    if (!root) return t;
    // The whole level's map: the old player's sense of the way, the person's ground to look at
    // through the camera, and for every player the measure of whether a try still gets on.
    TrackMap map = TrackMap::FromLevel(*root);
    // Read after the start button and the wait, so the time spent before play is not counted in
    // the try's seconds.
    float start = s.Time();
    // Far above the distances met in a level, so the first shot that comes to rest counts as
    // progress.
    float bestDistance = 1e9f;
    int sinceProgress = 0;
    for (int shot = 1; shot <= options.maxShots; ++shot) {
        Vec3 ball{};
        float speed = 0;
        s.Ball(ball, speed);
        int collected = s.Collected();
        float straight = 0;
        Aim chosen{0.f, 1.f};  // the naive player: a full pull straight down the screen
        if (options.model == Model::Old)
            chosen = ChooseOld(s, map, ball, collected, start, options, straight);
        else if (options.model == Model::Person || options.model == Model::Hasty)
            chosen = ChoosePerson(s, map, ball, collected, start, options,
                                  options.model == Model::Person, straight);
        // The error goes on after the choice and for every model, the naive one included. The
        // choosers never see the shot that is really fired.
        Aim fired = WithError(chosen, rng);
        // Played in the session itself, not in a fork, so the next shot starts from where this one
        // ends.
        ShotResult r = ShootAndSettle(s, fired, start);
        if (options.trace)
            std::fprintf(
                stderr,
                "level %d seed %u shot %d: from (%.1f, %.1f) ahead %.0f deg, chose %.2f %.2f "
                "(heading %.0f, pull %.2f), fired %.2f %.2f -> %s at (%.1f, %.1f)\n",
                level, seed, shot, ball.x, ball.z, straight, chosen.dx, chosen.dy,
                HeadingOf(chosen), PullOf(chosen), fired.dx, fired.dy, Name(r.verdict), r.ball.x,
                r.ball.z);
        t.shots = shot;
        // Overwritten rather than added up, since gameTime already runs from the start of the try.
        // These figures are stored before the verdict is looked at, so they include a shot that
        // ends the try.
        t.seconds = r.gameTime;
        t.collected = r.collected;
        if (r.verdict != Verdict::Rest) {
            t.verdict = r.verdict;
            return t;
        }
        float d = map.DistanceToFinish(r.ball);
        // A shot must beat the best distance by more than 1 m: from 30 m, resting at 29.4 does not
        // count but 28.9 does. The best stays put meanwhile, so small gains add up. Five shots in
        // a row without progress end the try.
        if (d < bestDistance - 1.f) {
            bestDistance = d;
            sinceProgress = 0;
        } else if (++sinceProgress >= 5) {
            break;
        }
    }
    // Reached with the ball still in play, either out of shots or after too many without progress.
    t.verdict = Verdict::Stuck;
    return t;
}

}  // namespace wm::bot
