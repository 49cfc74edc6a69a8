/*
 * Plays levels with a simulated finger and sums up the outcomes. PlayLevels runs each try in a
 * process of its own; there PlayTry starts a game, builds a TrackMap once and then loops over
 * shots. For each shot it forks the live game per candidate aim, scores where the ball ends, and
 * fires the chosen aim with an error in the game it kept. Results travel back through pipes as raw
 * bytes, so the result structs must stay plain data. Summarize and MarkdownTable then turn the
 * collected tries into figures and text.
 */
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <queue>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/PrefStore.h"
#include "game/gameplay/LevelManager.h"
#include "tools/level_bot.h"

namespace wm::bot {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- shots

Aim AimFor(float headingDeg, float pull) {
    // The knob is pulled away from the shot, hence the minus on x. Heading 0 with pull 1 gives (0,
    // 1), and heading 90 gives (-1, 0).
    float r = headingDeg * kDeg2Rad;
    return {-pull * std::sin(r), pull * std::cos(r)};
}
// The result lies between -180 and 180 degrees, so compare headings through AngleDiff and not by
// plain subtraction.
float HeadingOf(Aim a) { return std::atan2(-a.dx, a.dy) / kDeg2Rad; }
float PullOf(Aim a) { return std::hypot(a.dx, a.dy); }

namespace {
float AngleDiff(float a, float b) {
    // The signed turn from b to a, from -180 up to but not including 180. For 350 and 10: 340 +
    // 540 = 880, which leaves 160, minus 180 is -20. The 540 is half a turn plus a whole one,
    // which keeps fmod's input positive for differences down to -540.
    float d = std::fmod(a - b + 540.f, 360.f) - 180.f;
    return d;
}
}  // namespace

// Side shots stop at 20 degrees, so the 9 degrees that FineShots adds still fit within the 30
// allowed.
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
        // The limit applies to the turn away from the way ahead, so it also works where headings
        // jump from 180 to -180.
        h = straightDeg + std::clamp(AngleDiff(h, straightDeg), -kMaxOffAxis, kMaxOffAxis);
        p = std::clamp(p, kMinPull, kMaxPull);
        Aim a = AimFor(h, p);
        // Clamping can bring an aim back to `best`: a full pull of 1 plus 0.12 is cut to 1 again.
        // Such an aim is dropped, since each one kept costs a whole forked run.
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
    // The small margins absorb rounding, as pull and heading are worked back from dx and dy.
    return p >= kMinPull - 1e-3f && p <= kMaxPull + 1e-3f &&
           std::fabs(AngleDiff(HeadingOf(a), straightDeg)) <= kMaxOffAxis + 1e-2f;
}

Aim WithError(Aim a, std::mt19937& rng) {
    std::uniform_real_distribution<float> e(-kFingerError, kFingerError);
    // The x error is drawn before the y error. Changing the number or order of draws would change
    // the shots that a given seed produces.
    Aim out{a.dx + e(rng), a.dy + e(rng)};
    float len = PullOf(out);
    // Dividing both parts by the length shortens the pull to 1 without turning the shot.
    if (len > 1.f) out = {out.dx / len, out.dy / len};  // the ring holds the knob
    return out;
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

// ---------------------------------------------------------------- track map

namespace {
struct Footprint {
    const BoxCollider* box;
    float y;  // world height of the box's centre
};
}  // namespace

// Finds the level's bounds, marks the grid cells that have ground, then spreads distances outwards
// from the finish. Without ground boxes or a finish it returns an empty map, on which WayAhead
// gives 0 and DistanceToFinish 1e4.
TrackMap TrackMap::FromLevel(GameObject& root) {
    TrackMap m;
    std::vector<Footprint> boxes;
    Vec3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
    Vec3 finish{};
    bool haveFinish = false;
    for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
        if (c->CompareTag("Finish")) {
            // With several colliders tagged Finish, the last one found is used.
            finish = c->transform().TransformPoint(c->center);
            haveFinish = true;
        }
    }
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true)) {
        // Keeps only solid, untagged boxes with no rigidbody. Anything that can move would be
        // wrong in a map built once per try.
        if (b->isTrigger || b->attachedRigidbody() || !b->CompareTag("Untagged")) continue;
        Vec3 h = b->size * 0.5f;
        float top = -1e9f;
        for (int i = 0; i < 8; ++i) {
            Vec3 corner =
                b->center + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
            Vec3 w = b->transform().TransformPoint(corner);
            lo = {std::min(lo.x, w.x), 0, std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), 0, std::max(hi.z, w.z)};
            top = std::max(top, w.y);
        }
        if (top < -0.3f) continue;  // sunk below the track: not a way to roll on
        boxes.push_back({b, b->transform().TransformPoint(b->center).y});
    }
    if (boxes.empty() || !haveFinish) return m;
    m.x0_ = lo.x;
    m.z0_ = lo.z;
    m.nx_ = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / m.cell_)));
    m.nz_ = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / m.cell_)));
    size_t n = static_cast<size_t>(m.nx_) * static_cast<size_t>(m.nz_);
    m.ground_.assign(n, 0);
    for (int iz = 0; iz < m.nz_; ++iz)
        for (int ix = 0; ix < m.nx_; ++ix) {
            // A cell counts as ground when its centre lies over a box, so a strip narrower than a
            // cell can be missed.
            float x = m.x0_ + (static_cast<float>(ix) + 0.5f) * m.cell_;
            float z = m.z0_ + (static_cast<float>(iz) + 0.5f) * m.cell_;
            for (auto& f : boxes) {
                // The point is tested in the box's own space, which handles turned and scaled
                // boxes. It is put at the height of the box's centre, and only x and z are
                // compared.
                Vec3 l = f.box->transform().InverseTransformPoint({x, f.y, z}) - f.box->center;
                Vec3 h = f.box->size * 0.5f;
                if (std::fabs(l.x) <= h.x && std::fabs(l.z) <= h.z) {
                    m.ground_[static_cast<size_t>(iz) * static_cast<size_t>(m.nx_) +
                              static_cast<size_t>(ix)] = 1;
                    break;
                }
            }
        }
    // The shortest way to the finish over ground; a gap of up to 2 m counts as a jump, dearer
    // than rolling, so the way goes round where it can.
    m.cells_.assign(n, 1e9f);
    using Item = std::pair<float, int>;
    // Dijkstra's search, with std::greater putting the nearest cell on top. Starting at the
    // finish, one run gives the distance from every cell it can reach.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    int start = m.Index(finish);
    // A finish outside the grid leaves all cells at 1e9, which the queries treat as unreached.
    if (start < 0) return m;
    m.cells_[static_cast<size_t>(start)] = 0;
    open.push({0.f, start});
    const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // A cell is pushed again whenever a shorter way turns up. Its older, longer entries are
        // still in the queue and are skipped here.
        if (d > m.cells_[static_cast<size_t>(i)]) continue;
        int ix = i % m.nx_, iz = i / m.nx_;
        for (auto& dir : dirs) {
            float step = (dir[0] && dir[1] ? 1.4142f : 1.f) * m.cell_;
            for (int k = 1; k <= 4; ++k) {
                int jx = ix + dir[0] * k, jz = iz + dir[1] * k;
                if (jx < 0 || jz < 0 || jx >= m.nx_ || jz >= m.nz_) break;
                int j = jz * m.nx_ + jx;
                if (!m.ground_[static_cast<size_t>(j)]) continue;  // over water: jump further
                // Rolling one cell straight costs 0.5. Landing three cells on costs 0.5 * 3 * 1.5
                // = 2.25, against 1.5 for rolling the same length.
                float cost = d + step * static_cast<float>(k) * (k == 1 ? 1.f : 1.5f);
                if (cost < m.cells_[static_cast<size_t>(j)]) {
                    m.cells_[static_cast<size_t>(j)] = cost;
                    open.push({cost, j});
                }
                // The first ground cell met ends this direction, so a jump never passes over
                // ground.
                break;
            }
        }
    }
    return m;
}

int TrackMap::Index(Vec3 p) const {
    if (nx_ == 0) return -1;
    // floor is needed because a plain cast rounds towards zero and would put a point just outside
    // the low edge into cell 0.
    int ix = static_cast<int>(std::floor((p.x - x0_) / cell_));
    int iz = static_cast<int>(std::floor((p.z - z0_) / cell_));
    if (ix < 0 || iz < 0 || ix >= nx_ || iz >= nz_) return -1;
    return iz * nx_ + ix;
}

bool TrackMap::RoomAround(Vec3 p, float radius) const {
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.f * kDeg2Rad;
        // Only eight points on the circle are tested, so a hole inside it goes unseen.
        if (!OnGround(p + Vec3{std::sin(a), 0, std::cos(a)} * radius)) return false;
    }
    return true;
}

bool TrackMap::OnGround(Vec3 p) const {
    int i = Index(p);
    return i >= 0 && ground_[static_cast<size_t>(i)];
}

float TrackMap::DistanceToFinish(Vec3 p) const {
    int i = Index(p);
    if (i < 0 || cells_.empty()) return 1e4f;
    float d = cells_[static_cast<size_t>(i)];
    // Unreached cells hold 1e9, so 1e8 separates them from real distances.
    if (d < 1e8f) return d;
    // Just off the ground (rolling over an edge): the nearest ground cell around it.
    float best = 1e4f;
    int ix = i % nx_, iz = i / nx_;
    // Searches up to three cells, or 1.5 m, along each axis. A cell two steps away with 10 m to go
    // gives 11 m. With none in reach the answer is 1e4, as for a point off the map.
    for (int dz = -3; dz <= 3; ++dz)
        for (int dx = -3; dx <= 3; ++dx) {
            int jx = ix + dx, jz = iz + dz;
            if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
            float v = cells_[static_cast<size_t>(jz) * static_cast<size_t>(nx_) +
                             static_cast<size_t>(jx)];
            if (v < 1e8f) best = std::min(best, v + std::hypot(float(dx), float(dz)) * cell_);
        }
    return best;
}

float TrackMap::WayAhead(Vec3 p) const {
    int i = Index(p);
    // Without a known distance at this very cell the answer is 0, straight along +z. The search
    // for a nearby cell in DistanceToFinish is not made here.
    if (i < 0 || cells_.empty() || cells_[static_cast<size_t>(i)] > 1e8f) return 0.f;
    // Follow the way down for about 7 m of track.
    int at = i;
    float startD = cells_[static_cast<size_t>(i)];
    // Each round must find a strictly smaller distance, so the walk cannot circle. It ends 7 m
    // further on, at the finish, or where nothing near is lower.
    while (startD - cells_[static_cast<size_t>(at)] < 7.f && cells_[static_cast<size_t>(at)] > 0) {
        int ix = at % nx_, iz = at / nx_, next = at;
        float best = cells_[static_cast<size_t>(at)];
        // The window reaches four cells, as far as a jump in FromLevel, so the walk can cross the
        // gaps that the distances cross.
        for (int dz = -4; dz <= 4; ++dz)
            for (int dx = -4; dx <= 4; ++dx) {
                int jx = ix + dx, jz = iz + dz;
                if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
                int j = jz * nx_ + jx;
                if (cells_[static_cast<size_t>(j)] < best) {
                    best = cells_[static_cast<size_t>(j)];
                    next = j;
                }
            }
        if (next == at) break;
        at = next;
    }
    const auto col = at % nx_, row = at / nx_;
    float tx = x0_ + (static_cast<float>(col) + 0.5f) * cell_;
    float tz = z0_ + (static_cast<float>(row) + 0.5f) * cell_;
    // A target this close would give a heading that swings with tiny changes in position.
    if (std::hypot(tx - p.x, tz - p.z) < 0.5f) return 0.f;
    return std::atan2(tx - p.x, tz - p.z) / kDeg2Rad;
}

// ---------------------------------------------------------------- playing

namespace {

// A fresh game on `level` with the store in memory and no ad networks: their worker threads
// would be missing (or caught holding a lock) in a forked copy, and neither touches the ball.
class Session {
  public:
    Session(int level, const BotOptions& o) {
        // The process id and a random number give each game its own folder, so tries running side
        // by side do not share saved data.
        dir_ = fs::temp_directory_path() /
               fmt::format("wm-bot-{}-{}", ::getpid(), std::random_device{}());
        fs::create_directories(dir_);
        GameOptions g;
        g.dataDir = dir_;
        g.assetsDir = o.assetsDir;
        // The game's own seed is the same for every try. Tries differ through the finger's error,
        // which uses another seed.
        g.seed = 1;
        g.configureServices = [level](Services& s) {
            auto prefs = std::make_shared<MemoryPrefStore>();
            // The level is chosen through the stored preferences, so they must be filled before
            // Start runs.
            prefs->SetInt("CurrentLevel", level);
            prefs->SetInt("CurrentLevelNumber", level);
            s.prefs = prefs;
            s.ads.reset();
        };
        app_ = std::make_unique<GameApp>(g);
        app_->Start();
        driver_ = std::make_unique<Driver>(*app_);
    }
    ~Session() {
        // The driver refers to the app and has to go first. The folder is removed last, once the
        // app no longer uses it.
        driver_.reset();
        app_.reset();
        std::error_code ec;
        // The form with an error code does not throw, which matters inside a destructor.
        fs::remove_all(dir_, ec);
    }
    Driver& d() { return *driver_; }
    GameApp& app() { return *app_; }

    bool Lost() { return d().Section("IsGameOver") == true; }
    bool Won() { return d().Section("IsGameWin") == true; }
    float Time() {
        auto t = d().State()["time"];
        return t.is_number() ? t.get<float>() : 0.f;
    }
    void Ball(Vec3& pos, float& speed) {
        auto b = d().Section("ball");
        // With no ball to report, both outputs keep their values. ShootAndSettle relies on this to
        // keep the last known place of a ball that is gone.
        if (!b.is_object()) return;
        pos = {b["position"][0].get<float>(), b["position"][1].get<float>(),
               b["position"][2].get<float>()};
        auto& v = b["velocity"];
        speed = std::hypot(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    }
    int Collected() { return static_cast<int>(d().Section("collected").size()); }

  private:
    fs::path dir_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Driver> driver_;
};

// Fires `aim` and plays on until the ball rests (and a moment more, while the player looks
// for the next shot), the level is won or lost.
ShotResult ShootAndSettle(Session& s, Aim aim, float startTime) {
    ShotResult r;
    s.d().Execute(fmt::format("shoot {:.3f} {:.3f}", aim.dx, aim.dy));
    float speed = 0;
    // Sets the verdict when the level has ended; until then it stays Rest. A win is checked first
    // and so takes precedence over a loss.
    auto ended = [&] {
        if (s.Won()) {
            r.verdict = Verdict::Win;
            return true;
        }
        if (s.Lost()) {
            Vec3 p = r.ball;  // where it was when the loss came
            s.Ball(p, speed);
            r.verdict = LossCause(p);
            return true;
        }
        return false;
    };
    float waited = 0;
    bool done = false;
    while (waited < 8.f) {
        // Six frames are counted as 0.1 s, so the ball gets about 8 s to settle. One still rolling
        // after that is treated as at rest.
        s.d().RunFrames(6);
        waited += 0.1f;
        if (ended()) {
            done = true;
            break;
        }
        s.Ball(r.ball, speed);
        // The first 0.4 s are exempt, because a ball that has only just been shot may still be
        // slow.
        if (waited >= 0.4f && speed < kRestSpeed) break;
    }
    // A person takes a moment to aim again: anything that sweeps the resting ball off counts.
    for (int i = 0; !done && i < 5; ++i) {
        // Up to half a second more. A win or loss in this time replaces the Rest verdict.
        s.d().RunFrames(6);
        if (ended()) break;
    }
    s.Ball(r.ball, speed);
    r.collected = s.Collected();
    r.gameTime = s.Time() - startTime;
    r.ok = true;
    return r;
}

// Runs `fn` in a forked copy of this process and hands back its result (not ok when the copy
// died or hung).
template <typename T, typename Fn>
T InFork(Fn&& fn, unsigned seconds) {
    // T is sent as raw bytes, so it must not hold pointers or containers. Its default value has to
    // mean failure, as that is what the caller gets when the copy fails.
    T out{};
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds);  // a copy that hangs (a lock held by a thread left behind) just dies
        T r = fn();
        ssize_t w = write(fds[1], &r, sizeof r);
        // _exit skips destructors. A normal exit could let the copy clean up what the parent still
        // uses, such as the game's folder.
        _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    // The parent must drop its writing end before it reads. Otherwise a copy that died without
    // writing would leave the read waiting forever.
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = T{};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

struct Candidate {
    Aim aim;
    ShotResult r;
    float score = -1e9f;
};

// The scores fall into separate bands: wins near 1e6, resting shots from about -1e4 upwards,
// losses at -1e8 and failed runs at -1e9. PlayTry tells them apart by the limits 1e5 and -1e7, so
// change them together.
float Score(const ShotResult& r, const TrackMap& map, int collectedBefore) {
    if (!r.ok) return -1e9f;
    // Among wins the quicker one scores higher.
    if (r.verdict == Verdict::Win) return 1e6f - r.gameTime;
    // Resting 12 m from the finish with two more collected scores -12 + 5 = -7, which beats
    // resting 8 m away with none.
    if (r.verdict != Verdict::Rest) return -1e8f;
    // An animal is worth a couple of metres of way: a person goes for them when it is cheap.
    return -map.DistanceToFinish(r.ball) + 2.5f * static_cast<float>(r.collected - collectedBefore);
}

}  // namespace

TryResult PlayTry(int level, uint32_t seed, const BotOptions& options) {
    Debug::SetEcho(false);
    TryResult t;
    t.level = level;
    t.seed = seed;
    std::mt19937 rng(seed);
    Session s(level, options);
    s.d().Execute("wait 1");
    s.d().Execute("tap StartButton");
    s.d().Execute("wait 0.5");
    LevelManager* lm = s.app().engine().FindObjectOfType<LevelManager>();
    // The verdict is still Stuck at this point, so a game that never reached its level counts as
    // not won.
    if (!lm) return t;
    Transform* rootT = lm->transform().parent() ? lm->transform().parent() : &lm->transform();
    TrackMap map = TrackMap::FromLevel(rootT->gameObject());
    float start = s.Time();
    float bestDistance = 1e9f;
    int sinceProgress = 0;
    for (int shot = 1; shot <= options.maxShots; ++shot) {
        Vec3 ball{};
        float speed = 0;
        s.Ball(ball, speed);
        int collected = s.Collected();
        float straight = map.WayAhead(ball);
        auto tryAim = [&](Aim a) {
            // The aim is played in a copy, so the game in this process stays where it is and each
            // candidate starts from the same moment.
            Candidate c{a, InFork<ShotResult>([&] { return ShootAndSettle(s, a, start); }, 30)};
            c.score = Score(c.r, map, collected);
            return c;
        };
        std::vector<Candidate> cands;
        for (Aim a : CoarseShots(straight)) cands.push_back(tryAim(a));
        auto byScore = [](const Candidate& a, const Candidate& b) { return a.score > b.score; };
        std::sort(cands.begin(), cands.end(), byScore);
        // The closer look is skipped once a first-round shot wins.
        if (options.refine && cands.front().score < 1e5f)
            for (Aim a : FineShots(straight, cands.front().aim)) cands.push_back(tryAim(a));
        std::sort(cands.begin(), cands.end(), byScore);
        // A person avoids a shot that a slightly worse aim would ruin: the best of the top
        // eight whose aims a finger's width to either side, and a little weaker or stronger
        // (the timing past a mover), all keep the ball.
        Candidate chosen = cands.front();
        // Goes from the best score down and takes the first aim that passes. If none does, the
        // best-scored candidate is fired anyway.
        for (size_t i = 0; i < std::min<size_t>(8, cands.size()); ++i) {
            const Candidate& c = cands[i];
            // The list is sorted, so everything from here on loses or failed as well.
            if (c.score < -1e7f) break;
            if (c.score > 1e5f && i > 0) continue;  // only the best win is worth a risk
            // Resting on the brink of water is no place to aim from either.
            bool safe = c.r.verdict == Verdict::Win || map.RoomAround(c.r.ball, 0.8f);
            float h = HeadingOf(c.aim) * kDeg2Rad;
            // Directions in the plane of the knob, with x standing for dx and z for dy. At heading
            // 0 `side` is (1, 0) and `along` is (0, 1), which is a stronger pull.
            Vec3 side{std::cos(h), 0, std::sin(h)}, along{-std::sin(h), 0, std::cos(h)};
            for (Vec3 d : {side, side * -1.f, along, along * -1.f}) {
                if (!safe) break;
                Aim n{c.aim.dx + d.x * kFingerError, c.aim.dy + d.z * kFingerError};
                float len = PullOf(n);
                if (len > 1.f) n = {n.dx / len, n.dy / len};  // the ring holds the knob
                // Making a full pull stronger only scales back to the same aim, which has already
                // been tried.
                if (std::fabs(n.dx - c.aim.dx) + std::fabs(n.dy - c.aim.dy) < 0.01f) continue;
                Candidate nc = tryAim(n);
                if (options.trace)
                    std::fprintf(stderr, "    check %.2f %.2f (of %.2f %.2f): %s at (%.1f, %.1f)\n",
                                 n.dx, n.dy, c.aim.dx, c.aim.dy, Name(nc.r.verdict), nc.r.ball.x,
                                 nc.r.ball.z);
                // The limit lies above the scores for a loss and for a failed run, so either one
                // rules the aim out.
                if (nc.score < -1e7f) safe = false;
            }
            if (safe) {
                chosen = c;
                break;
            }
        }
        // This is the only use of `rng`. The candidates are tried without error, so their number
        // does not shift the errors of later shots.
        Aim fired = WithError(chosen.aim, rng);
        // Played in this process and not in a copy, so this is the shot that moves the real game
        // on.
        ShotResult r = ShootAndSettle(s, fired, start);
        if (options.trace)
            std::fprintf(
                stderr,
                "level %d seed %u shot %d: from (%.1f, %.1f) ahead %.0f deg, chose %.2f %.2f "
                "(heading %.0f, pull %.2f), fired %.2f %.2f -> %s at (%.1f, %.1f)\n",
                level, seed, shot, ball.x, ball.z, straight, chosen.aim.dx, chosen.aim.dy,
                HeadingOf(chosen.aim), PullOf(chosen.aim), fired.dx, fired.dy, Name(r.verdict),
                r.ball.x, r.ball.z);
        t.shots = shot;
        t.seconds = r.gameTime;
        t.collected = r.collected;
        if (r.verdict != Verdict::Rest) {
            t.verdict = r.verdict;
            return t;
        }
        float d = map.DistanceToFinish(r.ball);
        // Progress means beating the best distance by more than 1 m. From a best of 40, 39.2
        // counts as no progress and leaves 40 in place, while 38.9 resets the count. Five such
        // shots in a row end the try.
        if (d < bestDistance - 1.f) {
            bestDistance = d;
            sinceProgress = 0;
        } else if (++sinceProgress >= 5) {
            break;
        }
    }
    t.verdict = Verdict::Stuck;
    return t;
}

LevelSummary Summarize(int level, const std::vector<TryResult>& tries) {
    LevelSummary s;
    s.level = level;
    std::vector<float> shots, secs;
    std::map<Verdict, int> losses;
    for (auto& t : tries) {
        // The list may mix levels, and tries of other levels are passed over.
        if (t.level != level) continue;
        ++s.tries;
        if (t.verdict == Verdict::Win) {
            ++s.wins;
            shots.push_back(static_cast<float>(t.shots));
            secs.push_back(t.seconds);
        } else {
            ++losses[t.verdict];
            ++s.losses;
        }
    }
    // Takes its list by value, so sorting leaves the caller's order alone. For 3, 5, 8, 9 it gives
    // 6.5, and for an empty list 0.
    auto median = [](std::vector<float> v) {
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
    };
    s.winRate = s.tries ? static_cast<float>(s.wins) / static_cast<float>(s.tries) : 0.f;
    s.medianShots = median(shots);
    s.medianSeconds = median(secs);
    int most = 0;
    // The map runs in the order of the Verdict values and only a larger count replaces the leader.
    // With three losses to water and three stuck, water is named.
    for (auto& [v, n] : losses)
        if (n > most) {
            most = n;
            s.commonLoss = v;
        }
    return s;
}

std::vector<TryResult> PlayLevels(const std::vector<int>& levels, int tries, int jobs,
                                  const BotOptions& options, int firstTry) {
    struct Job {
        int level;
        uint32_t seed;
    };
    std::vector<Job> todo;
    // Interleaved, so a slow level does not leave the last worker alone at the end.
    for (int t = firstTry; t < firstTry + tries; ++t)
        for (int l : levels) todo.push_back({l, static_cast<uint32_t>(l * 1000 + t + 1)});
    std::vector<TryResult> out;
    struct Running {
        int fd;
        Job job;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;
    while (next < todo.size() || !running.empty()) {
        // Starts tries until `jobs` of them are running. The outer loop then waits for one to end
        // before filling the free place.
        while (next < todo.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            int fds[2];
            if (pipe(fds) != 0) return out;
            std::fflush(nullptr);
            Job j = todo[next++];
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                // The game lives only in the child, so the parent can go on forking without a game
                // or its threads in its memory.
                TryResult r = PlayTry(j.level, j.seed, options);
                ssize_t w = write(fds[1], &r, sizeof r);
                _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
            }
            // Closed at once, so children forked later do not inherit it and hold this pipe open.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                return out;
            }
            running[pid] = {fds[0], j};
        }
        int status = 0;
        // Waits for whichever child ends first, so results come in that order. Reading afterwards
        // works because a TryResult is small enough to sit in the pipe until then.
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        auto it = running.find(done);
        if (it == running.end()) continue;
        TryResult r{};
        // A child that died without writing leaves an empty pipe and read returns 0. The try is
        // still recorded under its own level and seed, so the level's count of tries stays
        // complete.
        if (read(it->second.fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) {
            r = TryResult{};
            r.level = it->second.job.level;
            r.seed = it->second.job.seed;
            r.verdict = Verdict::Stuck;  // the try died: counted as not won
            std::fprintf(stderr, "level %d seed %u: the try died\n", r.level, r.seed);
        }
        close(it->second.fd);
        running.erase(it);
        out.push_back(r);
    }
    return out;
}

std::string MarkdownTable(const std::vector<LevelSummary>& rows, const std::string& plotFile,
                          const std::string& note) {
    std::string md = "# Levels as a player bot plays them\n\n";
    md += note + "\n\n";
    // An empty name leaves the picture out, as when no plot was asked for or drawing it failed.
    if (!plotFile.empty()) md += fmt::format("![win rate and median shots]({})\n\n", plotFile);
    md += "| level | tries | won | median shots | median time (s) | most common loss |\n";
    md += "|---:|---:|---:|---:|---:|---|\n";
    for (auto& r : rows)
        md += fmt::format("| {} | {} | {:.0f} % | {:.1f} | {:.1f} | {} |\n", r.level, r.tries,
                          r.winRate * 100.f, r.medianShots, r.medianSeconds,
                          r.losses ? Name(r.commonLoss) : "-");
    return md;
}

}  // namespace wm::bot
