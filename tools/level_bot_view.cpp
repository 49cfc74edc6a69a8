// What the player bot sees of a level from where its ball rests: the ground on screen, the way
// it sees and where that way leaves the screen.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "game/ui/Theme.h"
#include "tools/level_bot.h"

namespace wm::bot {

float HudBottom() { return theme::kLevelPillY + theme::kLevelPillSize.y * 0.5f; }

namespace {
constexpr float kNoHeight = std::numeric_limits<float>::quiet_NaN();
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
    std::vector<Vec3> screen = v.SeeGround();
    for (int c = 0; c < map.cellCount(); ++c) v.visible_ += v.seen_[static_cast<size_t>(c)];
    v.finishInView_ =
        map.Ground(map.finishCell()) && v.seen_[static_cast<size_t>(map.finishCell())];
    v.PlaceBall();
    std::vector<float> joined = v.ballCell_ >= 0 ? map.Walk({v.ballCell_}, &v.seen_)
                                                 : std::vector<float>(n, TrackMap::kFar);
    std::vector<int> sources;
    std::vector<float> start;
    if (map.Ground(map.finishCell()) && v.finishInView_ &&
        joined[static_cast<size_t>(map.finishCell())] < TrackMap::kFar) {
        sources.push_back(map.finishCell());
    } else if (v.toScreen_) {
        sources = v.Exits(screen, joined, start);
    }
    v.exits_ = static_cast<int>(
        sources.size() == 1 && sources[0] == map.finishCell() ? 0 : sources.size());
    v.field_ = map.Walk(sources, &v.seen_, nullptr, &start);
    return v;
}

std::vector<Vec3> View::SeeGround() {
    const TrackMap& map = *map_;
    std::vector<Vec3> screen(static_cast<size_t>(map.cellCount()));
    if (!toScreen_) {
        // No camera: it sees the whole level, as the old player did.
        for (int c = 0; c < map.cellCount(); ++c) seen_[static_cast<size_t>(c)] = map.Ground(c);
        return screen;
    }
    for (int c = 0; c < map.cellCount(); ++c) {
        if (!map.Ground(c)) continue;
        screen[static_cast<size_t>(c)] = toScreen_(map.Centre(c));
        seen_[static_cast<size_t>(c)] = OnScreen(screen[static_cast<size_t>(c)]);
    }
    // Straight up the screen from the ball: the heading whose first metre climbs most.
    Vec3 s0 = toScreen_(ball_);
    float most = -1e9f;
    for (int a = 0; a < 360; a += 5) {
        float r = static_cast<float>(a) * kDeg2Rad;
        Vec3 s1 = toScreen_(ball_ + Vec3{std::sin(r), 0, std::cos(r)});
        if (s1.z > kNearDepth && s0.y - s1.y > most) {
            most = s0.y - s1.y;
            upDeg_ = static_cast<float>(a > 180 ? a - 360 : a);
        }
    }
    return screen;
}

void View::PlaceBall() {
    // The ball's place: its cell, or the nearest ground it sees within 1.5 m (resting on an
    // edge's last centimetres); the way is what it sees joined to it.
    const TrackMap& map = *map_;
    ballCell_ = map.CellOf(ball_);
    if (ballCell_ >= 0 && seen_[static_cast<size_t>(ballCell_)]) return;
    ballCell_ = -1;
    float best = 1.5f;
    for (int c = 0; c < map.cellCount(); ++c) {
        Vec3 q = map.Centre(c);
        float d = std::hypot(q.x - ball_.x, q.z - ball_.z);
        if (seen_[static_cast<size_t>(c)] && d <= best) best = d, ballCell_ = c;
    }
}

std::vector<int> View::Exits(const std::vector<Vec3>& screen, const std::vector<float>& joined,
                             std::vector<float>& start) {
    // Where the visible ground joined to the ball meets ground out of view. Across the band's
    // edge, the track leaves the screen ahead. When it leaves nowhere there (it turned off the
    // screen first), across a side edge: runs of that edge that reach the screen's bottom are
    // a wide track filling it, unless there is no other; then the crossings higher up the
    // screen than the ball.
    const TrackMap& map = *map_;
    std::vector<uint8_t> side = Crossings(screen, joined);
    auto none = [&] { return std::find(exit_.begin(), exit_.end(), 1) == exit_.end(); };
    std::vector<uint8_t> low =
        none() ? SideRuns(screen, side) : std::vector<uint8_t>(exit_.size(), 0);
    float ballY = toScreen_(ball_).y;
    if (none())
        for (int c = 0; c < map.cellCount(); ++c)
            if (low[static_cast<size_t>(c)] && screen[static_cast<size_t>(c)].y < ballY)
                exit_[static_cast<size_t>(c)] = 1;
    std::vector<int> sources;
    for (int c = 0; c < map.cellCount(); ++c)
        if (exit_[static_cast<size_t>(c)]) sources.push_back(c);
    // An exit further up the screen leads further: each begins behind the furthest by the
    // metres it lies short of it (up the screen, on the ground).
    float r = upDeg_ * kDeg2Rad, furthest = -1e9f;
    auto up = [&](int c) {
        Vec3 q = map.Centre(c);
        return (q.x - ball_.x) * std::sin(r) + (q.z - ball_.z) * std::cos(r);
    };
    for (int c : sources) furthest = std::max(furthest, up(c));
    for (int c : sources) start.push_back(furthest - up(c));
    return sources;
}

std::vector<uint8_t> View::Crossings(const std::vector<Vec3>& screen,
                                     const std::vector<float>& joined) {
    const TrackMap& map = *map_;
    std::vector<uint8_t> side(exit_.size(), 0);
    std::array<int, 8> nb;
    for (int c = 0; c < map.cellCount(); ++c) {
        if (!(joined[static_cast<size_t>(c)] < TrackMap::kFar)) continue;
        int k = map.Neighbours(c, nb);
        for (int i = 0; i < k; ++i) {
            int j = nb[static_cast<size_t>(i)];
            Vec3 sj = screen[static_cast<size_t>(j)];
            if (!map.Ground(j) || seen_[static_cast<size_t>(j)] || !(sj.z > kNearDepth)) continue;
            if (sj.y < hud_) {
                exit_[static_cast<size_t>(c)] = 1;
            } else if (sj.y <= theme::kCanvasH && (sj.x < 0 || sj.x > theme::kCanvasW)) {
                side[static_cast<size_t>(c)] = sj.x < 0 ? 1 : 2;
            }
        }
    }
    return side;
}

std::vector<uint8_t> View::SideRuns(const std::vector<Vec3>& screen,
                                    const std::vector<uint8_t>& side) {
    const TrackMap& map = *map_;
    size_t n = side.size();
    std::vector<uint8_t> low(n, 0);
    std::array<int, 8> nb;
    for (int c = 0; c < map.cellCount(); ++c) {
        uint8_t which = side[static_cast<size_t>(c)];
        if (!which || low[static_cast<size_t>(c)] || exit_[static_cast<size_t>(c)]) continue;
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
        for (int r : run) (bottom ? low : exit_)[static_cast<size_t>(r)] = 1;
    }
    return low;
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
    float h = map_ ? map_->Descend(field_, ball_, 7.f) : kNoHeight;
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

}  // namespace wm::bot
