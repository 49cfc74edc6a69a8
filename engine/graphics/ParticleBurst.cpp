/*
 * Simulates a short burst of pieces and hands the live ones out as render particles. Play fills
 * the piece list and zeroes the clock, Advance moves pieces and clock by a time step, and AppendTo
 * converts the current state without changing it. They share the playing flag, so Advance and
 * AppendTo do nothing before Play or once the clock reaches the duration.
 */
#include "engine/graphics/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rng.h"

namespace wm {

namespace {

const std::vector<Color>& DefaultColors() {
    static const std::vector<Color> c = {Color::Hex(0xF6C453), Color::Hex(0x9B8CFF),
                                         Color::Hex(0xFF8FAB), Color::Hex(0x7DE3F0),
                                         Color::Hex(0x8BD36B), Color::Hex(0xFF8A3D)};
    return c;
}

}  // namespace

void ParticleBurst::Play(Vec3 origin, const BurstSettings& settings, uint32_t seed) {
    settings_ = settings;
    settings_.count = std::clamp(settings_.count, 1, 500);
    // The negated test also catches NaN, and a positive duration keeps the division by life in
    // AppendTo valid.
    if (!(settings_.duration > 0.01f)) settings_.duration = 0.8f;
    const auto& colors = settings_.colors.empty() ? DefaultColors() : settings_.colors;
    Rng rng(seed);  // a burst replays identically from its seed
    pieces_.clear();
    pieces_.reserve(settings_.count);
    for (int i = 0; i < settings_.count; ++i) {
        Piece p;
        // Directions spread over the upper hemisphere, a few nearly sideways.
        float yaw = rng.Range(0, 2 * kPi);
        float pitch = rng.Range(0.1f, 1.2f);
        Vec3 dir{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
        float speed = settings_.speed * rng.Range(0.6f, 1.4f);
        p.position = origin + dir * 0.15f;
        p.velocity = dir * speed + Vec3{0, settings_.upward * rng.Range(0.5f, 1.f), 0};
        p.spinAxis = Vec3{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)}.normalized();
        // A unit axis has squared length near 1, so a value under 0.5 means no usable direction
        // came out.
        if (p.spinAxis.sqrMagnitude() < 0.5f) p.spinAxis = Vec3::up();
        p.spinSpeed = settings_.spin * rng.Range(0.5f, 1.5f) * (rng.UnitF() < 0.5f ? -1.f : 1.f);
        p.angle = rng.Range(0, 360);
        // Pieces die at slightly different times; the longest lives the whole duration.
        p.life = settings_.duration * (i == 0 ? 1.f : rng.Range(0.7f, 1.f));
        p.size = settings_.size * rng.Range(0.7f, 1.3f);
        p.color = colors[rng.Below(colors.size())];
        pieces_.push_back(p);
    }
    elapsed_ = 0;
    playing_ = true;
}

void ParticleBurst::Advance(float dt) {
    if (!playing_) return;
    if (!(dt > 0)) return;
    dt = std::min(dt, 0.25f);
    elapsed_ += dt;
    // Exponential decay makes the drag factor independent of step size: two steps of 0.1 s
    // multiply to the same factor as one of 0.2 s.
    float drag = std::exp(-1.5f * dt);
    for (auto& p : pieces_) {
        p.velocity.y -= settings_.gravity * dt;
        p.velocity = p.velocity * drag;
        p.position += p.velocity * dt;
        p.angle = std::fmod(p.angle + p.spinSpeed * dt, 360.f);
    }
    if (elapsed_ >= settings_.duration) playing_ = false;
}

void ParticleBurst::AppendTo(std::vector<Particle>& out) const {
    if (!playing_) return;
    for (const auto& p : pieces_) {
        if (elapsed_ >= p.life) continue;
        // Age as a fraction of the piece's own life; at t = 0.8 the size factor is 1 - 0.2 / 0.4 =
        // 0.5.
        float t = elapsed_ / p.life;
        // Full size for most of the flight, then shrink away.
        float k = t < 0.6f ? 1.f : 1.f - (t - 0.6f) / 0.4f;
        Particle q;
        q.position = p.position;
        q.rotation = Quat::AngleAxis(p.angle, p.spinAxis);
        q.size = p.size * k;
        q.color = p.color;
        q.flat = settings_.flat;
        out.push_back(q);
    }
}

}  // namespace wm
