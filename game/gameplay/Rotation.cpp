/*
 * Turns the object a little each frame, scaled by frame time so the speed does not depend on frame
 * rate.
 */
#include "game/gameplay/Rotation.h"

#include "engine/core/Engine.h"

namespace wm {

void Rotation::Update() {
    float angle = -(Time::deltaTime() * _Speed);
    if (_X)
        transform().Rotate(Vec3::right(), angle);
    else if (_Y)
        transform().Rotate(Vec3::up(), angle);
    else if (_Z)
        transform().Rotate(Vec3::forward(), angle);
}

}  // namespace wm
