// How the ball rolls out after a shot: a steady rolling resistance instead of drag, so a shot
// slows evenly and stops, with no long crawl at the end. The ball controller applies it every
// physics step; the aim preview runs the same steps ahead of time.
#pragma once

#include <cstddef>
#include <span>

#include "engine/core/Math.h"

namespace wm::BallRoll {

// m/s² of slowing on the ground plane: a full shot (10 m/s) rolls about 16 m and rests
// after 3.2 s.
constexpr float kDeceleration = 3.125f;
// Below this speed (m/s) the ball is stopped dead: a resting ball never creeps.
constexpr float kRestSpeed = 0.1f;
// The ball's radius in metres (skins are drawn to it).
constexpr float kRadius = 0.5f;
// Seconds of game time of one physics step.
constexpr float kStep = 0.02f;

// The ground speed after one step of `dt` seconds that starts at `speed`.
float SlowDown(float speed, float dt);

// The spin (rad/s, world axes) of a ball rolling without slipping at velocity `v`.
Vec3 RollingSpin(Vec3 v);

// Metres a ball rolls on flat ground from `speed` until it rests.
float RestDistance(float speed);

// Fills `out` with points every `spacing` metres along the straight roll from `from` with the
// ground velocity `v` (y ignored), the last one where the ball comes to rest. Returns how
// many were written (at most out.size()).
size_t PredictPath(Vec3 from, Vec3 v, float spacing, std::span<Vec3> out);

// Where there is ground under a point (x, z) of the ground plane.
using GroundTest = bool (*)(const void* context, float x, float z);

// A predicted roll over the level's ground.
struct Roll {
    size_t points = 0;   // written to the output
    bool falls = false;  // it ends at an edge, into the water
};

// PredictPath over the ground `ground` reports: a gap the ball is fast enough for is flown
// over (from measured crossings: speed >= 3.1 m/s per metre of gap + 1.5 m/s, landing at about 55 %
// of the speed); a gap it is not ends the roll at the edge, falling.
Roll PredictRoll(Vec3 from, Vec3 v, float spacing, std::span<Vec3> out, GroundTest ground,
                 const void* context);

}  // namespace wm::BallRoll
