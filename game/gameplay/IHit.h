// The interface of everything the ball can hit. The contact handler finds it on the hit
// object (or, for animals, two levels up) and calls Hit(); each implementer decides the effect.
#pragma once

namespace wm {

class IHit {
  public:
    virtual ~IHit() = default;
    virtual void Hit() = 0;
};

}  // namespace wm
