/*
 * Builds the Bullet shape for a collider definition and a scale. The sizes of the primitive shapes
 * go through AbsOr, which drops the sign and replaces non-finite values, and are then raised to a
 * minimum, so a scale of zero still gives a shape with some thickness. Boxes, cylinders and hulls
 * also get a collision margin fitted to their smallest half extent. ShapeVolume gives a positive
 * estimate for comparing the finished shapes.
 */
#include "engine/physics/BulletShapes.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"

namespace wm::physics_detail {

namespace {

// Bullet's default margin; small shapes get a smaller one so their size is kept.
constexpr float kMargin = 0.04f;

float AbsOr(float v, float fallback) { return Finite(v) ? std::fabs(v) : fallback; }

float MarginFor(float smallestHalfExtent) {
    // A fifth of the half extent, held between 0.0001 and 0.04: 0.1 gives 0.02, while 0.5 would
    // give 0.1 and is cut to 0.04.
    return std::clamp(0.2f * smallestHalfExtent, kMinDimension * 0.1f, kMargin);
}

}  // namespace

Quat SanitizeRotation(Quat q) {
    if (!Finite(q)) return Quat::identity();
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Large finite components can overflow to infinity when squared, so the sum is checked as
    // well.
    if (!(len2 > 1e-12f) || !Finite(len2)) return Quat::identity();
    // Exact unit input stays bit for bit as given.
    if (len2 == 1.f) return q;
    return q.normalized();
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderDef& def, Vec3 scale) {
    const Vec3 s{AbsOr(scale.x, 1.f), AbsOr(scale.y, 1.f), AbsOr(scale.z, 1.f)};
    const float maxS = std::max({s.x, s.y, s.z});
    // The section across the Y axis must stay round, so the larger of the x and z scales widens it
    // in both directions.
    const float radiusXZ = AbsOr(def.radius, 0.5f) * std::max(s.x, s.z);

    switch (def.shape) {
        case ShapeType::Sphere: {
            float r = std::max(AbsOr(def.radius, 0.5f) * maxS, kMinDimension);
            return std::make_unique<btSphereShape>(r);
        }
        case ShapeType::Box: {
            btVector3 half(std::max(AbsOr(def.size.x, 1.f) * s.x * 0.5f, kMinDimension * 0.5f),
                           std::max(AbsOr(def.size.y, 1.f) * s.y * 0.5f, kMinDimension * 0.5f),
                           std::max(AbsOr(def.size.z, 1.f) * s.z * 0.5f, kMinDimension * 0.5f));
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(MarginFor(std::min({half.x(), half.y(), half.z()})));
            return box;
        }
        case ShapeType::Capsule: {
            float r = std::max(radiusXZ, kMinDimension);
            float total = AbsOr(def.height, 1.f) * s.y;
            // Bullet wants the distance between the cap centres, so both radii come off the total
            // height: height 2 with radius 0.5 leaves 1.
            float cylinder = total - 2.f * r;
            // Shorter than its two caps: a capsule collapses to a sphere.
            if (cylinder < kMinDimension) return std::make_unique<btSphereShape>(r);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
        case ShapeType::Cylinder: {
            float r = std::max(radiusXZ, kMinDimension * 0.5f);
            float hh = std::max(AbsOr(def.height, 1.f) * s.y * 0.5f, kMinDimension * 0.5f);
            auto cyl = std::make_unique<btCylinderShape>(btVector3(r, hh, r));
            cyl->setMargin(MarginFor(std::min(r, hh)));
            return cyl;
        }
        case ShapeType::ConvexHull: {
            std::vector<btVector3> pts;
            pts.reserve(def.points.size());
            for (const Vec3& p : def.points) {
                if (!Finite(p)) continue;
                pts.emplace_back(p.x * s.x, p.y * s.y, p.z * s.z);
            }
            if (pts.empty()) {
                Debug::LogErrorf("physics: convex hull collider without finite points ({} given)",
                                 def.points.size());
                return nullptr;
            }
            // Bullet copies the points, so pts may go away afterwards. The stride is the size of
            // btVector3, which holds a fourth float besides x, y and z.
            auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), int(pts.size()),
                                                            int(sizeof(btVector3)));
            btVector3 lo = pts[0], hi = pts[0];
            for (const btVector3& p : pts) {
                lo.setMin(p);
                hi.setMax(p);
            }
            btVector3 ext = (hi - lo) * 0.5f;
            // A flat hull has a zero extent along one axis; it counts as 0.0005 here.
            float smallest = std::max(std::min({ext.x(), ext.y(), ext.z()}), kMinDimension * 0.5f);
            // The hull's margin lies outside its points: keep it thin.
            hull->setMargin(std::min(MarginFor(smallest), 0.01f));
            return hull;
        }
    }
    Debug::LogErrorf("physics: unknown collider shape {}", int(def.shape));
    return nullptr;
}

float ShapeVolume(const btCollisionShape& shape) {
    btTransform id;
    id.setIdentity();
    btVector3 lo, hi;
    shape.getAabb(id, lo, hi);
    btVector3 d = hi - lo;
    float v = d.x() * d.y() * d.z();
    // The fallback keeps the result above zero. The box overestimates round shapes: a sphere of
    // radius 1 counts as 8, not about 4.19.
    return Finite(v) && v > 0.f ? v : 1e-9f;
}

}  // namespace wm::physics_detail
