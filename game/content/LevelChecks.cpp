/*
 * Finds the numbered level files of a folder and tests a built level against what the game relies
 * on. CheckLevel hands CheckLevelRules to the loader's own check as a callback, so the rules see
 * real objects with colliders and transforms, not JSON. Problems are appended to the caller's
 * error list and checking goes on, so one run can show several. The geometric rules work in world
 * space through WorldBounds and TrackAcross, which take the track's surface to lie at y = 0.
 */
#include "game/content/LevelChecks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "engine/physics/PhysicsComponents.h"
#include "game/gameplay/AnimalsController.h"
#include "game/gameplay/LevelManager.h"
#include "game/gameplay/Skins.h"

namespace wm {

namespace fs = std::filesystem;

namespace {
// N of "Level N.json" (1 to 999999, no leading zero), or 0 for any other name.
int LevelNumber(const std::string& name) {
    const std::string head = "Level ", tail = ".json";
    // The size test demands at least one character between head and tail, which makes digits[0]
    // below a real character.
    if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // Six digits at most keep std::stoi from overflowing. Refusing a leading zero means "Level
    // 01.json" cannot claim the same number as "Level 1.json".
    if (digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(digits);
}
}  // namespace

std::vector<fs::path> LevelFilesIn(const fs::path& dir, std::vector<LevelError>& errors) {
    // Keyed by number, so the order is 1, 2, 10 and not the text order 1, 10, 2.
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
        // A gap is reported once, by its first number: with files 1, 2 and 5 the error names
        // "Level 3.json", and the count goes on from 6.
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
    // Climbs from the object to the root and puts each name in front, leaving the root's own name
    // out: "Pad/Finish".
    for (const Transform* at = &t; at && at != &root; at = at->parent())
        p = p.empty() ? at->gameObject().name() : at->gameObject().name() + "/" + p;
    return p;
}

// True when `world` lies inside the box collider (its own rotation and scale included).
bool InsideBox(const BoxCollider& box, Vec3 world) {
    // Taking the point into the box's own space turns a rotated box into a plain comparison with
    // its half extents; the faces count as inside.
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
        // The three bits of i pick the signs: i = 5 (binary 101) is the corner +x, -y, +z. All
        // eight are needed, since under rotation any of them can be the outermost.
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
        if (b->isTrigger || b->CompareTag("Water")) continue;
        Box3 w = WorldBounds(*b);
        // A slab counts as track when its top is within 0.15 of y = 0 and z lies within its depth,
        // edges included.
        if (std::fabs(w.hi.y) > 0.15f || z < w.lo.z || z > w.hi.z) continue;
        spans.push_back({w.lo.x, w.hi.x});
    }
    // Merging in one pass needs the spans ordered by their left edge.
    std::sort(spans.begin(), spans.end());
    std::optional<std::pair<float, float>> run;
    for (auto [lo, hi] : spans) {
        // Spans -3..0, 0..3 and 5..6 with x = 1 give the run -3..3, and the gap before 5 ends the
        // search. With x = 4 the run moves on to 5..6 and the result is nothing.
        if (run && lo <= run->second + 0.01f) {
            // The max matters when a narrow slab lies within a wider one: the run must not shrink.
            run->second = std::max(run->second, hi);
            continue;
        }
        if (run && x >= run->first && x <= run->second) break;
        run = std::pair{lo, hi};
    }
    if (run && x >= run->first && x <= run->second) return run;
    return std::nullopt;
}

}  // namespace

void CheckLevelRules(GameObject& root, const std::string& file, std::vector<LevelError>& errors) {
    auto add = [&](const Transform* at, std::string msg) {
        errors.push_back({file,
                          at ? fmt::format("[{}]", PathOf(*at, root.transform())) : std::string(),
                          std::move(msg)});
    };

    auto managers = root.GetComponentsInChildren<LevelManager>(true);
    // The order of this chain protects the pointers: LastPlace is read only with exactly one
    // manager, and its children only when it is set.
    if (managers.size() != 1) {
        add(nullptr,
            fmt::format("a level needs exactly one LevelManager, found {}", managers.size()));
    } else if (!managers[0]->LastPlace) {
        add(&managers[0]->transform(), "LevelManager has no LastPlace (the parade ground)");
    } else if (managers[0]->LastPlace->transform().childCount() < 5) {
        add(&managers[0]->LastPlace->transform(),
            fmt::format("the parade ground has {} slots; the parade needs five",
                        managers[0]->LastPlace->transform().childCount()));
    }

    int finishes = 0;
    for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
        if (!c->CompareTag("Finish")) continue;
        // Counted before its other rules are tested, so a badly built finish is not also reported
        // as missing.
        ++finishes;
        if (!c->isTrigger) add(&c->transform(), "the finish collider must be a trigger");
        if (c->transform().parent() == &root.transform())
            add(&c->transform(),
                "the finish trigger must sit on its pad (the ball jumps to the "
                "trigger's parent)");
        // A finish the ball can roll past beside it is a finish a player misses.
        auto* box = dynamic_cast<BoxCollider*>(c);
        if (!box) {
            add(&c->transform(), "the finish trigger must be a box");
            continue;
        }
        Box3 f = WorldBounds(*box);
        // Sampled at the near edge, the middle and the far edge, as the track may change width
        // under the trigger. A depth without track is passed over.
        for (float z : {f.lo.z, 0.5f * (f.lo.z + f.hi.z), f.hi.z}) {
            auto track = TrackAcross(root, z, 0.5f * (f.lo.x + f.hi.x));
            if (track && (f.lo.x > track->first + 0.01f || f.hi.x < track->second - 0.01f)) {
                add(&c->transform(),
                    fmt::format("the finish trigger spans x {:.2f}..{:.2f} at z {:.2f}, the "
                                "track there {:.2f}..{:.2f}: it must span the whole track",
                                f.lo.x, f.hi.x, z, track->first, track->second));
                break;
            }
        }
    }
    if (finishes != 1)
        add(nullptr, fmt::format("a level needs one \"Finish\" trigger, found {}", finishes));

    bool ground = false;
    // The probe sits 0.05 under the surface, so a slab whose top is exactly at y = 0 holds it
    // clearly inside and not on its face.
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true))
        if (!b->isTrigger && !b->CompareTag("Water") && InsideBox(*b, {0, -0.05f, 0}))
            ground = true;
    if (!ground) add(nullptr, "no solid ground under the ball's start (0, 0.5, 0)");

    for (auto* a : root.GetComponentsInChildren<AnimalsController>(true)) {
        if (!a->_Animator)
            add(&a->transform(), "AnimalsController needs its _Animator placeholder");
        if (a->_Walk && (!a->_Point1 || !a->_Point2))
            add(&a->transform(), "a walking AnimalsController needs _Point1 and _Point2");
    }
}

std::vector<LevelError> CheckLevel(const fs::path& file) {
    // The rules write to the list the loader passes in, so both kinds of error come back together.
    return CheckLevelFile(file, [&](GameObject& root, std::vector<LevelError>& errors) {
        CheckLevelRules(root, file.string(), errors);
    });
}

}  // namespace wm
