// The engine's one random generator: the standard 64-bit Mersenne Twister, whose draws the
// C++ standard fixes for every platform and compiler, so seeded runs (the recorded level
// scripts among them), sounds and bursts repeat. Not thread safe; share one behind a lock or
// give each thread its own. (Ids that must differ between runs, the analytics events', draw
// from the system's entropy instead: DurableAnalytics.cpp.)
#pragma once

#include <cstdint>
#include <random>

namespace wm {

class Rng {
  public:
    explicit Rng(uint64_t seed = 0) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Moves to a stream of its own for `salt`: the next draw, mixed with the salt (splitmix64's
    // finaliser), seeds the generator again. Runs from one seed then part by salt and still
    // repeat.
    void Branch(uint64_t salt) {
        uint64_t z = Next() ^ (salt * 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        engine_.seed(z ^ (z >> 31));
    }

    // 64 uniform bits.
    uint64_t Next() { return engine_(); }
    // Uniform in [0, 1), 53 bits.
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, 1) and [-1, 1) as floats, 24 bits.
    float UnitF() { return float(Next() >> 40) * 0x1.0p-24f; }
    float Signed() { return UnitF() * 2.f - 1.f; }
    // Uniform in [lo, hi); lo when the range is empty or not a number.
    float Range(float lo, float hi) { return hi > lo ? lo + (hi - lo) * UnitF() : lo; }
    // Uniform in [0, n); 0 for n == 0.
    uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace wm
