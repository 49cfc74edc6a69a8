/*
 * Slows a rolling ball step by step and runs the same steps ahead to find where it will rest.
 * SlowDown needs the roll's peak, which NextPeak carries from one step to the next, so a caller
 * keeps it and passes it back in. PredictRoll adds gaps to that roll, and falls back to
 * PredictPath without a ground test.
 */
#include "game/gameplay/BallRoll.h"

#include <algorithm>
#include <cmath>

namespace wm::BallRoll {

float RollLength(float peak) { return kMinRoll + std::max(0.f, peak - kKneeSpeed) * kRollPerSpeed; }

float Deceleration(float peak) {
    if (!std::isfinite(peak)) return kMaxDeceleration;
    // The even slowing that stops a ball within RollLength, from v² = 2as. A peak of 10 gives 100
    // / 32.08 = 3.12; a peak of 14 gives 4.2, held to 3.125, so that roll goes farther than
    // RollLength says.
    float a = peak * peak / (2.f * RollLength(peak));
    return std::clamp(a, kMinDeceleration, kMaxDeceleration);
}

float SlowDown(float speed, float dt, float peak) {
    // The negated test also catches NaN, which fails every comparison.
    if (!(speed > 0.f) || !std::isfinite(speed)) return 0.f;
    float next = speed - Deceleration(std::max(peak, speed)) * std::max(dt, 0.f);
    return next < kRestSpeed ? 0.f : next;
}

float NextPeak(float peak, float speed) {
    if (!(speed >= kRestSpeed) || !std::isfinite(speed)) return 0.f;
    return std::isfinite(peak) ? std::max(peak, speed) : speed;
}

Vec3 CapShot(Vec3 before, Vec3 after, float fullSpeed) {
    // With a full shot of 10, a ball going 4 that would leave at 13 is scaled by 10 / 13, keeping
    // its direction; one already boosted to 14 may keep 14.
    float cap = std::max(fullSpeed, std::hypot(before.x, before.z));
    float speed = std::hypot(after.x, after.z);
    if (!(speed > cap) || !std::isfinite(speed)) return after;
    float k = cap / speed;
    return {after.x * k, after.y, after.z * k};
}

Vec3 RollingSpin(Vec3 v) { return Vec3{v.z, 0.f, -v.x} * (1.f / kRadius); }

float RestDistance(float speed, float peak) {
    // The physics moves the ball by the speed after each step's slowing.
    float d = 0.f;
    peak = NextPeak(peak, speed);
    for (int i = 0; i < 100000 && speed > 0.f; ++i) {
        speed = SlowDown(speed, kStep, peak);
        d += speed * kStep;
    }
    return d;
}

size_t PredictPath(Vec3 from, Vec3 v, float spacing, std::span<Vec3> out, float peak) {
    if (out.empty()) return 0;
    float speed = std::hypot(v.x, v.z);
    if (!(speed > 0.f) || !std::isfinite(speed) || !(spacing > 0.f)) {
        out[0] = from;
        return 1;
    }
    Vec3 dir{v.x / speed, 0.f, v.z / speed};
    // The same steps as the physics, summed up to the resting place; dots at even spacing.
    float total = RestDistance(speed, peak);
    size_t n = 0;
    // One slot stays free for the resting place: spacing 0.9 and a total of 2 give points at 0.9,
    // 1.8 and 2.
    for (float at = spacing; at < total && n + 1 < out.size(); at += spacing)
        out[n++] = from + dir * at;
    out[n++] = from + dir * total;
    return n;
}

Roll PredictRoll(Vec3 from, Vec3 v, float spacing, std::span<Vec3> out, GroundTest ground,
                 const void* context, float peak) {
    Roll r;
    if (out.empty()) return r;
    float speed = std::hypot(v.x, v.z);
    if (!ground || !(speed > 0.f) || !std::isfinite(speed) || !(spacing > 0.f)) {
        r.points = PredictPath(from, v, spacing, out, peak);
        return r;
    }
    Vec3 dir{v.x / speed, 0.f, v.z / speed};
    Vec3 at = from;
    float sinceDot = 0.f;
    peak = NextPeak(peak, speed);
    auto onGround = [&](Vec3 p) { return ground(context, p.x, p.z); };
    for (int step = 0; step < 100000 && speed > 0.f; ++step) {
        speed = SlowDown(speed, kStep, peak);
        float move = speed * kStep;
        Vec3 next = at + dir * move;
        if (!onGround(next)) {
            // How wide is the gap along the way (up to 4 m; wider is never crossed)?
            float gap = 0.f;
            while (gap < 4.f && !onGround(next + dir * gap)) gap += 0.1f;
            // A 2 m gap needs 3.1 * 2 + 1.5 = 7.7 m/s. A ball at 8 crosses it and rolls on at 4.4,
            // still slowed by its old peak.
            if (gap >= 4.f || speed < 3.1f * gap + 1.5f) {
                if (r.points < out.size()) out[r.points++] = next;
                r.falls = true;
                return r;
            }
            at = next + dir * (gap + 0.1f);
            speed *= 0.55f;      // the landing bounces: about half the speed is lost
            sinceDot = spacing;  // a dot where it lands
        } else {
            at = next;
            sinceDot += move;
        }
        // The last slot is held back, so the edge or resting point written at the end has room.
        if (sinceDot >= spacing && r.points + 1 < out.size()) {
            out[r.points++] = at;
            sinceDot = 0.f;
        }
    }
    if (r.points < out.size()) out[r.points++] = at;
    return r;
}

}  // namespace wm::BallRoll
