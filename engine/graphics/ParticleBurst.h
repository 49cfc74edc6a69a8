// Burst of confetti pieces (small cubes or flat squares) that fly out and fall, advanced
// with game time. GL-free state: the renderer only draws the pieces it is handed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/RenderTypes.h"

namespace wm {

struct BurstSettings {
    int count = 40;               // pieces, clamped to 1..500
    float duration = 0.8f;        // seconds of game time until the last piece is gone
    float speed = 4.5f;           // metres per second outwards, varied +-40 % per piece
    float upward = 3.f;           // extra upward speed at the start, m/s
    float gravity = 12.f;         // m/s^2 downwards
    float size = 0.16f;           // edge length in metres, shrinking to nothing at the end
    float spin = 540.f;           // degrees per second, varied per piece
    bool flat = false;            // flat squares (confetti) instead of cubes
    std::vector<Color> colors{};  // picked at random; empty: the game's block palette
};

class ParticleBurst {
  public:
    // Starts (or restarts) a burst at `origin` (world metres). The same seed gives the same
    // burst, piece by piece.
    void Play(Vec3 origin, const BurstSettings& settings = {}, uint32_t seed = 1);
    // Moves the pieces on by `dt` seconds of game time (negative or absurd steps are clamped).
    void Advance(float dt);
    bool IsPlaying() const { return playing_; }
    float elapsed() const { return elapsed_; }
    // Appends the live pieces for this frame.
    void AppendTo(std::vector<Particle>& out) const;
    void Stop() { playing_ = false; }

  private:
    struct Piece {
        Vec3 position, velocity, spinAxis;
        float spinSpeed = 0, angle = 0, life = 1, size = 0.1f;
        Color color;
    };
    std::vector<Piece> pieces_;
    BurstSettings settings_;
    float elapsed_ = 0;
    bool playing_ = false;
};

}  // namespace wm
