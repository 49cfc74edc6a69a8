#include "game/levels/LevelRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/ObstacleMove.h"
#include "game/gameplay/Rotation.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace fs = std::filesystem;

namespace {
// N of "Level N.json" (1 to 999999, no leading zero), or 0 for any other name.
int LevelNumber(const std::string& name) {
    const std::string head = "Level ", tail = ".json";
    if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(digits);
}
}  // namespace

std::vector<fs::path> LevelFilesIn(const fs::path& dir, std::vector<LevelError>& errors) {
    std::map<int, fs::path> byNumber;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        int number = LevelNumber(e.path().filename().string());
        if (number < 1) {
            errors.push_back({e.path().string(), "",
                              "not a level name (\"Level N.json\"); the game counts every .json "
                              "file of the folder as a level"});
            continue;
        }
        byNumber[number] = e.path();
    }
    if (ec) errors.push_back({dir.string(), "", "cannot list the folder: " + ec.message()});
    std::vector<fs::path> out;
    int expect = 1;
    for (auto& [n, path] : byNumber) {
        if (n != expect)
            errors.push_back(
                {(dir / fmt::format("Level {}.json", expect)).string(), "",
                 fmt::format("missing: the levels must be numbered 1 to {} without gaps",
                             byNumber.rbegin()->first)});
        expect = n + 1;
        out.push_back(path);
    }
    if (byNumber.empty()) errors.push_back({dir.string(), "", "no level files"});
    return out;
}

namespace {

std::string PathOf(const Transform& t, const Transform& root) {
    std::string p;
    for (const Transform* at = &t; at && at != &root; at = at->parent())
        if (p.empty())
            p = at->gameObject().name();
        else
            p = std::string(at->gameObject().name()).append("/").append(p);
    return p;
}

// True when `world` lies inside the box collider (its own rotation and scale included).
bool InsideBox(const BoxCollider& box, Vec3 world) {
    Vec3 local = box.transform().InverseTransformPoint(world) - box.center;
    Vec3 h = box.size * 0.5f;
    return std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z;
}

struct Box3 {
    Vec3 lo, hi;
};

// The world-space bounds of a box collider (its rotation and scale included).
Box3 WorldBounds(const BoxCollider& box) {
    Vec3 h = box.size * 0.5f;
    Box3 b{Vec3{1e30f, 1e30f, 1e30f}, Vec3{-1e30f, -1e30f, -1e30f}};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        Vec3 w = box.transform().TransformPoint(box.center + corner);
        b.lo = {std::min(b.lo.x, w.x), std::min(b.lo.y, w.y), std::min(b.lo.z, w.z)};
        b.hi = {std::max(b.hi.x, w.x), std::max(b.hi.y, w.y), std::max(b.hi.z, w.z)};
    }
    return b;
}

// The stretch of x the track's surface (solid, top at y = 0) covers at depth z around x, or
// nothing when no track lies there. Touching or overlapping slabs count as one surface.
std::optional<std::pair<float, float>> TrackAcross(GameObject& root, float z, float x) {
    std::vector<std::pair<float, float>> spans;
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true)) {
        if (b->isTrigger || b->CompareTag(tags::Water)) continue;
        Box3 w = WorldBounds(*b);
        if (std::fabs(w.hi.y) > 0.15f || z < w.lo.z || z > w.hi.z) continue;
        spans.push_back({w.lo.x, w.hi.x});
    }
    std::sort(spans.begin(), spans.end());
    std::optional<std::pair<float, float>> run;
    for (auto [lo, hi] : spans) {
        if (run && lo <= run->second + 0.01f) {
            run->second = std::max(run->second, hi);
            continue;
        }
        if (run && x >= run->first && x <= run->second) break;
        run = std::pair{lo, hi};
    }
    if (run && x >= run->first && x <= run->second) return run;
    return std::nullopt;
}

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float ToSegment(Vec3 q, Vec3 a, Vec3 b) {
    float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    float t = len2 > 1e-8f ? std::clamp(((q.x - a.x) * dx + (q.z - a.z) * dz) / len2, 0.f, 1.f) : 0;
    return std::hypot(q.x - (a.x + t * dx), q.z - (a.z + t * dz));
}

// A lethal obstacle and the ground it sweeps, seen from above: its collider's reach round its
// centre, carried along its mover's way and round the hub it spins about.
struct Lethal {
    const Collider* collider;
    Vec3 centre;
    float reach;                             // metres round the centre its collider covers
    std::vector<std::pair<Vec3, Vec3>> way;  // the centre's travel (ObstacleMove), if any
    const Transform* hub = nullptr;          // a spinning ancestor (Rotation about y), if any
    bool spins = false;                      // turns about y (in place or round a hub)
    bool moves() const { return !way.empty() || spins; }
    // Metres from `q` to the nearest place the obstacle can reach.
    float DistanceTo(Vec3 q) const {
        float d = Horizontal(q, centre);
        for (auto& [a, b] : way) d = std::min(d, ToSegment(q, a, b));
        if (hub) {
            float orbit = Horizontal(centre, hub->position());
            d = std::min(d, std::max(0.f, Horizontal(q, hub->position()) - orbit));
        }
        return std::max(0.f, d - reach);
    }
};

std::vector<Lethal> LethalObstacles(GameObject& root) {
    std::vector<Lethal> out;
    for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
        if (!c->gameObject().GetComponent<Obstacle>()) continue;
        Lethal l{c, c->transform().TransformPoint(c->center), 0.5f, {}, nullptr};
        if (auto* box = dynamic_cast<const BoxCollider*>(c)) {
            Box3 b = WorldBounds(*box);
            l.centre = (b.lo + b.hi) * 0.5f;
            // Half the diagonal: what a box turning about y covers round its centre.
            l.reach = 0.5f * std::hypot(b.hi.x - b.lo.x, b.hi.z - b.lo.z);
        } else if (auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
            l.reach = sphere->radius * c->transform().lossyScale().x;
        }
        for (const Transform* t = &c->transform(); t && t != &root.transform(); t = t->parent()) {
            if (auto* m = t->gameObject().GetComponent<ObstacleMove>(); m && m->_Move) {
                Vec3 start = t->position(), offset = l.centre - start;
                Vec3 p1 = m->_Point1 ? m->_Point1->position() : start;
                Vec3 p2 = m->_Point2 ? m->_Point2->position() : start;
                l.way = {{start + offset, p1 + offset}, {p1 + offset, p2 + offset}};
            }
            auto* r = t->gameObject().GetComponent<Rotation>();
            // Only the first axis set spins; a roller rolling about x stays where it is.
            if (r && !r->_X && r->_Y && r->_Speed != 0) {
                l.spins = true;
                if (t != &c->transform() && !l.hub) l.hub = t;
            }
        }
        out.push_back(std::move(l));
    }
    return out;
}

bool SolidGroundUnder(GameObject& root, Vec3 p) {
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true))
        if (!b->isTrigger && !b->CompareTag(tags::Water) && !b->attachedRigidbody() &&
            InsideBox(*b, {p.x, -0.05f, p.z}))
            return true;
    return false;
}

// For messages: no "-0.0".
float Tidy(float v) { return std::fabs(v) < 0.05f ? 0.f : v; }

// A fixed solid (a rail, a wall) fills the point `p`.
bool SolidAt(GameObject& root, Vec3 p) {
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true))
        if (!b->isTrigger && !b->CompareTag(tags::Water) && !b->attachedRigidbody() &&
            InsideBox(*b, p))
            return true;
    return false;
}

// One level's rules, each a check of its own; a problem is an error at the object it concerns.
struct Rules {
    GameObject& root;
    const std::string& file;
    std::vector<LevelError>& errors;

    void Add(const Transform* at, std::string msg) {
        errors.push_back({file,
                          at ? fmt::format("[{}]", PathOf(*at, root.transform())) : std::string(),
                          std::move(msg)});
    }

    void Manager() {
        auto managers = root.GetComponentsInChildren<LevelManager>(true);
        if (managers.size() != 1) {
            Add(nullptr,
                fmt::format("a level needs exactly one LevelManager, found {}", managers.size()));
        } else if (!managers[0]->LastPlace) {
            Add(&managers[0]->transform(), "LevelManager has no LastPlace (the parade ground)");
        } else if (managers[0]->LastPlace->transform().childCount() < 5) {
            Add(&managers[0]->LastPlace->transform(),
                fmt::format("the parade ground has {} slots; the parade needs five",
                            managers[0]->LastPlace->transform().childCount()));
        }
    }

    void Finish() {
        int finishes = 0;
        for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
            if (!c->CompareTag(tags::Finish)) continue;
            ++finishes;
            if (!c->isTrigger) Add(&c->transform(), "the finish collider must be a trigger");
            if (c->transform().parent() == &root.transform())
                Add(&c->transform(),
                    "the finish trigger must sit on its pad (the ball jumps to the "
                    "trigger's parent)");
            // A finish the ball can roll past beside it is a finish a player misses.
            auto* box = dynamic_cast<BoxCollider*>(c);
            if (!box) {
                Add(&c->transform(), "the finish trigger must be a box");
                continue;
            }
            FinishSpansTrack(*box);
        }
        if (finishes != 1)
            Add(nullptr, fmt::format("a level needs one \"Finish\" trigger, found {}", finishes));
    }

    void FinishSpansTrack(BoxCollider& box) {
        Box3 f = WorldBounds(box);
        for (float z : {f.lo.z, 0.5f * (f.lo.z + f.hi.z), f.hi.z}) {
            auto track = TrackAcross(root, z, 0.5f * (f.lo.x + f.hi.x));
            if (track && (f.lo.x > track->first + 0.01f || f.hi.x < track->second - 0.01f)) {
                Add(&box.transform(),
                    fmt::format("the finish trigger spans x {:.2f}..{:.2f} at z {:.2f}, the "
                                "track there {:.2f}..{:.2f}: it must span the whole track",
                                f.lo.x, f.hi.x, z, track->first, track->second));
                return;
            }
        }
    }

    // The start is a safe place to take a first aim: ground all round it, nothing lethal near.
    // Returns whether there is ground under it at all.
    bool Start(Vec3 start) {
        bool ground = false;
        for (auto* b : root.GetComponentsInChildren<BoxCollider>(true))
            if (!b->isTrigger && !b->CompareTag(tags::Water) && InsideBox(*b, {0, -0.05f, 0}))
                ground = true;
        if (!ground) {
            Add(nullptr, "no solid ground under the ball's start (0, 0.5, 0)");
            return false;
        }
        for (int i = 0; i < 8; ++i) {
            float a = static_cast<float>(i) * 45.f * kDeg2Rad;
            Vec3 p = start + Vec3{std::sin(a), 0, std::cos(a)} * kStartClearance;
            if (!SolidGroundUnder(root, p)) {
                Add(nullptr, fmt::format("the start (0, 0.5, 0) is next to an edge: no ground at "
                                         "({:.1f}, {:.1f}); keep {} m of track round it",
                                         p.x, p.z, kStartClearance));
                break;
            }
        }
        return true;
    }

    // A shot the wrong way (a drag up, towards the goal) is a wasted shot, never a loss: a
    // rail or track behind the start stops it before any edge.
    void Backstop(Vec3 start) {
        for (float deg : {180.f, 150.f, 210.f, 120.f, 240.f}) {
            Vec3 dir{std::sin(deg * kDeg2Rad), 0, std::cos(deg * kDeg2Rad)};
            for (float d = 0.1f; d <= kFullShotRoll; d += 0.1f) {
                Vec3 p = start + dir * d;
                if (SolidAt(root, p)) break;
                if (!SolidGroundUnder(root, p)) {
                    Add(nullptr,
                        fmt::format("a full shot backwards from the start ({:.0f} deg) rolls "
                                    "off the track at ({:.1f}, {:.1f}): put a rail or "
                                    "track behind the start",
                                    deg, Tidy(p.x), Tidy(p.z)));
                    return;
                }
            }
        }
    }

    void LethalNearStart(Vec3 start) {
        auto lethal = LethalObstacles(root);
        for (auto& l : lethal)
            if (float d = l.DistanceTo(start); d < kLethalClearance)
                Add(&l.collider->transform(),
                    fmt::format("a lethal obstacle reaches within {:.1f} m of the start; keep {} m "
                                "clear",
                                d, kLethalClearance));

        // A full shot straight from the start rests where a player aims the next one from: no
        // lethal mover may sweep by there.
        Vec3 rest = start;
        bool rests = true;
        for (float z = 0.5f; z <= kFullShotRoll + 1e-3f && rests; z += 0.5f)
            rests = SolidGroundUnder(root, {0, 0, z});
        rest.z = kFullShotRoll;
        if (rests)
            for (auto& l : lethal)
                if (float d = l.DistanceTo(rest); l.moves() && d < kLethalClearance)
                    Add(&l.collider->transform(),
                        fmt::format("a lethal mover passes within {:.1f} m of where a full shot "
                                    "from the start rests (0, {:.0f}); keep it {} m away",
                                    d, kFullShotRoll, kLethalClearance));
    }

    void Animals() {
        for (auto* a : root.GetComponentsInChildren<AnimalsController>(true)) {
            if (!a->_Animator)
                Add(&a->transform(), "AnimalsController needs its _Animator placeholder");
            if (a->_Walk && (!a->_Point1 || !a->_Point2))
                Add(&a->transform(), "a walking AnimalsController needs _Point1 and _Point2");
        }
    }
};

}  // namespace

void CheckLevelRules(GameObject& root, const std::string& file, std::vector<LevelError>& errors) {
    Rules rules{root, file, errors};
    rules.Manager();
    rules.Finish();
    const Vec3 start{0, 0.5f, 0};
    bool ground = rules.Start(start);
    if (ground) rules.Backstop(start);
    rules.LethalNearStart(start);
    rules.Animals();
}

std::vector<LevelError> CheckLevel(const fs::path& file) {
    return CheckLevelFile(file, [&](GameObject& root, std::vector<LevelError>& errors) {
        CheckLevelRules(root, file.string(), errors);
    });
}

}  // namespace wm
