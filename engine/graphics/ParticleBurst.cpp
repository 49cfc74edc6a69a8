#include "engine/graphics/ParticleBurst.h"

#include <algorithm>
#include <cmath>

namespace wm {

namespace {

// Small deterministic generator, so a burst replays identically from its seed.
struct Pcg {
    uint64_t state;
    explicit Pcg(uint32_t seed) : state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    uint32_t Next() {
        uint64_t old = state;
        state = old * 6364136223846793005ull + 1442695040888963407ull;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    float Unit() { return (Next() >> 8) * (1.f / 16777216.f); }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Unit(); }
};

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
    if (!(settings_.duration > 0.01f)) settings_.duration = 0.8f;
    const auto& colors = settings_.colors.empty() ? DefaultColors() : settings_.colors;
    Pcg rng(seed);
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
        if (p.spinAxis.sqrMagnitude() < 0.5f) p.spinAxis = Vec3::up();
        p.spinSpeed = settings_.spin * rng.Range(0.5f, 1.5f) * (rng.Unit() < 0.5f ? -1.f : 1.f);
        p.angle = rng.Range(0, 360);
        // Pieces die at slightly different times; the longest lives the whole duration.
        p.life = settings_.duration * (i == 0 ? 1.f : rng.Range(0.7f, 1.f));
        p.size = settings_.size * rng.Range(0.7f, 1.3f);
        p.color = colors[rng.Next() % colors.size()];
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
