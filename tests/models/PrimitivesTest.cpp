/*
 * Builds procedural meshes and checks them against geometry worked out by hand. A table of builder
 * lambdas feeds solids through one loop that tests soundness, closure, facing, volume and triangle
 * count. The MeshBuilder tests then place, scale and paint such meshes and measure the built
 * result with the same helpers. The last test checks a rotation helper from the kit. Tests share
 * no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/graphics/Primitives.h"
#include "game/models/Kit.h"
#include "tests/models/MeshCheck.h"

namespace wm {
namespace {

using namespace Primitives;
using test::ExpectSoundMesh;
using test::NormalSum;
using test::SignedVolume;

struct SolidCase {
    const char* name;
    // Called inside the loop, so a failure while building is already labelled with the case name.
    std::function<MeshData()> make;
    // 0 skips the comparison, but the mesh must still be closed and have a positive volume.
    float volume;      // exact volume of the smooth shape
    float tolerance;   // relative; low-poly facets cut into round shapes
    size_t triangles;  // 0: not checked
};

TEST(Primitives, ClosedSolidsAreSoundOutwardAndOfTheRightVolume) {
    const float pi = kPi;
    // Counts follow from the segments. The UV sphere has one triangle per segment in each pole row
    // and two in the 8 rows between: 2*16 + 8*32 = 288. Each icosphere level multiplies 20 by 4.
    const std::vector<SolidCase> cases = {
        {"box",
         [] {
             return Box({1, 2, 3});
         },
         6.f, 1e-4f, 12},
        {"bevel box",
         [] {
             // The expected 44 is 6 faces and 12 edge strips of two triangles each, plus 8 corner
             // triangles.
             return BevelBox({1, 1, 1}, 0.1f);
         },
         0.95f, 0.01f, 44},
        {"uv sphere", [] { return UVSphere(0.5f, 16, 10); }, 4.f / 3.f * pi * 0.125f, 0.06f,
         2 * 16 * 9},
        {"icosphere 0", [] { return Icosphere(1, 0); }, 4.f / 3.f * pi, 0.4f, 20},
        {"icosphere 2", [] { return Icosphere(1, 2); }, 4.f / 3.f * pi, 0.05f, 320},
        {"cylinder", [] { return Cylinder(0.5f, 2, 24); }, pi * 0.25f * 2, 0.02f, 24 * 4},
        {"cone", [] { return Cone(1, 3, 32); }, pi * 3 / 3.f, 0.02f, 64},
        {"frustum", [] { return Frustum(1, 0.5f, 1, 32); }, pi / 3.f * (1 + 0.5f + 0.25f), 0.02f,
         32 * 4},
        {"capsule", [] { return Capsule(0.5f, 2, 24, 8); },
         pi * 0.25f * 1 + 4.f / 3.f * pi * 0.125f, 0.03f, 0},
        {"torus", [] { return Torus(1, 0.25f, 32, 12); }, 2 * pi * pi * 1 * 0.0625f, 0.07f,
         32 * 12 * 2},
        {"wedge",
         [] {
             // Half of a 1 x 1 x 2 box, with two triangular ends and three quads: 2 + 6 = 8
             // triangles.
             return Wedge({1, 1, 2});
         },
         1.f, 1e-4f, 8},
        {"lathe barrel",
         [] {
             // The profile starts and ends on the axis (x = 0), which is what closes the barrel at
             // both ends.
             return Lathe({{0, -1}, {1, -1}, {1.2f, 0}, {1, 1}, {0, 1}}, 48);
         },
         0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m = c.make();
        ExpectSoundMesh(m, c.name);
        // Area-weighted facet normals cancel out over a closed surface, so a hole leaves a
        // remainder.
        EXPECT_LT(NormalSum(m).magnitude(), 1e-3f) << "surface not closed";
        float v = SignedVolume(m);
        EXPECT_GT(v, 0) << "facets face inwards";
        if (c.volume > 0) {
            // The tolerance is relative: the 20-sided icosphere holds about 2.54 against the
            // sphere's 4.19, hence its 0.4.
            EXPECT_NEAR(v, c.volume, c.volume * c.tolerance);
        }
        if (c.triangles) {
            EXPECT_EQ(TriangleCount(m), c.triangles);
        }
    }
}

TEST(Primitives, BoundsMatchTheRequestedSizes) {
    auto box = Box({1, 2, 3});
    EXPECT_EQ(box.boundsMin, (Vec3{-0.5f, -1, -1.5f}));
    EXPECT_EQ(box.boundsMax, (Vec3{0.5f, 1, 1.5f}));
    auto sphere = Icosphere(0.5f, 2);
    // Vertices added by subdivision must be pushed out to the radius; left on a flat edge they
    // would fall short.
    for (auto& v : sphere.vertices) EXPECT_NEAR(v.position.magnitude(), 0.5f, 1e-5f);
    auto cone = Cone(1, 2, 8);
    EXPECT_NEAR(cone.boundsMin.y, -1, 1e-6f);
    EXPECT_NEAR(cone.boundsMax.y, 1, 1e-6f);
    // The height includes both caps, which is why the volume case above counts a straight part of
    // only 2 - 2 * 0.5 = 1.
    auto capsule = Capsule(0.25f, 1.5f, 12, 4);
    EXPECT_NEAR(capsule.boundsMax.y - capsule.boundsMin.y, 1.5f, 1e-5f);
}

TEST(Primitives, PlaneFacesUpWithRepeatingUVs) {
    auto p = Plane({4, 6}, 2, 3, {2, 3});
    ExpectSoundMesh(p, "plane");
    // 2 x 3 cells of two triangles each.
    EXPECT_EQ(TriangleCount(p), 12u);
    float maxU = 0, maxV = 0;
    for (auto& v : p.vertices) {
        EXPECT_EQ(v.normal, (Vec3{0, 1, 0}));
        maxU = std::max(maxU, v.uv.x);
        maxV = std::max(maxV, v.uv.y);
    }
    EXPECT_FLOAT_EQ(maxU, 2);
    EXPECT_FLOAT_EQ(maxV, 3);
    EXPECT_FLOAT_EQ(p.boundsMax.x, 2);
    EXPECT_FLOAT_EQ(p.boundsMax.z, 3);
}

TEST(Primitives, SillySegmentCountsStillGiveSoundMeshes) {
    ExpectSoundMesh(UVSphere(1, -4, 0), "sphere");
    ExpectSoundMesh(Cylinder(1, 1, 1), "cylinder");
    ExpectSoundMesh(Torus(1, 0.2f, 0, -1), "torus");
    ExpectSoundMesh(Icosphere(1, 99), "icosphere");  // clamped to 4
    // Four subdivisions give 4^4 = 256 triangles per starting face.
    EXPECT_EQ(TriangleCount(Icosphere(1, 99)), 20u * 256u);
    ExpectSoundMesh(Plane({1, 1}, 0, -3), "plane");
    // A single profile point spans no surface, so the result is empty rather than degenerate.
    EXPECT_TRUE(Lathe({{1, 0}}, 8).indices.empty());
}

TEST(MeshBuilder, PlacedPiecesKeepOutwardFacetsUnderScaleRotationAndMirror) {
    struct Case {
        const char* name;
        Vec3 scale;
        Quat rot;
    };
    // A negative scale product turns facets inside out. {-1, 1, 1} needs its winding swapped,
    // while {-1, -2, 1} has product 2 and must keep it.
    const Case cases[] = {
        {"stretched", {1, 3, 0.5f}, Quat::Euler(20, 45, 10)},
        {"mirrored x", {-1, 1, 1}, Quat::identity()},
        {"mirrored twice", {-1, -2, 1}, Quat::Euler(0, 90, 0)},
    };
    for (auto& c : cases) {
        MeshBuilder b;
        b.Add(Icosphere(0.5f, 1), {3, 0, 0}, c.rot, c.scale);
        MeshData m = b.Build(c.name);
        ExpectSoundMesh(m, c.name);
        // Volume is translation-free for a closed mesh, and scales with |det|.
        float det = std::fabs(c.scale.x * c.scale.y * c.scale.z);
        // Comparing with the same low-poly sphere, not the formula, keeps facet error out of the
        // result.
        EXPECT_NEAR(SignedVolume(m), SignedVolume(Icosphere(0.5f, 1)) * det, 1e-3f) << c.name;
        // Minimum plus maximum is twice the centre: 2 * 3 = 6.
        EXPECT_NEAR(m.boundsMin.x + m.boundsMax.x, 6, 0.05f * 3) << c.name;
    }
}

TEST(MeshBuilder, FlattenedPiecesAreDroppedAndColoursKept) {
    MeshBuilder b;
    // With x and y both zero the box collapses to a line, so no facet has any area.
    b.Add(Box({1, 1, 1}), {}, Quat::identity(), {0, 0, 1});
    EXPECT_TRUE(b.empty());
    b.Add(Box({1, 1, 1}), {}, Quat::identity(), {1, 0, 1});
    EXPECT_EQ(b.triangleCount(), 4u);  // only the squashed top and bottom keep an area
    b = MeshBuilder();
    b.Add(Box({1, 1, 1}, Color::Hex(0xFF0000)));
    // Pieces keep their order, so the first and last vertices below belong to different boxes.
    b.AddColored(Box({1, 1, 1}), Color::Hex(0x00FF00), {2, 0, 0});
    MeshData m = b.Build("two boxes");
    EXPECT_EQ(TriangleCount(m), 24u);
    EXPECT_EQ(m.vertices.front().color, Color::Hex(0xFF0000));
    EXPECT_EQ(m.vertices.back().color, Color::Hex(0x00FF00));
    EXPECT_FLOAT_EQ(m.boundsMax.x, 2.5f);
    EXPECT_EQ(m.name, "two boxes");
}

TEST(MeshBuilder, PaintColoursFacetsByPosition) {
    MeshBuilder b;
    b.Add(Box({1, 1, 1}));
    // Holds 12, the index of the second box's first triangle.
    size_t first = b.triangleCount();
    b.Add(Box({1, 1, 1}), {0, 2, 0});
    // Only the second box, split at its middle height.
    b.Paint([](Vec3 c, Vec3) { return c.y > 2 ? Color::Hex(0xFF0000) : Color::Hex(0x0000FF); },
            first);
    MeshData m = b.Build("painted");
    int white = 0, red = 0, blue = 0;
    for (auto& v : m.vertices) {
        white += v.color == Color::white();
        red += v.color == Color::Hex(0xFF0000);
        blue += v.color == Color::Hex(0x0000FF);
    }
    // 12 triangles with three vertices of their own each; the untouched first box stays white.
    EXPECT_EQ(white, 36);
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(red + blue, 36);
}

TEST(Kit, AlongYCarriesUpOntoTheDirection) {
    // Straight down is the awkward direction, since the turn from up has no unique axis. The last
    // entry lies close to it, and some directions are not unit length.
    for (Vec3 d : {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, -1, 0}, Vec3{0, 1, 0}, Vec3{1, 2, -3},
                   Vec3{-0.2f, -1, 0.1f}}) {
        Vec3 got = models::kit::AlongY(d) * Vec3{0, 1, 0};
        Vec3 want = d.normalized();
        EXPECT_NEAR(Distance(got, want), 0, 1e-4f) << d.x << "," << d.y << "," << d.z;
    }
}

}  // namespace
}  // namespace wm
