/*
 * Shuttles an object between two positions by chaining tweens. The positions are copied at the
 * start, so later movement of the marker transforms does not shift the route.
 */
#include "game/gameplay/ObstacleMove.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace wm {

namespace {
constexpr float kSamePoint = 9.9999994e-11f;  // 0.00001 squared, in single precision
}  // namespace

void ObstacleMove::Start() {
    if (_Move) SetMovePositions();
}

void ObstacleMove::SetMovePositions() {
    if (!_Point1 || !_Point2) {
        Debug::LogErrorf("moving obstacle '{}' lacks a point; it stays", name());
        return;
    }
    _point1 = _Point1->position();
    _point2 = _Point2->position();
    _EndPoint = _point1;
    Move();
}

void ObstacleMove::Move() {
    Tweens::DOMove(transform(), _EndPoint, _Speed).SetEase(Ease::Linear).OnComplete([this] {
        // Arriving at point 2 sends it to point 1; any other target leads to point 2.
        _EndPoint = (_EndPoint - _point2).sqrMagnitude() < kSamePoint ? _point1 : _point2;
        Move();
    });
}

}  // namespace wm
