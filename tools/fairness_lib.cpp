#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "tools/bot_game.h"
#include "tools/fairness.h"

namespace wm::bot {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the ways ahead

std::vector<float> WaysAhead(const TrackMap& map, Vec3 p, float reach) {
    std::vector<float> ways;
    int here = map.CellOf(p);
    if (!map.Ground(here)) {
        // Resting on an edge's last centimetres: the nearest ground cell.
        float best = 1e9f;
        for (int c = 0; c < map.cellCount(); ++c) {
            Vec3 q = map.Centre(c);
            float d = std::hypot(q.x - p.x, q.z - p.z);
            if (map.Ground(c) && d < best && d < 1.f) best = d, here = c;
        }
        if (!map.Ground(here)) return ways;
    }
    std::vector<int> from;
    std::vector<float> walk = map.Walk({here}, nullptr, &from);
    const float ahead = map.DistanceToFinish(p) - reach * 0.5f;
    // The cells where walks of `reach` metres end that lead on, in runs of neighbours: one run
    // per branch.
    std::vector<uint8_t> ring(static_cast<size_t>(map.cellCount()), 0);
    for (int c = 0; c < map.cellCount(); ++c) {
        float w = walk[static_cast<size_t>(c)];
        if (w >= reach - 0.75f && w <= reach + 0.75f && map.DistanceToFinish(map.Centre(c)) < ahead)
            ring[static_cast<size_t>(c)] = 1;
    }
    auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    // Straight from p to q over ground, gaps of up to 2 m crossed.
    auto straight = [&](Vec3 q) {
        float len = flat(p, q), water = 0;
        for (float d = 0; d <= len; d += 0.25f) {
            Vec3 at = p + (q - p) * (len > 0 ? d / len : 0.f);
            water = map.OnGround(at) ? 0.f : water + 0.25f;
            if (water > 2.f) return false;
        }
        return true;
    };
    std::array<int, 8> nb;
    // The runs of neighbouring ring cells: one per branch.
    std::vector<std::vector<int>> runs;
    size_t widest = 0;
    for (int c = 0; c < map.cellCount(); ++c) {
        if (!ring[static_cast<size_t>(c)]) continue;
        std::vector<int> run{c};
        ring[static_cast<size_t>(c)] = 0;
        for (size_t i = 0; i < run.size(); ++i) {
            int k = map.Neighbours(run[i], nb);
            for (int j = 0; j < k; ++j) {
                auto n = static_cast<size_t>(nb[static_cast<size_t>(j)]);
                if (!ring[n]) continue;
                ring[n] = 0;
                run.push_back(static_cast<int>(n));
            }
        }
        widest = std::max(widest, run.size());
        runs.push_back(std::move(run));
    }
    std::vector<std::pair<float, bool>> branches;  // heading, and whether it runs straight there
    for (const std::vector<int>& run : runs) {
        // A sliver beside a real branch (the outside of a corner, which the ring cuts off) is
        // no way of its own: a lane of a fork is as wide as a third of the other at least.
        if (run.size() * 3 < widest) continue;
        // The way leads to the run's middle (a wide track's width across, not its corner
        // nearest the finish).
        Vec3 sum{};
        for (int c : run) sum += map.Centre(c);
        Vec3 mid = sum / static_cast<float>(run.size());
        int best = *std::min_element(run.begin(), run.end(), [&](int x, int y) {
            return flat(map.Centre(x), mid) < flat(map.Centre(y), mid);
        });
        Vec3 target = map.Centre(best);
        bool direct = straight(target);
        if (!direct) {
            // Round a bend: where the walk to it is 7 m along.
            int at = best;
            while (from[static_cast<size_t>(at)] >= 0 && walk[static_cast<size_t>(at)] > 7.f)
                at = from[static_cast<size_t>(at)];
            target = map.Centre(at);
        }
        if (flat(p, target) < 0.5f) continue;
        float h = std::atan2(target.x - p.x, target.z - p.z) / kDeg2Rad;
        bool known = false;
        for (auto& [w, d] : branches) known |= std::fabs(AngleDiff(w, h)) < 5.f;
        if (!known) branches.push_back({h, direct});
    }
    // The ways a straight pull can take; round a bend only when there is no other.
    bool anyDirect =
        std::any_of(branches.begin(), branches.end(), [](auto& b) { return b.second; });
    for (auto& [h, direct] : branches)
        if (direct || !anyDirect) ways.push_back(h);
    if (ways.empty() && !map.empty()) ways.push_back(map.WayAhead(p));
    return ways;
}

// ---------------------------------------------------------------- water edges

namespace {

std::vector<const BoxCollider*> Solids(GameObject& root) {
    std::vector<const BoxCollider*> out;
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true))
        if (!b->isTrigger && !b->CompareTag(tags::Water) && !b->attachedRigidbody())
            out.push_back(b);
    return out;
}

bool Inside(const BoxCollider& b, Vec3 world) {
    Vec3 l = b.transform().InverseTransformPoint(world) - b.center;
    Vec3 h = b.size * 0.5f;
    return std::fabs(l.x) <= h.x && std::fabs(l.y) <= h.y && std::fabs(l.z) <= h.z;
}

bool AnyInside(const std::vector<const BoxCollider*>& boxes, Vec3 world) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const BoxCollider* b) { return Inside(*b, world); });
}

}  // namespace

float WaterEdgeWithin(GameObject& root, Vec3 p, float metres, float* heading) {
    auto solids = Solids(root);
    float nearest = -1.f;
    for (int i = 0; i < 16; ++i) {
        float a = static_cast<float>(i) * 22.5f * kDeg2Rad;
        Vec3 dir{std::sin(a), 0, std::cos(a)};
        // Ground under the ball's foot, a little lower on a slope down.
        auto ground = [&](Vec3 q) {
            return AnyInside(solids, {q.x, p.y - 0.55f, q.z}) ||
                   AnyInside(solids, {q.x, p.y - 0.9f, q.z});
        };
        for (float d = 0.05f; d <= metres + 1e-3f; d += 0.05f) {
            Vec3 q = p + dir * d;
            if (AnyInside(solids, q)) break;  // a rail or wall first: no way off here
            // A seam between two pieces (a ramp's slab meeting the flat) is no edge: the ground
            // must stay away for a fifth of a metre.
            if (!ground(q) && !ground(q + dir * 0.1f) && !ground(q + dir * 0.2f)) {
                if (nearest < 0 || d < nearest) {
                    nearest = d;
                    if (heading) *heading = static_cast<float>(i) * 22.5f;
                }
                break;
            }
        }
    }
    return nearest;
}

// ---------------------------------------------------------------- the check

namespace {

// 0.80, 0.825, 1.00
std::string Pull(float p) {
    std::string s = fmt::format("{:.3f}", p);
    if (s.back() == '0') s.pop_back();
    return s;
}
float Tidy(float v) { return std::fabs(v) < 0.05f ? 0.f : v; }  // no "-0.0"

// What goes wrong with each straight pull of the fair range along `way` from where the ball
// rests (nothing when all are fair).
std::vector<std::string> ProbeWay(Session& s, GameObject& root, float way, float start,
                                  FairnessReport& rep) {
    std::vector<std::string> bad;
    int steps = static_cast<int>(std::lround((kFairPullMax - kFairPullMin) / kFairPullStep));
    for (int k = 0; k <= steps; ++k) {
        float pull = kFairPullMin + static_cast<float>(k) * kFairPullStep;
        Aim aim = AimFor(way, pull);
        // The water edges are measured in the forked game, as the shot left it: a ferry that
        // carried the ball is where it took it, not where it waited.
        struct Probed {
            ShotResult shot;
            float edge = -1.f, toward = 0.f;
        };
        Probed p = InFork<Probed>(
            [&] {
                Probed out;
                out.shot = ShootAndSettle(s, aim, start);
                if (out.shot.ok && out.shot.verdict == Verdict::Rest)
                    out.edge = WaterEdgeWithin(root, out.shot.ball, kFairEdge, &out.toward);
                return out;
            },
            30);
        const ShotResult& r = p.shot;
        ++rep.probes;
        if (!r.ok) {
            bad.push_back(fmt::format("{} did not finish (the game died or hung)", Pull(pull)));
        } else if (r.verdict == Verdict::Water) {
            bad.push_back(fmt::format("{} falls into the water", Pull(pull)));
        } else if (r.verdict == Verdict::Rest) {
            float edge = p.edge, toward = p.toward;
            float off = std::fabs(AngleDiff(toward, way));
            const char* where = off < 45.f ? "ahead of" : off > 135.f ? "behind" : "beside";
            if (edge >= 0)
                bad.push_back(
                    fmt::format("{} rests {:.1f} m from a water edge {} it at ({:.1f}, {:.1f})",
                                Pull(pull), edge, where, Tidy(r.ball.x), Tidy(r.ball.z)));
        }
    }
    return bad;
}

// Every way ahead from where the ball rests (`place` says where that is), each pull of the
// fair range along it; a refusal for each way where one goes wrong.
void ProbePlace(Session& s, GameObject& root, const TrackMap& map, float start,
                const std::string& place, FairnessReport& rep) {
    Vec3 ball{};
    float speed = 0;
    s.Ball(ball, speed);
    ++rep.places;
    std::vector<float> ways = WaysAhead(map, ball);
    std::vector<std::vector<std::string>> bad(ways.size());
    for (size_t w = 0; w < ways.size(); ++w) bad[w] = ProbeWay(s, root, ways[w], start, rep);
    for (size_t w = 0; w < ways.size(); ++w) {
        if (bad[w].empty()) continue;
        std::string way =
            ways.size() > 1
                ? fmt::format("way {} of {} ({:.0f} deg)", w + 1, ways.size(), Tidy(ways[w]))
                : fmt::format("the way ahead ({:.0f} deg)", Tidy(ways[w]));
        std::string line =
            fmt::format("Level {}: {} ({:.1f}, {:.1f}), a straight pull along {}: ", rep.level,
                        place, Tidy(ball.x), Tidy(ball.z), way);
        for (size_t i = 0; i < bad[w].size(); ++i) line += (i ? "; " : "") + bad[w][i];
        // Each way of a fork is held to it; say so when another way there is fair.
        for (size_t o = 0; o < ways.size(); ++o)
            if (o != w && bad[o].empty())
                line += fmt::format(" (way {} of {} is fair)", o + 1, ways.size());
        rep.refusals.push_back(line);
    }
}

}  // namespace

FairnessReport CheckFairness(int level, const std::vector<std::string>& script,
                             const BotOptions& options) {
    Debug::SetEcho(false);
    FairnessReport rep;
    rep.level = level;
    Session s(level, options.assetsDir);
    for (const char* line : {"wait 1", "tap StartButton", "wait 0.5"}) s.d().Execute(line);
    GameObject* root = s.LevelRoot();
    if (!root) {
        rep.notes.push_back("the level did not load");
        return rep;
    }
    TrackMap map = TrackMap::FromLevel(*root);
    if (map.empty()) {
        rep.notes.push_back("no ground or no finish to find the way ahead by");
        return rep;
    }
    const float start = s.Time();
    int shot = 0;
    auto probe = [&](const std::string& place) { ProbePlace(s, *root, map, start, place, rep); };
    probe("from the start");
    for (size_t i = 0; i < script.size(); ++i) {
        const std::string& line = script[i];
        if (line.rfind("shoot", 0) == 0 && shot > 0) {
            if (s.Won() || s.Lost()) break;
            probe(fmt::format("from where shot {} rests", shot));
        }
        if (line.rfind("shoot", 0) == 0) ++shot;
        std::string err = s.d().Execute(line);
        if (!err.empty()) {
            rep.notes.push_back(fmt::format("script line {} (\"{}\"): {}", i + 1, line, err));
            return rep;
        }
        if (s.Lost()) {
            rep.notes.push_back(fmt::format(
                "the recorded script loses at shot {}: checked the places before it", shot));
            return rep;
        }
    }
    if (!script.empty() && !s.Won())
        rep.notes.push_back("the recorded script does not win here: checked the places it passed");
    return rep;
}

namespace {

// A report as lines of text, through a file (it may outgrow a pipe's buffer).
void Write(const FairnessReport& r, const fs::path& file) {
    std::ofstream out(file);
    out << r.level << ' ' << r.places << ' ' << r.probes << '\n';
    for (auto& l : r.refusals) out << "R " << l << '\n';
    for (auto& l : r.notes) out << "N " << l << '\n';
}

bool Read(const fs::path& file, FairnessReport& r) {
    std::ifstream in(file);
    if (!(in >> r.level >> r.places >> r.probes)) return false;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.rfind("R ", 0) == 0) r.refusals.push_back(line.substr(2));
        if (line.rfind("N ", 0) == 0) r.notes.push_back(line.substr(2));
    }
    return true;
}

}  // namespace

std::vector<FairnessReport> CheckFairnessLevels(
    const std::vector<int>& levels, const std::map<int, std::vector<std::string>>& scripts,
    int jobs, const BotOptions& options) {
    fs::path dir = fs::temp_directory_path() /
                   fmt::format("wm-fair-{}-{}", ::getpid(), std::random_device{}());
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<FairnessReport> out;
    std::map<pid_t, int> running;
    size_t next = 0;
    auto fileOf = [&](int level) { return dir / fmt::format("{}.txt", level); };
    while (next < levels.size() || !running.empty()) {
        while (next < levels.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            int level = levels[next++];
            std::fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                auto it = scripts.find(level);
                static const std::vector<std::string> none;
                FairnessReport r =
                    CheckFairness(level, it == scripts.end() ? none : it->second, options);
                Write(r, fileOf(level));
                _exit(0);
            }
            if (pid < 0) {
                FairnessReport r;
                r.level = level;
                r.notes.push_back("could not start a process for it");
                out.push_back(std::move(r));
                continue;
            }
            running[pid] = level;
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        auto it = running.find(done);
        if (it == running.end()) continue;
        FairnessReport r;
        if (!Read(fileOf(it->second), r)) {
            r = FairnessReport{};
            r.level = it->second;
            r.notes.push_back("the check died before it finished");
        }
        running.erase(it);
        out.push_back(std::move(r));
    }
    fs::remove_all(dir, ec);
    std::sort(out.begin(), out.end(),
              [](const FairnessReport& a, const FairnessReport& b) { return a.level < b.level; });
    return out;
}

// ---------------------------------------------------------------- recorded scripts

std::map<int, std::vector<std::string>> ReadLevelScripts(const fs::path& file, std::string* error) {
    std::map<int, std::vector<std::string>> out;
    auto fail = [&](const std::string& why) {
        if (error) *error = fmt::format("{}: {}", file.string(), why);
        out.clear();
        return out;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read it");
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) return fail("not a JSON object of level numbers");
    for (auto& [key, lines] : doc.items()) {
        int level = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), level);
        if (ec != std::errc() || end != key.data() + key.size() || level < 1)
            return fail(fmt::format("\"{}\" is not a level number", key));
        if (!lines.is_array()) return fail(fmt::format("level {}: not a list of lines", level));
        for (auto& line : lines) {
            if (!line.is_string()) return fail(fmt::format("level {}: a line is not text", level));
            out[level].push_back(line.get<std::string>());
        }
    }
    if (out.empty()) return fail("no scripts");
    return out;
}

}  // namespace wm::bot
