#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/graphics/SceneComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/PrefStore.h"
#include "game/gameplay/BoostPad.h"
#include "game/gameplay/Ferry.h"
#include "game/gameplay/LevelManager.h"
#include "game/ui/Theme.h"
#include "tools/bot_game.h"
#include "tools/level_bot.h"

namespace wm::bot {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- shots

Aim AimFor(float headingDeg, float pull) {
    float r = headingDeg * kDeg2Rad;
    return {-pull * std::sin(r), pull * std::cos(r)};
}
float HeadingOf(Aim a) { return std::atan2(-a.dx, a.dy) / kDeg2Rad; }
float PullOf(Aim a) { return std::hypot(a.dx, a.dy); }
float AngleDiff(float a, float b) { return std::fmod(a - b + 540.f, 360.f) - 180.f; }

Aim InRing(Aim a) {
    float len = PullOf(a);
    return len > 1.f ? Aim{a.dx / len, a.dy / len} : a;
}

std::vector<Aim> PersonShots(float wayDeg) {
    std::vector<Aim> out;
    for (float pull : kPersonPulls)
        for (float off : kPersonHeadings) out.push_back(AimFor(wayDeg + off, pull));
    return out;
}

std::array<Aim, 9> ErrorGrid(Aim a) {
    constexpr float e = kFingerError;
    constexpr std::array<std::array<float, 2>, 9> offsets{
        {{0, 0}, {e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {e, -e}, {-e, e}, {-e, -e}}};
    std::array<Aim, 9> out;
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
        h = straightDeg + std::clamp(AngleDiff(h, straightDeg), -kMaxOffAxis, kMaxOffAxis);
        p = std::clamp(p, kMinPull, kMaxPull);
        Aim a = AimFor(h, p);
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
    return p >= kMinPull - 1e-3f && p <= kMaxPull + 1e-3f &&
           std::fabs(AngleDiff(HeadingOf(a), straightDeg)) <= kMaxOffAxis + 1e-2f;
}

Aim WithError(Aim a, std::mt19937& rng) {
    std::uniform_real_distribution<float> e(-kFingerError, kFingerError);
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

// ---------------------------------------------------------------- track map

namespace {
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
}  // namespace

namespace {
// How far a boost pad's throw reaches: its speed for this long (a 14 m/s pad, some 6 m).
constexpr float kBoostThrowSeconds = 0.45f;
}  // namespace

TrackMap TrackMap::FromLevel(GameObject& root) {
    TrackMap m;
    Vec3 finish{};
    bool haveFinish = false;
    for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
        if (c->CompareTag("Finish")) {
            finish = c->transform().TransformPoint(c->center);
            haveFinish = true;
        }
    }
    // Ground boxes where they stand, and a ferry's deck at every place along its lane: a
    // person takes the ferry for the way across (it carries the ball over).
    struct Placed {
        const BoxCollider* box;
        Vec3 shift;
    };
    std::vector<Placed> boxes;
    float loX = 1e9f, loZ = 1e9f, hiX = -1e9f, hiZ = -1e9f;
    for (auto* b : root.GetComponentsInChildren<BoxCollider>(true)) {
        if (b->isTrigger || b->attachedRigidbody() || !b->CompareTag("Untagged")) continue;
        std::vector<Vec3> shifts{Vec3{}};
        if (const Ferry* f = b->GetComponent<Ferry>()) {
            Vec3 here = f->transform().position(), a = f->Dock(1) - here, d = f->Dock(2) - here;
            int steps = std::clamp(static_cast<int>((d - a).magnitude() / 0.25f), 1, 400);
            shifts.clear();
            for (int i = 0; i <= steps; ++i)
                shifts.push_back(a + (d - a) * (static_cast<float>(i) / static_cast<float>(steps)));
        }
        Vec3 h = b->size * 0.5f;
        float top = -1e9f, bottom = 1e9f;
        float bx0 = 1e9f, bz0 = 1e9f, bx1 = -1e9f, bz1 = -1e9f;
        for (int i = 0; i < 8; ++i) {
            Vec3 corner =
                b->center + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
            Vec3 w = b->transform().TransformPoint(corner);
            bx0 = std::min(bx0, w.x), bz0 = std::min(bz0, w.z);
            bx1 = std::max(bx1, w.x), bz1 = std::max(bz1, w.z);
            top = std::max(top, w.y);
            bottom = std::min(bottom, w.y);
        }
        if (top < -0.3f) continue;  // sunk below the track: not a way to roll on
        // A rail or wall stands on the track (its foot at the surface); ground reaches below.
        if (bottom > -0.25f) continue;
        for (Vec3 s : shifts) {
            loX = std::min(loX, bx0 + s.x), loZ = std::min(loZ, bz0 + s.z);
            hiX = std::max(hiX, bx1 + s.x), hiZ = std::max(hiZ, bz1 + s.z);
            boxes.push_back({b, s});
        }
    }
    // A boost pad carries the ball on along its arrows, over a gap no shot crosses: a person
    // reading them takes the stretch it throws the ball across for a way too.
    struct Throw {
        const BoostPad* pad;
        Vec3 half;
        float reach;
    };
    std::vector<Throw> throws;
    for (auto* pad : root.GetComponentsInChildren<BoostPad>(true)) {
        const auto* b = pad->GetComponent<BoxCollider>();
        if (!b) continue;
        float reach = std::clamp(pad->_Speed, 0.f, BoostPad::kMaxSpeed) * kBoostThrowSeconds;
        throws.push_back({pad, b->size * 0.5f, reach});
        Vec3 h = b->size * 0.5f;
        Vec3 ends[] = {pad->transform().TransformPoint({-h.x, 0, -h.z}),
                       pad->transform().TransformPoint({h.x, 0, h.z + reach}),
                       pad->transform().TransformPoint({-h.x, 0, h.z + reach}),
                       pad->transform().TransformPoint({h.x, 0, -h.z})};
        for (Vec3 e : ends) {
            loX = std::min(loX, e.x), loZ = std::min(loZ, e.z);
            hiX = std::max(hiX, e.x), hiZ = std::max(hiZ, e.z);
        }
    }
    if (boxes.empty() || !haveFinish) return m;
    auto cover = [&](float x, float z) {
        float best = kNone;
        for (const Throw& t : throws) {
            Vec3 at = t.pad->transform().position();
            Vec3 l = t.pad->transform().InverseTransformPoint({x, at.y, z});
            if (std::fabs(l.x) <= t.half.x && l.z >= -t.half.z && l.z <= t.half.z + t.reach)
                best = at.y;
        }
        for (const Placed& p : boxes) {
            const BoxCollider* b = p.box;
            float cy = b->transform().TransformPoint(b->center).y;
            Vec3 l = b->transform().InverseTransformPoint(Vec3{x, cy, z} - p.shift) - b->center;
            Vec3 h = b->size * 0.5f;
            if (std::fabs(l.x) > h.x || std::fabs(l.z) > h.z) continue;
            float top =
                b->transform().TransformPoint(b->center + Vec3{l.x, h.y, l.z}).y + p.shift.y;
            if (std::isnan(best) || top > best) best = top;
        }
        return best;
    };
    m.Fill(loX, loZ, hiX, hiZ, cover, finish);
    return m;
}

TrackMap TrackMap::FromRects(const std::vector<GroundRect>& rects, Vec3 finish) {
    TrackMap m;
    if (rects.empty()) return m;
    float loX = 1e9f, loZ = 1e9f, hiX = -1e9f, hiZ = -1e9f;
    for (auto& r : rects) {
        loX = std::min(loX, r.x0), loZ = std::min(loZ, r.z0);
        hiX = std::max(hiX, r.x1), hiZ = std::max(hiZ, r.z1);
    }
    m.Fill(
        loX, loZ, hiX, hiZ,
        [&](float x, float z) {
            float best = kNone;
            for (auto& r : rects)
                if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1 &&
                    (std::isnan(best) || r.top > best))
                    best = r.top;
            return best;
        },
        finish);
    return m;
}

void TrackMap::Fill(float loX, float loZ, float hiX, float hiZ,
                    const std::function<float(float, float)>& cover, Vec3 finish) {
    x0_ = loX;
    z0_ = loZ;
    // At most a kilometre each way: a level is a few hundred metres at the most.
    float w = std::ceil((hiX - loX) / cell_), h = std::ceil((hiZ - loZ) / cell_);
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(loX) || !std::isfinite(loZ)) {
        Debug::LogError("level_bot: the level's ground has no finite extent; no map of it");
        return;
    }
    nx_ = static_cast<int>(std::clamp(w, 1.f, 2000.f));
    nz_ = static_cast<int>(std::clamp(h, 1.f, 2000.f));
    size_t n = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    ground_.assign(n, 0);
    top_.assign(n, 0.f);
    for (int iz = 0; iz < nz_; ++iz)
        for (int ix = 0; ix < nx_; ++ix) {
            size_t i = static_cast<size_t>(iz) * static_cast<size_t>(nx_) + static_cast<size_t>(ix);
            float top = cover(x0_ + (static_cast<float>(ix) + 0.5f) * cell_,
                              z0_ + (static_cast<float>(iz) + 0.5f) * cell_);
            if (std::isnan(top)) continue;
            ground_[i] = 1;
            top_[i] = top;
        }
    // The finish's cell, or the nearest ground within 2 m of it (a trigger over a pad's edge).
    finishCell_ = -1;
    int at = CellOf(finish);
    float best = 1e9f;
    for (int dz = -4; at >= 0 && dz <= 4; ++dz)
        for (int dx = -4; dx <= 4; ++dx) {
            int jx = at % nx_ + dx, jz = at / nx_ + dz;
            if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
            int j = jz * nx_ + jx;
            float d = std::hypot(static_cast<float>(dx), static_cast<float>(dz));
            if (ground_[static_cast<size_t>(j)] && d < best) {
                best = d;
                finishCell_ = j;
            }
        }
    toFinish_ = finishCell_ >= 0 ? Walk({finishCell_}) : std::vector<float>(n, kFar);
}

int TrackMap::CellOf(Vec3 p) const {
    if (nx_ == 0 || !std::isfinite(p.x) || !std::isfinite(p.z)) return -1;
    float fx = std::floor((p.x - x0_) / cell_), fz = std::floor((p.z - z0_) / cell_);
    if (fx < 0 || fz < 0 || fx >= static_cast<float>(nx_) || fz >= static_cast<float>(nz_))
        return -1;
    return static_cast<int>(fz) * nx_ + static_cast<int>(fx);
}

Vec3 TrackMap::Centre(int cell) const {
    if (cell < 0 || cell >= cellCount()) return {};
    int ix = cell % nx_, iz = cell / nx_;  // the cell's column and row
    return {x0_ + (static_cast<float>(ix) + 0.5f) * cell_, top_[static_cast<size_t>(cell)],
            z0_ + (static_cast<float>(iz) + 0.5f) * cell_};
}

bool TrackMap::Ground(int cell) const {
    return cell >= 0 && cell < cellCount() && ground_[static_cast<size_t>(cell)];
}

int TrackMap::Neighbours(int cell, std::array<int, 8>& out) const {
    int n = 0;
    if (cell < 0 || cell >= cellCount()) return 0;
    int ix = cell % nx_, iz = cell / nx_;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            int jx = ix + dx, jz = iz + dz;
            if ((dx || dz) && jx >= 0 && jz >= 0 && jx < nx_ && jz < nz_) out[n++] = jz * nx_ + jx;
        }
    return n;
}

std::vector<float> TrackMap::Walk(const std::vector<int>& sources, const std::vector<uint8_t>* mask,
                                  std::vector<int>* from, const std::vector<float>* start) const {
    size_t n = ground_.size();
    std::vector<float> dist(n, kFar);
    if (from) from->assign(n, -1);
    auto usable = [&](int j) {
        return ground_[static_cast<size_t>(j)] && (!mask || (*mask)[static_cast<size_t>(j)]);
    };
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (size_t k = 0; k < sources.size(); ++k) {
        int s = sources[k];
        float d0 = start && k < start->size() ? std::max(0.f, (*start)[k]) : 0.f;
        if (s >= 0 && static_cast<size_t>(s) < n && usable(s) &&
            d0 < dist[static_cast<size_t>(s)]) {
            dist[static_cast<size_t>(s)] = d0;
            open.push({d0, s});
        }
    }
    // A gap of up to 2 m counts as a jump, dearer than rolling, so the way goes round where it
    // can.
    const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[static_cast<size_t>(i)]) continue;
        int ix = i % nx_, iz = i / nx_;
        for (auto& dir : dirs) {
            float step = (dir[0] && dir[1] ? 1.4142f : 1.f) * cell_;
            for (int k = 1; k <= 4; ++k) {
                int jx = ix + dir[0] * k, jz = iz + dir[1] * k;
                if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) break;
                int j = jz * nx_ + jx;
                if (!usable(j)) continue;  // over water: jump further
                float cost = d + step * static_cast<float>(k) * (k == 1 ? 1.f : 1.5f);
                if (cost < dist[static_cast<size_t>(j)]) {
                    dist[static_cast<size_t>(j)] = cost;
                    if (from) (*from)[static_cast<size_t>(j)] = i;
                    open.push({cost, j});
                }
                break;
            }
        }
    }
    return dist;
}

float TrackMap::Descend(const std::vector<float>& field, Vec3 p, float metres) const {
    int i = CellOf(p);
    if (i < 0 || field.size() != ground_.size() || field[static_cast<size_t>(i)] >= kFar)
        return kNone;
    int at = i;
    float startD = field[static_cast<size_t>(i)];
    while (startD - field[static_cast<size_t>(at)] < metres && field[static_cast<size_t>(at)] > 0) {
        // The steepest way down: the most metres of way gained per metre moved (a way that
        // leads to a whole row of cells, the edge of the view, goes straight at it).
        int ix = at % nx_, iz = at / nx_, next = at;
        float here = field[static_cast<size_t>(at)], steepest = 0;
        for (int dz = -4; dz <= 4; ++dz)
            for (int dx = -4; dx <= 4; ++dx) {
                int jx = ix + dx, jz = iz + dz;
                if ((!dx && !dz) || jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
                int j = jz * nx_ + jx;
                float slope = (here - field[static_cast<size_t>(j)]) /
                              std::hypot(static_cast<float>(dx), static_cast<float>(dz));
                if (slope > steepest + 1e-4f) {
                    steepest = slope;
                    next = j;
                }
            }
        if (next == at) break;
        at = next;
    }
    Vec3 t = Centre(at);
    if (std::hypot(t.x - p.x, t.z - p.z) < 0.5f) return kNone;
    return std::atan2(t.x - p.x, t.z - p.z) / kDeg2Rad;
}

bool TrackMap::RoomAround(Vec3 p, float radius) const {
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.f * kDeg2Rad;
        if (!OnGround(p + Vec3{std::sin(a), 0, std::cos(a)} * radius)) return false;
    }
    return true;
}

bool TrackMap::OnGround(Vec3 p) const { return Ground(CellOf(p)); }

float TrackMap::DistanceToFinish(Vec3 p) const {
    int i = CellOf(p);
    if (i < 0 || toFinish_.empty()) return 1e4f;
    float d = toFinish_[static_cast<size_t>(i)];
    if (d < kFar) return d;
    // Just off the ground (rolling over an edge): the nearest ground cell around it.
    float best = 1e4f;
    int ix = i % nx_, iz = i / nx_;
    for (int dz = -3; dz <= 3; ++dz)
        for (int dx = -3; dx <= 3; ++dx) {
            int jx = ix + dx, jz = iz + dz;
            if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
            float v = toFinish_[static_cast<size_t>(jz) * static_cast<size_t>(nx_) +
                                static_cast<size_t>(jx)];
            if (v < kFar) best = std::min(best, v + std::hypot(float(dx), float(dz)) * cell_);
        }
    return best;
}

float TrackMap::WayAhead(Vec3 p) const {
    float h = Descend(toFinish_, p, 7.f);
    return std::isnan(h) ? 0.f : h;
}

// ---------------------------------------------------------------- the view

float HudBottom() { return theme::kLevelPillY + theme::kLevelPillSize.y * 0.5f; }

namespace {
constexpr float kNearDepth = 0.3f;  // the camera's near clip
// Side crossings reaching this close to the screen's bottom are a wide track filling it.
constexpr float kBottomBand = 80.f;
}  // namespace

View View::Look(const TrackMap& map, ToScreen toScreen, Vec3 ball, float hudBottom) {
    View v;
    v.map_ = &map;
    v.toScreen_ = std::move(toScreen);
    v.ball_ = ball;
    v.hud_ = hudBottom;
    size_t n = static_cast<size_t>(map.cellCount());
    v.seen_.assign(n, 0);
    v.exit_.assign(n, 0);
    std::vector<Vec3> screen(n);
    if (!v.toScreen_) {
        // No camera: it sees the whole level, as the old player did.
        for (int c = 0; c < map.cellCount(); ++c) v.seen_[static_cast<size_t>(c)] = map.Ground(c);
    } else {
        for (int c = 0; c < map.cellCount(); ++c) {
            if (!map.Ground(c)) continue;
            screen[static_cast<size_t>(c)] = v.toScreen_(map.Centre(c));
            v.seen_[static_cast<size_t>(c)] = v.OnScreen(screen[static_cast<size_t>(c)]);
        }
        // Straight up the screen from the ball: the heading whose first metre climbs most.
        Vec3 s0 = v.toScreen_(ball);
        float most = -1e9f;
        for (int a = 0; a < 360; a += 5) {
            float r = static_cast<float>(a) * kDeg2Rad;
            Vec3 s1 = v.toScreen_(ball + Vec3{std::sin(r), 0, std::cos(r)});
            if (s1.z > kNearDepth && s0.y - s1.y > most) {
                most = s0.y - s1.y;
                v.upDeg_ = static_cast<float>(a > 180 ? a - 360 : a);
            }
        }
    }
    for (int c = 0; c < map.cellCount(); ++c) v.visible_ += v.seen_[static_cast<size_t>(c)];
    v.finishInView_ =
        map.Ground(map.finishCell()) && v.seen_[static_cast<size_t>(map.finishCell())];
    // The ball's place: its cell, or the nearest ground it sees within 1.5 m (resting on an
    // edge's last centimetres); the way is what it sees joined to it.
    v.ballCell_ = map.CellOf(ball);
    if (v.ballCell_ < 0 || !v.seen_[static_cast<size_t>(v.ballCell_)]) {
        v.ballCell_ = -1;
        float best = 1.5f;
        for (int c = 0; c < map.cellCount(); ++c) {
            Vec3 q = map.Centre(c);
            float d = std::hypot(q.x - ball.x, q.z - ball.z);
            if (v.seen_[static_cast<size_t>(c)] && d <= best) best = d, v.ballCell_ = c;
        }
    }
    std::vector<float> joined = v.ballCell_ >= 0 ? map.Walk({v.ballCell_}, &v.seen_)
                                                 : std::vector<float>(n, TrackMap::kFar);
    auto reached = [&](int c) { return joined[static_cast<size_t>(c)] < TrackMap::kFar; };
    std::vector<int> sources;
    std::vector<float> start;
    if (map.Ground(map.finishCell()) && v.finishInView_ && reached(map.finishCell())) {
        sources.push_back(map.finishCell());
    } else if (v.toScreen_) {
        // Where the visible ground joined to the ball meets ground out of view. Across the band's
        // edge, the track leaves the screen ahead. When it leaves nowhere there (it turned off the
        // screen first), across a side edge: runs of that edge that reach the screen's bottom are
        // a wide track filling it, unless there is no other; then the crossings higher up the
        // screen than the ball.
        std::vector<uint8_t> side(n, 0);
        std::array<int, 8> nb;
        for (int c = 0; c < map.cellCount(); ++c) {
            if (!reached(c)) continue;
            int k = map.Neighbours(c, nb);
            for (int i = 0; i < k; ++i) {
                int j = nb[static_cast<size_t>(i)];
                Vec3 sj = screen[static_cast<size_t>(j)];
                if (!map.Ground(j) || v.seen_[static_cast<size_t>(j)] || !(sj.z > kNearDepth))
                    continue;
                if (sj.y < v.hud_) {
                    v.exit_[static_cast<size_t>(c)] = 1;
                } else if (sj.y <= theme::kCanvasH && (sj.x < 0 || sj.x > theme::kCanvasW)) {
                    side[static_cast<size_t>(c)] = sj.x < 0 ? 1 : 2;
                }
            }
        }
        bool any = std::find(v.exit_.begin(), v.exit_.end(), 1) != v.exit_.end();
        std::vector<uint8_t> low(n, 0);  // side crossings in runs down to the bottom
        for (int c = 0; c < map.cellCount() && !any; ++c) {
            uint8_t which = side[static_cast<size_t>(c)];
            if (!which || low[static_cast<size_t>(c)] || v.exit_[static_cast<size_t>(c)]) continue;
            std::vector<int> run{c};
            std::vector<uint8_t> inRun(n, 0);
            inRun[static_cast<size_t>(c)] = 1;
            bool bottom = false;
            for (size_t i = 0; i < run.size(); ++i) {
                bottom |= screen[static_cast<size_t>(run[i])].y > theme::kCanvasH - kBottomBand;
                int k = map.Neighbours(run[i], nb);
                for (int q = 0; q < k; ++q) {
                    auto j = static_cast<size_t>(nb[static_cast<size_t>(q)]);
                    if (side[j] != which || inRun[j]) continue;
                    inRun[j] = 1;
                    run.push_back(static_cast<int>(j));
                }
            }
            for (int r : run) (bottom ? low : v.exit_)[static_cast<size_t>(r)] = 1;
        }
        any = std::find(v.exit_.begin(), v.exit_.end(), 1) != v.exit_.end();
        float ballY = v.toScreen_(ball).y;
        for (int c = 0; c < map.cellCount() && !any; ++c)
            if (low[static_cast<size_t>(c)] && screen[static_cast<size_t>(c)].y < ballY)
                v.exit_[static_cast<size_t>(c)] = 1;
        for (int c = 0; c < map.cellCount(); ++c)
            if (v.exit_[static_cast<size_t>(c)]) sources.push_back(c);
        // An exit further up the screen leads further: each begins behind the furthest by the
        // metres it lies short of it (up the screen, on the ground).
        float r = v.upDeg_ * kDeg2Rad, furthest = -1e9f;
        auto up = [&](int c) {
            Vec3 q = map.Centre(c);
            return (q.x - ball.x) * std::sin(r) + (q.z - ball.z) * std::cos(r);
        };
        for (int c : sources) furthest = std::max(furthest, up(c));
        for (int c : sources) start.push_back(furthest - up(c));
    }
    v.exits_ = static_cast<int>(
        sources.size() == 1 && sources[0] == map.finishCell() ? 0 : sources.size());
    v.field_ = map.Walk(sources, &v.seen_, nullptr, &start);
    return v;
}

bool View::OnScreen(Vec3 s) const {
    return s.z > kNearDepth && s.x >= 0 && s.x <= theme::kCanvasW && s.y >= hud_ &&
           s.y <= theme::kCanvasH;
}

bool View::Sees(Vec3 groundPoint) const {
    int c = map_ ? map_->CellOf(groundPoint) : -1;
    return c >= 0 && seen_[static_cast<size_t>(c)];
}

float View::WayAhead() const {
    float h = map_ ? map_->Descend(field_, ball_, 7.f) : kNone;
    if (std::isnan(h) && map_ && ballCell_ >= 0) {
        // Off its own cell: from the ground it rests beside.
        Vec3 at = map_->Centre(ballCell_);
        h = map_->Descend(field_, {at.x, ball_.y, at.z}, 7.f);
    }
    return std::isnan(h) ? upDeg_ : h;
}

float View::Progress(Vec3 p) const {
    if (!map_) return 0.f;
    int c = map_->CellOf(p);
    if (c >= 0 && field_[static_cast<size_t>(c)] < TrackMap::kFar)
        return -field_[static_cast<size_t>(c)];
    // Elsewhere: by the nearest place on the way it sees, within 8 m. Out of view beyond an
    // exit, it is as far ahead as it lies from that exit; beside the way, that much behind.
    auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    int nearest = -1;
    float e = 8.f;
    for (int i = 0; i < map_->cellCount(); ++i) {
        if (field_[static_cast<size_t>(i)] >= TrackMap::kFar) continue;
        float d = flat(p, map_->Centre(i));
        if (d <= e) e = d, nearest = i;
    }
    if (nearest >= 0) {
        float f = field_[static_cast<size_t>(nearest)];
        bool beyond = exit_[static_cast<size_t>(nearest)] && toScreen_ && !OnScreen(toScreen_(p));
        return beyond ? e - f : -f - e;
    }
    // Nowhere near the way it sees: only how far up the screen it went counts.
    float r = upDeg_ * kDeg2Rad;
    return -1e4f + (p.x - ball_.x) * std::sin(r) + (p.z - ball_.z) * std::cos(r);
}

// ---------------------------------------------------------------- the game

Session::Session(int level, const fs::path& assetsDir) {
    dir_ =
        fs::temp_directory_path() / fmt::format("wm-bot-{}-{}", ::getpid(), std::random_device{}());
    fs::create_directories(dir_);
    GameOptions g;
    g.dataDir = dir_;
    g.assetsDir = assetsDir;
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
    driver_ = std::make_unique<Driver>(*app_);
}

Session::~Session() {
    driver_.reset();
    app_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool Session::Lost() { return d().Section("IsGameOver") == true; }
bool Session::Won() { return d().Section("IsGameWin") == true; }
float Session::Time() {
    auto t = d().State()["time"];
    return t.is_number() ? t.get<float>() : 0.f;
}
void Session::Ball(Vec3& pos, float& speed) {
    auto b = d().Section("ball");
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
    Transform* t = lm->transform().parent() ? lm->transform().parent() : &lm->transform();
    return &t->gameObject();
}

ShotResult ShootAndSettle(Session& s, Aim aim, float startTime) {
    ShotResult r;
    s.d().Execute(fmt::format("shoot {:.3f} {:.3f}", aim.dx, aim.dy));
    float speed = 0;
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
        s.d().RunFrames(6);
        waited += 0.1f;
        if (ended()) {
            done = true;
            break;
        }
        s.Ball(r.ball, speed);
        if (waited >= 0.4f && speed < kRestSpeed) break;
    }
    // A person takes a moment to aim again: anything that sweeps the resting ball off counts.
    for (int i = 0; !done && i < 5; ++i) {
        s.d().RunFrames(6);
        if (ended()) break;
    }
    s.Ball(r.ball, speed);
    r.collected = s.Collected();
    r.gameTime = s.Time() - startTime;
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
    if (!r.ok) return -1e9f;
    if (r.verdict == Verdict::Win) return 1e6f - r.gameTime;
    if (r.verdict != Verdict::Rest) return -1e8f;
    return progress(r.ball) + kAnimalWorth * static_cast<float>(r.collected - collectedBefore);
}

// The old choice rule: natural shots round the whole level's way ahead, the best kept when a
// finger's width to either side and a little weaker or stronger all keep the ball.
Aim ChooseOld(Session& s, const TrackMap& map, Vec3 ball, int collected, float start,
              const BotOptions& options, float& straight) {
    straight = map.WayAhead(ball);
    auto progress = [&](Vec3 p) { return -map.DistanceToFinish(p); };
    auto tryAim = [&](Aim a) {
        Candidate c{a, InFork<ShotResult>([&] { return ShootAndSettle(s, a, start); }, 30)};
        c.score = Score(c.r, progress, collected);
        return c;
    };
    std::vector<Candidate> cands;
    for (Aim a : CoarseShots(straight)) cands.push_back(tryAim(a));
    auto byScore = [](const Candidate& a, const Candidate& b) { return a.score > b.score; };
    std::sort(cands.begin(), cands.end(), byScore);
    if (options.refine && cands.front().score < 1e5f)
        for (Aim a : FineShots(straight, cands.front().aim)) cands.push_back(tryAim(a));
    std::sort(cands.begin(), cands.end(), byScore);
    Candidate chosen = cands.front();
    for (size_t i = 0; i < std::min<size_t>(8, cands.size()); ++i) {
        const Candidate& c = cands[i];
        if (c.score < -1e7f) break;
        if (c.score > 1e5f && i > 0) continue;  // only the best win is worth a risk
        // Resting on the brink of water is no place to aim from either.
        bool safe = c.r.verdict == Verdict::Win || map.RoomAround(c.r.ball, 0.8f);
        float h = HeadingOf(c.aim) * kDeg2Rad;
        Vec3 side{std::cos(h), 0, std::sin(h)}, along{-std::sin(h), 0, std::cos(h)};
        for (Vec3 d : {side, side * -1.f, along, along * -1.f}) {
            if (!safe) break;
            Aim n = InRing({c.aim.dx + d.x * kFingerError, c.aim.dy + d.z * kFingerError});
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
        std::array<ShotResult, 9> grid{};
        int tried = 0, lost = 0;  // grid points tried so far, and how many of those lost
    };
    std::vector<Option> shots;
    for (Aim a : PersonShots(straight)) {
        Option o;
        o.aim = a;
        o.grid[0] = fire(ErrorGrid(a)[0]);
        o.tried = 1;
        o.lost = Survives(o.grid[0]) ? 0 : 1;
        o.score = Score(o.grid[0], progress, collected);
        shots.push_back(o);
    }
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
    const Option* chosen = nullptr;
    // The hasty player fires the best-looking shot as it is.
    if (!careful) chosen = &shots.front();
    for (Option& o : shots) {
        if (chosen) break;
        if (o.lost) continue;
        grid(o, false);
        if (o.lost == 0) {
            chosen = &o;
            break;
        }
    }
    if (!chosen) {
        for (Option& o : shots) grid(o, true);
        chosen =
            &*std::min_element(shots.begin(), shots.end(), [](const Option& a, const Option& b) {
                return a.lost != b.lost ? a.lost < b.lost : a.score > b.score;
            });
    }
    if (options.trace) {
        std::string goal = view.exits() ? fmt::format("{} exit cells", view.exits())
                                        : std::string("the way to the finish");
        if (view.finishInView() && view.exits()) goal += " (the finish on screen, no way to it)";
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
    if (!root) return t;
    // The whole level's map: the old player's sense of the way, the person's ground to look at
    // through the camera, and for every player the measure of whether a try still gets on.
    TrackMap map = TrackMap::FromLevel(*root);
    float start = s.Time();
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
        Aim fired = WithError(chosen, rng);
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
        t.seconds = r.gameTime;
        t.collected = r.collected;
        if (r.verdict != Verdict::Rest) {
            t.verdict = r.verdict;
            return t;
        }
        float d = map.DistanceToFinish(r.ball);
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
    std::vector<float> shots, secs, animals;
    std::map<Verdict, int> losses;
    for (auto& t : tries) {
        if (t.level != level) continue;
        ++s.tries;
        if (t.verdict == Verdict::Win) {
            ++s.wins;
            shots.push_back(static_cast<float>(t.shots));
            secs.push_back(t.seconds);
            animals.push_back(static_cast<float>(t.collected));
        } else {
            ++losses[t.verdict];
            ++s.losses;
        }
    }
    auto median = [](std::vector<float> v) {
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
    };
    s.winRate = s.tries ? static_cast<float>(s.wins) / static_cast<float>(s.tries) : 0.f;
    s.medianShots = median(shots);
    s.medianSeconds = median(secs);
    s.medianAnimals = median(animals);
    int most = 0;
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
        while (next < todo.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            int fds[2];
            if (pipe(fds) != 0) return out;
            std::fflush(nullptr);
            Job j = todo[next++];
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                TryResult r = PlayTry(j.level, j.seed, options);
                ssize_t w = write(fds[1], &r, sizeof r);
                _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                return out;
            }
            running[pid] = {fds[0], j};
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        auto it = running.find(done);
        if (it == running.end()) continue;
        TryResult r{};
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
                          const std::string& note, const std::map<int, float>& old) {
    std::string md = "# Levels as a player bot plays them\n\n";
    md += note + "\n\n";
    if (!plotFile.empty()) md += fmt::format("![win rate and animals per win]({})\n\n", plotFile);
    md += "| level | tries | won | median shots | animals per win | most common loss |";
    md += old.empty() ? "\n|---:|---:|---:|---:|---:|---|\n"
                      : " old bot won |\n|---:|---:|---:|---:|---:|---|---:|\n";
    for (auto& r : rows) {
        md += fmt::format("| {} | {} | {:.0f} % | {:.1f} | {:.1f} | {} |", r.level, r.tries,
                          r.winRate * 100.f, r.medianShots, r.medianAnimals,
                          r.losses ? Name(r.commonLoss) : "-");
        if (!old.empty()) {
            auto it = old.find(r.level);
            md += it == old.end() ? std::string(" - |")
                                  : fmt::format(" {:.0f} % |", it->second * 100.f);
        }
        md += "\n";
    }
    return md;
}

std::map<int, float> ReadWinRates(const fs::path& markdown) {
    std::map<int, float> out;
    std::ifstream in(markdown);
    for (std::string line; std::getline(in, line);) {
        // "| 3 | 50 | 96 % | ..." : level, tries, won.
        int level = 0, tries = 0;
        float won = 0;
        if (std::sscanf(line.c_str(), "| %d | %d | %f %%", &level, &tries, &won) == 3 &&
            level > 0 && tries > 0 && won >= 0 && won <= 100)
            out[level] = won / 100.f;
    }
    return out;
}

bool ParseLevels(const std::string& s, std::vector<int>& out) {
    size_t at = 0;
    while (at < s.size()) {
        size_t comma = s.find(',', at);
        std::string part =
            s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = part.find('-');
        int a = std::atoi(part.substr(0, dash).c_str());
        int b = dash == std::string::npos ? a : std::atoi(part.substr(dash + 1).c_str());
        if (a < 1 || b < a || b > 100000) return false;
        for (int i = a; i <= b; ++i) out.push_back(i);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

}  // namespace wm::bot
