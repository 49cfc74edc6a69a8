// Internal to engine/physics (never include it from outside): conversions between our value
// types and Bullet's, input sanitizing, and the Bullet shape built for one collider.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

#include "engine/physics/PhysicsTypes.h"

namespace wm::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A unit quaternion for any input: zero-length or non-finite rotations become identity.
Quat SanitizeRotation(Quat q);

// Smallest size (metres) any collider dimension is clamped to, so a scale of 0 stays safe.
inline constexpr float kMinDimension = 1e-3f;

// The Bullet shape of a collider at the given scale (the product of body and collider scale;
// signs are ignored). Null, with an error logged, when the definition cannot make a shape
// (a hull without a single finite point).
std::unique_ptr<btCollisionShape> MakeShape(const ColliderDef& def, Vec3 scale);

// Rough volume (m³) of a shape, from its bounding box; used to share a body's mass out among
// its colliders.
float ShapeVolume(const btCollisionShape& shape);

}  // namespace wm::physics_detail
