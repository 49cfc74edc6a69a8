// A breakable obstacle that bobs 0.5 m up and down for ever, each way taking a random time.
#pragma once

#include "engine/tween/Tween.h"
#include "game/gameplay/BaseObstacles.h"

namespace wm {

class Diamond : public BaseObstacles {
  public:
    float _Speed = 0.f;     // seconds of one bob, drawn from [0.5, 1] at the first active frame
    float _Point1 = 0.f;    // lower world y (the start height)
    float _Point2 = 0.f;    // upper world y, _Point1 + 0.5
    float _EndPoint = 0.f;  // target height of the current bob
    TweenHandle _MoveTween;

    void Start() override;
    void Move();

    static constexpr float kBobHeight = 0.5f;
};

}  // namespace wm
