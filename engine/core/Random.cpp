// The Random facade: every draw comes from the current engine's seeded generator, so a seeded
// run repeats.
#include "engine/core/Engine.h"

namespace wm {

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    uint64_t r = Engine::Current().rng().Below(span);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

float Random::Range(float min, float max) {
    double u =
        static_cast<double>(Engine::Current().rng().Next() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

float Random::value() { return Range(0.f, 1.f); }

}  // namespace wm
