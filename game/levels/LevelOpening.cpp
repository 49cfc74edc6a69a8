// The opening animal: the first one ahead of the ball would stand on the same spot at every
// attempt, and the designs put it much the same way on every level (a few metres ahead, a
// metre aside). The loader finds the places on its own piece of track where it may stand as
// well, clear of everything else, and each placement of the level picks one of them (or a
// walk across the way between the first two) with the engine's seeded draws.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "game/core/Tags.h"
#include "game/levels/LevelDef.h"

namespace wm::leveldef {

namespace {

// Room round an opening animal: from the way's sides (its edge band and the animal's half
// width), from the piece's ends, and from anything else on the level.
constexpr float kSideMargin = 1.f;
constexpr float kEndMargin = 1.f;
constexpr float kClearance = 2.f;
// It stands well in front of the ball (a shot of any strength would hit one closer), within
// the first stretch of the way, and a place further on is this much further.
constexpr float kMinAhead = 3.f;
constexpr float kMaxAhead = 20.f;
constexpr float kStepAhead = 3.f;
// A spot this close to the way's middle has no mirror of its own.
constexpr float kMinMirror = 0.5f;

struct Ground {
    Mat4 toLocal;
    Vec3 centre, half;  // local box
    Vec3 forward;       // local axis (+z or -z) that points down the level (world +z)
};

// Something the animal keeps clear of: a segment (a point when a == b) and its reach.
struct Thing {
    Vec3 a, b;
    float radius = 0.f;
};

bool IsBehaviour(const BehaviourDef& b, std::string_view name) {
    return b.desc && b.desc->name == name;
}

const SettingDef* SettingOf(const BehaviourDef& b, std::string_view name) {
    for (auto& s : b.settings)
        if (s.desc && s.desc->name == name) return &s;
    return nullptr;
}

float HorizontalDistance(Vec3 p, Vec3 a, Vec3 b) {
    Vec2 ab{b.x - a.x, b.z - a.z}, ap{p.x - a.x, p.z - a.z};
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 1e-8f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(ap.x - ab.x * t, ap.y - ab.y * t);
}

// Half the horizontal diagonal of what an object occupies: its collider, else its mesh.
float ReachOf(const ObjectDef& d, const Mat4& world) {
    Vec3 size;
    if (d.collider) {
        const ColliderSpec& c = *d.collider;
        switch (c.kind) {
            case ColliderSpec::Kind::Box:
                size = c.size;
                break;
            case ColliderSpec::Kind::Convex: {
                Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
                for (Vec3 p : c.points) {
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
                size = c.points.empty() ? Vec3{} : hi - lo;
                break;
            }
            default:
                size = {c.radius * 2, c.height, c.radius * 2};
        }
    } else if (d.mesh) {
        size = d.mesh->boundsMax - d.mesh->boundsMin;
    }
    Vec3 x = world.MultiplyVector({size.x, 0, 0}), z = world.MultiplyVector({0, 0, size.z});
    float w = std::hypot(x.x, x.z) + std::hypot(z.x, z.z);  // the footprint's widest
    return w * 0.5f;
}

struct Finder {
    std::vector<Ground> ground;
    std::vector<Thing> things;
    struct Spot {
        const ObjectDef* def;
        Vec3 world;
        Mat4 parent;
    };
    std::vector<Spot> standing;
    std::vector<Vec3> spots;  // every animal spot, walking or not

    static Vec3 WorldOf(const ObjectDef* d, const std::unordered_map<const ObjectDef*, Mat4>& w) {
        auto it = w.find(d);
        return it == w.end() ? Vec3{} : it->second.MultiplyPoint({});
    }

    static void Place(const ObjectDef& d, const Mat4& parent,
                      std::unordered_map<const ObjectDef*, Mat4>& worlds) {
        Mat4 world = parent * Mat4::TRS(d.position, d.rotation, d.scale);
        worlds[&d] = world;
        for (auto& c : d.children) Place(c, world, worlds);
    }

    // Once every world matrix is known (references point anywhere in the tree). `moves` are
    // the offsets a mover above takes its children to.
    void Collect(const ObjectDef& d, std::vector<Vec3> moves,
                 const std::unordered_map<const ObjectDef*, Mat4>& worlds) {
        const Mat4& world = worlds.at(&d);
        Vec3 at = world.MultiplyPoint(d.collider ? d.collider->center : Vec3{});
        bool spot = false;
        for (auto& b : d.behaviours) {
            if (IsBehaviour(b, "ObstacleMove")) {
                const SettingDef* p1 = SettingOf(b, "_Point1");
                const SettingDef* p2 = SettingOf(b, "_Point2");
                Vec3 self = world.MultiplyPoint({});
                if (p1 && p1->target) moves.push_back(WorldOf(p1->target, worlds) - self);
                if (p2 && p2->target) moves.push_back(WorldOf(p2->target, worlds) - self);
            }
            if (IsBehaviour(b, "AnimalsController")) {
                spot = true;
                const SettingDef* w = SettingOf(b, "_Walk");
                bool walks =
                    w && std::holds_alternative<bool>(w->value) && std::get<bool>(w->value);
                Vec3 self = world.MultiplyPoint({});
                spots.push_back(self);
                if (walks) {
                    things.push_back({self, self, 0.6f});
                    for (const char* name : {"_Point1", "_Point2"})
                        if (const SettingDef* p = SettingOf(b, name); p && p->target)
                            things.push_back({self, WorldOf(p->target, worlds), 0.6f});
                } else {
                    const Mat4& parent = d.parent ? worlds.at(d.parent) : Mat4::Identity();
                    standing.push_back({&d, self, parent});
                    things.push_back({self, self, 0.6f});
                }
            }
        }
        if (spot) return;  // the animal's own model and points are covered by its spot
        if (!IsGround(d, world) && d.tag != tags::Water.name &&
            (d.collider || (d.mesh && !d.behaviours.empty()))) {
            float r = ReachOf(d, world);
            things.push_back({at, at, r});
            for (Vec3 m : moves) things.push_back({at, at + m, r});
        }
        for (auto& c : d.children) Collect(c, moves, worlds);
    }

    bool IsGround(const ObjectDef& d, const Mat4& world) {
        if (!d.collider || d.collider->kind != ColliderSpec::Kind::Box || d.collider->trigger ||
            d.tag != tags::Untagged.name || (d.body && !d.body->kinematic))
            return false;
        Vec3 up = world.MultiplyVector({0, 1, 0});
        float len = up.magnitude();
        if (!(len > 1e-6f) || up.y / len < 0.999f) return false;  // a ramp or a tilted piece
        Vec3 half = d.collider->size * 0.5f;
        Vec3 top = world.MultiplyPoint(d.collider->center + Vec3{0, half.y, 0});
        if (std::fabs(top.y) > 0.05f) return false;  // not at the way's height
        Vec3 fwd = world.MultiplyVector({0, 0, 1});
        ground.push_back(
            {world.inverse(), d.collider->center, half, {0, 0, fwd.z >= 0 ? 1.f : -1.f}});
        return true;
    }

    const Ground* PieceUnder(Vec3 p) const {
        for (const Ground& g : ground) {
            Vec3 l = g.toLocal.MultiplyPoint(p) - g.centre;
            if (std::fabs(l.x) <= g.half.x && std::fabs(l.z) <= g.half.z) return &g;
        }
        return nullptr;
    }

    // Nothing but the spot itself (at `self`) within reach of an animal standing at p.
    bool Clear(Vec3 p, Vec3 self) const {
        if (p.z < kMinAhead) return false;
        for (const Thing& t : things) {
            if ((t.a - self).sqrMagnitude() < 1e-6f && (t.b - self).sqrMagnitude() < 1e-6f)
                continue;
            if (HorizontalDistance(p, t.a, t.b) < kClearance + t.radius) return false;
        }
        return true;
    }
};

}  // namespace

Opening FindOpening(const ObjectDef& root) {
    Opening out;
    Finder f;
    std::unordered_map<const ObjectDef*, Mat4> worlds;
    Finder::Place(root, Mat4::Identity(), worlds);
    f.Collect(root, {}, worlds);

    // The nearest animal ahead of the ball; a walker already comes and goes.
    const Finder::Spot* first = nullptr;
    float nearest = 1e9f;
    for (Vec3 w : f.spots)
        if (w.z > 0.f) nearest = std::min(nearest, w.z);
    for (auto& s : f.standing)
        if (s.world.z > 0.f && s.world.z <= nearest + 1e-4f) first = &s;
    if (!first || first->world.z > kMaxAhead) return out;
    const Ground* piece = f.PieceUnder(first->world);
    if (!piece) return out;

    // Candidate places in the piece's own frame: mirrored across its middle, further on, both.
    Vec3 l = piece->toLocal.MultiplyPoint(first->world) - piece->centre;
    Mat4 toWorld = piece->toLocal.inverse();
    Mat4 toParent = first->parent.inverse();
    auto fits = [&](Vec3 local) {
        return std::fabs(local.x) <= piece->half.x - kSideMargin &&
               std::fabs(local.z) <= piece->half.z - kEndMargin;
    };
    out.spot = first->def;
    out.places.push_back(first->def->position);
    std::vector<Vec3> tries;
    bool mirror = std::fabs(l.x) >= kMinMirror;
    if (mirror) tries.push_back({-l.x, l.y, l.z});
    Vec3 on = piece->forward * kStepAhead;
    tries.push_back(l + on);
    if (mirror) tries.push_back(Vec3{-l.x, l.y, l.z} + on);
    for (size_t i = 0; i < tries.size(); ++i) {
        Vec3 w = toWorld.MultiplyPoint(tries[i] + piece->centre);
        w.y = first->world.y;
        bool ok = fits(tries[i]) && f.Clear(w, first->world);
        if (ok) out.places.push_back(toParent.MultiplyPoint(w));
        if (i == 0) out.walkAcross = mirror && ok;  // between the spot and its mirror
    }
    if (out.places.size() == 1 && !out.walkAcross) out = {};
    return out;
}

}  // namespace wm::leveldef
