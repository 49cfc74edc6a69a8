// The player bot's map of a level: the ground as cells, the ways between them and how far
// each lies from the finish.
#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/core/Tags.h"
#include "game/gameplay/BoostPad.h"
#include "game/gameplay/Ferry.h"
#include "tools/level_bot.h"

namespace wm::bot {

namespace {
// Stands for "no ground" or "no heading". NaN equals nothing, itself included, and every ordering
// test on it is false, so it has to be tested with std::isnan.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// How far a boost pad's throw reaches: its speed for this long (a 14 m/s pad, some 6 m).
constexpr float kBoostThrowSeconds = 0.45f;
}  // namespace

TrackMap TrackMap::FromLevel(GameObject& root) {
    TrackMap m;
    Vec3 finish{};
    bool haveFinish = false;
    for (auto* c : root.GetComponentsInChildren<Collider>(true)) {
        if (c->CompareTag(tags::Finish)) {
            // The centre is taken through the transform into world space. If several colliders
            // carry the tag, the last one found is used.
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
        if (b->isTrigger || b->attachedRigidbody() || !b->CompareTag(tags::Untagged)) continue;
        // An ordinary box has one placement with no shift, so ferries and fixed ground go through
        // the same steps below.
        std::vector<Vec3> shifts{Vec3{}};
        if (const Ferry* f = b->GetComponent<Ferry>()) {
            // Both docks are held as offsets from where the deck is now, because the box's corners
            // are measured there.
            Vec3 here = f->transform().position(), a = f->Dock(1) - here, d = f->Dock(2) - here;
            // One placement about every quarter metre: a 10 m lane gives 40 steps and so 41
            // placements. The lower limit keeps the division below from being by zero when the
            // docks coincide. Beyond 100 m the upper limit spaces them wider.
            int steps = std::clamp(static_cast<int>((d - a).magnitude() / 0.25f), 1, 400);
            shifts.clear();
            for (int i = 0; i <= steps; ++i)
                shifts.push_back(a + (d - a) * (static_cast<float>(i) / static_cast<float>(steps)));
        }
        Vec3 h = b->size * 0.5f;
        float top = -1e9f, bottom = 1e9f;
        float bx0 = 1e9f, bz0 = 1e9f, bx1 = -1e9f, bz1 = -1e9f;
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i pick the sign on x, y and z: i = 5 is +x, -y, +z. All eight
            // corners are needed because a turned or tilted box reaches its extremes at different
            // ones.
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
        // A speed of 14 gives 14 * 0.45 = 6.3 m. A negative speed is clamped to no reach, leaving
        // just the pad itself.
        float reach = std::clamp(pad->_Speed, 0.f, BoostPad::kMaxSpeed) * kBoostThrowSeconds;
        throws.push_back({pad, b->size * 0.5f, reach});
        Vec3 h = b->size * 0.5f;
        // The footprint is lengthened only along the pad's own +z, the way it throws. Its corners
        // widen the bounds, since cells outside them are never sampled.
        Vec3 ends[] = {pad->transform().TransformPoint({-h.x, 0, -h.z}),
                       pad->transform().TransformPoint({h.x, 0, h.z + reach}),
                       pad->transform().TransformPoint({-h.x, 0, h.z + reach}),
                       pad->transform().TransformPoint({h.x, 0, -h.z})};
        for (Vec3 e : ends) {
            loX = std::min(loX, e.x), loZ = std::min(loZ, e.z);
            hiX = std::max(hiX, e.x), hiZ = std::max(hiZ, e.z);
        }
    }
    // The map stays empty without ground or finish. CellOf then gives -1 everywhere and
    // DistanceToFinish its fixed 1e4.
    if (boxes.empty() || !haveFinish) return m;
    auto cover = [&](float x, float z) {
        float best = kNone;
        for (const Throw& t : throws) {
            Vec3 at = t.pad->transform().position();
            // The point is taken at the pad's own height, as the grid supplies only x and z.
            Vec3 l = t.pad->transform().InverseTransformPoint({x, at.y, z});
            if (std::fabs(l.x) <= t.half.x && l.z >= -t.half.z && l.z <= t.half.z + t.reach)
                best = at.y;
        }
        for (const Placed& p : boxes) {
            const BoxCollider* b = p.box;
            float cy = b->transform().TransformPoint(b->center).y;
            // Instead of moving the box to its placement, the point is moved back by the shift and
            // tested against the box where it stands. Taking away the centre makes l relative to
            // the middle of the box, to compare with the half sizes.
            Vec3 l = b->transform().InverseTransformPoint(Vec3{x, cy, z} - p.shift) - b->center;
            Vec3 h = b->size * 0.5f;
            if (std::fabs(l.x) > h.x || std::fabs(l.z) > h.z) continue;
            // The point is lifted to the box's upper face and taken back to world space, so a
            // tilted box gives a height that changes from cell to cell.
            float top =
                b->transform().TransformPoint(b->center + Vec3{l.x, h.y, l.z}).y + p.shift.y;
            // The highest surface wins. The NaN test must be there, because `top > best` is false
            // while nothing has been found.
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
    // Both edges of a rectangle count as inside, so where two meet the higher top is taken. The
    // lambda holds references to locals, which is fine as Fill uses it only during the call.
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
    // Tested before the casts below: clamp does not catch a NaN, and converting one to int is
    // undefined.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(loX) || !std::isfinite(loZ)) {
        Debug::LogError("level_bot: the level's ground has no finite extent; no map of it");
        return;
    }
    // At least one cell each way, so ground of no width still gets a grid. Past 2000 cells the
    // rest of the ground is left off the map.
    nx_ = static_cast<int>(std::clamp(w, 1.f, 2000.f));
    nz_ = static_cast<int>(std::clamp(h, 1.f, 2000.f));
    size_t n = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    ground_.assign(n, 0);
    top_.assign(n, 0.f);
    for (int iz = 0; iz < nz_; ++iz)
        for (int ix = 0; ix < nx_; ++ix) {
            // Cells are stored row by row along x: index = iz * nx_ + ix. Every other method
            // splits an index with % nx_ and / nx_ to match.
            size_t i = static_cast<size_t>(iz) * static_cast<size_t>(nx_) + static_cast<size_t>(ix);
            float top = cover(x0_ + (static_cast<float>(ix) + 0.5f) * cell_,
                              z0_ + (static_cast<float>(iz) + 0.5f) * cell_);
            if (std::isnan(top)) continue;
            ground_[i] = 1;
            top_[i] = top;
        }
    // The finish's cell, or the nearest ground within 2 m of it (a trigger over a pad's edge).
    finishCell_ = -1;
    // A finish off the grid gives -1. The loop's own condition then skips the search, so -1 is
    // never split into row and column.
    int at = CellOf(finish);
    float best = 1e9f;
    for (int dz = -4; at >= 0 && dz <= 4; ++dz)
        for (int dx = -4; dx <= 4; ++dx) {
            int jx = at % nx_ + dx, jz = at / nx_ + dz;
            if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) continue;
            int j = jz * nx_ + jx;
            float d = std::hypot(static_cast<float>(dx), static_cast<float>(dz));
            // The finish's own cell has distance 0 and wins if it is ground. Among equally near
            // cells the first one found stays.
            if (ground_[static_cast<size_t>(j)] && d < best) {
                best = d;
                finishCell_ = j;
            }
        }
    // One walk outward from the finish serves every cell. This works because rolling and jumping
    // cost the same in both directions, so the distance from the finish is also the distance to
    // it.
    toFinish_ = finishCell_ >= 0 ? Walk({finishCell_}) : std::vector<float>(n, kFar);
}

int TrackMap::CellOf(Vec3 p) const {
    if (nx_ == 0 || !std::isfinite(p.x) || !std::isfinite(p.z)) return -1;
    // Floor, not a plain cast, so that -0.3 becomes -1 and falls outside instead of into column 0.
    // The range is checked while still in floats, before a huge value could overflow the int.
    float fx = std::floor((p.x - x0_) / cell_), fz = std::floor((p.z - z0_) / cell_);
    if (fx < 0 || fz < 0 || fx >= static_cast<float>(nx_) || fz >= static_cast<float>(nz_))
        return -1;
    return static_cast<int>(fz) * nx_ + static_cast<int>(fx);
}

Vec3 TrackMap::Centre(int cell) const {
    if (cell < 0 || cell >= cellCount()) return {};
    int ix = cell % nx_, iz = cell / nx_;  // the cell's column and row
    // The height is that of the ground, and stays 0 for a cell without any.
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
            // Gives every cell inside the grid, ground or not: 3 at a corner, 8 in the middle.
            // Entries of `out` past the returned count are not written.
            if ((dx || dz) && jx >= 0 && jz >= 0 && jx < nx_ && jz < nz_) out[n++] = jz * nx_ + jx;
        }
    return n;
}

// Dijkstra's shortest ways from all sources at once, over ground the mask allows. Cells not
// reached stay at kFar. `from` receives the cell each was reached from, with -1 for unreached
// cells and for sources. `start` gives the sources, matched by index, a distance to begin with.
std::vector<float> TrackMap::Walk(const std::vector<int>& sources, const std::vector<uint8_t>* mask,
                                  std::vector<int>* from, const std::vector<float>* start) const {
    size_t n = ground_.size();
    std::vector<float> dist(n, kFar);
    if (from) from->assign(n, -1);
    auto usable = [&](int j) {
        // The mask is read by cell index, so it must be as long as the ground.
        return ground_[static_cast<size_t>(j)] && (!mask || (*mask)[static_cast<size_t>(j)]);
    };
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (size_t k = 0; k < sources.size(); ++k) {
        int s = sources[k];
        // A negative start is raised to 0, and a source past the end of `start` gets 0. If a
        // source is listed twice, the smaller start holds.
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
        // A cell is pushed again whenever a cheaper way to it turns up. The dearer entries left in
        // the queue are dropped here.
        if (d > dist[static_cast<size_t>(i)]) continue;
        int ix = i % nx_, iz = i / nx_;
        for (auto& dir : dirs) {
            float step = (dir[0] && dir[1] ? 1.4142f : 1.f) * cell_;
            for (int k = 1; k <= 4; ++k) {
                int jx = ix + dir[0] * k, jz = iz + dir[1] * k;
                if (jx < 0 || jz < 0 || jx >= nx_ || jz >= nz_) break;
                int j = jz * nx_ + jx;
                if (!usable(j)) continue;  // over water: jump further
                // Rolling to the next cell costs 1 cell, jumping over one empty cell costs 2 * 1.5
                // = 3. Two diagonal steps round the gap cost about 2.83, so they are preferred
                // where there is ground for them.
                float cost = d + step * static_cast<float>(k) * (k == 1 ? 1.f : 1.5f);
                if (cost < dist[static_cast<size_t>(j)]) {
                    dist[static_cast<size_t>(j)] = cost;
                    if (from) (*from)[static_cast<size_t>(j)] = i;
                    open.push({cost, j});
                }
                // The first usable cell ends the search in this direction: cells behind it are
                // reached by rolling on from there, not by jumping over it.
                break;
            }
        }
    }
    return dist;
}

// Follows the field downhill from p until `metres` of way are gained or a source is reached, then
// gives the heading straight from p to that cell: 0 along +z, 90 along +x. NaN means there is no
// heading to give.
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
                // Cells that cannot be reached hold kFar, which makes the slope negative, so they
                // are never picked though the ground itself is not checked.
                float slope = (here - field[static_cast<size_t>(j)]) /
                              std::hypot(static_cast<float>(dx), static_cast<float>(dz));
                // Only a positive slope is taken, so the field falls with every move and the loop
                // must end. The small margin keeps rounding from deciding between equal slopes.
                if (slope > steepest + 1e-4f) {
                    steepest = slope;
                    next = j;
                }
            }
        if (next == at) break;
        at = next;
    }
    Vec3 t = Centre(at);
    // So near to p, the cell's centre says little about direction, so no heading is given.
    if (std::hypot(t.x - p.x, t.z - p.z) < 0.5f) return kNone;
    return std::atan2(t.x - p.x, t.z - p.z) / kDeg2Rad;
}

bool TrackMap::RoomAround(Vec3 p, float radius) const {
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.f * kDeg2Rad;
        // Eight points on the circle are tested, not the area within it. Points off the map count
        // as no ground.
        if (!OnGround(p + Vec3{std::sin(a), 0, std::cos(a)} * radius)) return false;
    }
    return true;
}

bool TrackMap::OnGround(Vec3 p) const { return Ground(CellOf(p)); }

float TrackMap::DistanceToFinish(Vec3 p) const {
    int i = CellOf(p);
    if (i < 0 || toFinish_.empty()) return 1e4f;
    float d = toFinish_[static_cast<size_t>(i)];
    // kFar here means no ground or no way to the finish, and in both cases the cells around are
    // searched.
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
            // The straight way back to the neighbouring cell is added, so a ball over the edge
            // counts as a little further off than the ground beside it. If nothing near has a way,
            // the 1e4 stays.
            if (v < kFar) best = std::min(best, v + std::hypot(float(dx), float(dz)) * cell_);
        }
    return best;
}

float TrackMap::WayAhead(Vec3 p) const {
    float h = Descend(toFinish_, p, 7.f);
    // Aims at the point 7 m further along the way, which smooths out single cells. With no heading
    // to be had it falls back to 0, along +z.
    return std::isnan(h) ? 0.f : h;
}

}  // namespace wm::bot
