/*
 * Keeps a pickup-sized bob going by chaining tweens: each finished move flips the target and
 * starts the next.
 */
#include "game/gameplay/Diamond.h"

#include "engine/core/Engine.h"

namespace wm {

void Diamond::Start() {
    _Speed = Random::Range(0.5f, 1.0f);
    _Point1 = transform().position().y;
    _Point2 = _Point1 + kBobHeight;
    _EndPoint = _Point2;
    Move();
}

void Diamond::Move() {
    _MoveTween =
        Tweens::DOMoveY(transform(), _EndPoint, _Speed).SetEase(Ease::Flash).OnComplete([this] {
            // Exact comparison works because the target is assigned straight from these two
            // heights.
            _EndPoint = _EndPoint == _Point2 ? _Point1 : _Point2;
            Move();
        });
}

}  // namespace wm
