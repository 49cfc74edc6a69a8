// How the ball rolls out after a shot: a steady rolling resistance instead of drag, so a shot
// slows evenly and stops, with no long crawl at the end. How hard it slows follows the fastest
// the ball has gone since it last rested (its roll's peak): a roll's length grows in step with
// its peak speed (a full shot 16 m), not with its square, so a finger's error costs a metre or
// two rather than three or four; and even the weakest shot rolls a visible 0.3 m. The ball
// controller applies it every physics step; the aim preview runs the same steps ahead of time.
#pragma once

#include <cstddef>
#include <span>

#include "engine/core/Math.h"

namespace wm::BallRoll {

// The length (m) of a roll on flat ground: kMinRoll up to a peak of kKneeSpeed (m/s), then
// kRollPerSpeed metres more per m/s: a full shot (10 m/s) rolls 16 m and rests after 3.2 s.
constexpr float kMinRoll = 0.3f;
constexpr float kKneeSpeed = 1.4f;
constexpr float kRollPerSpeed = 1.83f;
// The slowing's bounds (m/s²): a faster roll (a boost, a slope) slows no harder than a full
// shot; the weakest still comes to rest.
constexpr float kMaxDeceleration = 3.125f;
constexpr float kMinDeceleration = 0.05f;
// Below this speed (m/s) the ball is stopped dead: a resting ball never creeps.
constexpr float kRestSpeed = 0.05f;
// The ball's radius in metres (skins are drawn to it).
constexpr float kRadius = 0.5f;
// Seconds of game time of one physics step.
constexpr float kStep = 0.02f;

// Metres a roll from `peak` (m/s) goes on flat ground.
float RollLength(float peak);
// The slowing (m/s²) of a roll whose peak speed is `peak`.
float Deceleration(float peak);

// The ground speed after one step of `dt` seconds that starts at `speed`, in a roll whose
// peak is `peak`.
float SlowDown(float speed, float dt, float peak);

// The peak of a roll after a step at `speed`: it grows with the speed and starts afresh once
// the ball rests.
float NextPeak(float peak, float speed);

// The ground velocity a shot leaves: `after` (the velocity with the shot's impulse added),
// no faster on the ground than a full shot from rest (`fullSpeed`) or than the ball already
// went (`before`). Shots steer a rolling ball; they never add up past a full shot.
Vec3 CapShot(Vec3 before, Vec3 after, float fullSpeed);

// The spin (rad/s, world axes) of a ball rolling without slipping at velocity `v`.
Vec3 RollingSpin(Vec3 v);

// Metres a ball rolls on flat ground from `speed` until it rests, in a roll whose peak so far
// is `peak` (0 for a ball at rest).
float RestDistance(float speed, float peak = 0.f);

// Fills `out` with points every `spacing` metres along the straight roll from `from` with the
// ground velocity `v` (y ignored), the last one where the ball comes to rest. Returns how
// many were written (at most out.size()).
size_t PredictPath(Vec3 from, Vec3 v, float spacing, std::span<Vec3> out, float peak = 0.f);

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
                 const void* context, float peak = 0.f);

}  // namespace wm::BallRoll
