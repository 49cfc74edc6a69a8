// Moves its object back and forth between two points for ever (first to point 1).
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace wm {

class ObstacleMove : public Behaviour {
  public:
    bool _Move = false;               // whether the object moves at all
    float _Speed = 3.f;               // seconds of one move from point to point
    Ref<Transform> _Point1, _Point2;  // read once, at the first active frame

    Vec3 _point1, _point2;  // captured world positions
    Vec3 _EndPoint;         // target of the current move

    void Start() override;
    void Move();

  private:
    void SetMovePositions();
};

}  // namespace wm
