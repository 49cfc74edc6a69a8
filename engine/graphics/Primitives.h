// Low-poly mesh kit: flat-shaded primitives (box, bevelled box, spheres, lathe shapes,
// cylinder, cone, capsule, torus, wedge, plane), facet painting and a builder that merges
// placed primitives into one MeshData. GL-free: plain data for the models and the renderer.
//
// Every primitive is flat-shaded: each triangle owns its three vertices and carries its facet
// normal, so facets read as crisp low-poly planes and one mesh can carry several colours.
// Winding: clockwise seen from outside in our left-handed world, which with the plain cross
// product means Cross(b - a, c - a) points along the outward normal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/Mesh.h"

namespace wm::Primitives {

// Shapes are centred on the origin unless stated; sizes in metres; round shapes have their
// axis along +y. Segment counts are clamped to a sane range (at least 3 around).

// Axis-aligned box of full extents `size`; UVs 0..1 on every face.
MeshData Box(Vec3 size, Color color = Color::white());
// Box with chamfered edges and corners; `bevel` metres cut from each edge (clamped to fit).
MeshData BevelBox(Vec3 size, float bevel, Color color = Color::white());
// Latitude/longitude sphere: `segments` around, `rings` from pole to pole.
MeshData UVSphere(float radius, int segments, int rings, Color color = Color::white());
// Subdivided icosahedron: 20 * 4^subdivisions triangles (subdivisions clamped to 0..4).
MeshData Icosphere(float radius, int subdivisions, Color color = Color::white());
// Solid of revolution about +y. `profile` holds (radius, y) points from bottom to top; a
// radius of 0 closes the shape at that end. UV: u around, v along the profile.
MeshData Lathe(const std::vector<Vec2>& profile, int segments, Color color = Color::white());
// Closed cylinder of full `height` along y.
MeshData Cylinder(float radius, float height, int segments, Color color = Color::white());
// Truncated cone: radius `radiusBottom` at -height/2, `radiusTop` at +height/2 (either may be 0).
MeshData Frustum(float radiusBottom, float radiusTop, float height, int segments,
                 Color color = Color::white());
// Cone with its base at -height/2 and its tip at +height/2.
MeshData Cone(float radius, float height, int segments, Color color = Color::white());
// Capsule of full `height` (including both caps) along y; `capRings` latitude steps per cap.
MeshData Capsule(float radius, float height, int segments, int capRings,
                 Color color = Color::white());
// Ring in the xz plane around the y axis: tube of `minorRadius` on a circle of `majorRadius`.
MeshData Torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
               Color color = Color::white());
// Ramp prism: full extents `size`; its slope rises from the +z bottom edge to the -z top edge.
MeshData Wedge(Vec3 size, Color color = Color::white());
// Flat plane in xz facing +y, split into cellsX * cellsZ quads; UVs span 0..uvScale so a
// scrolling texture can repeat across it.
MeshData Plane(Vec2 size, int cellsX = 1, int cellsZ = 1, Vec2 uvScale = {1, 1},
               Color color = Color::white());

// Recolours each triangle from its centroid and facet normal (mesh space): stripes, dots,
// halves. Flat meshes only (three vertices per triangle, as every primitive here).
using FacetPainter = std::function<Color(Vec3 centroid, Vec3 normal)>;
void Paint(MeshData& mesh, const FacetPainter& painter);
// Sets every vertex colour.
void Recolor(MeshData& mesh, Color color);
// Number of triangles.
inline size_t TriangleCount(const MeshData& m) { return m.indices.size() / 3; }

// Collects placed pieces into one flat-shaded mesh. Each piece is scaled, rotated, then
// moved (local TRS); facet normals are recomputed after the transform, mirrored pieces keep
// their outward winding, and triangles that collapse to nothing are dropped.
class MeshBuilder {
  public:
    MeshBuilder& Add(const MeshData& piece, Vec3 position = {}, Quat rotation = Quat::identity(),
                     Vec3 scale = Vec3::one());
    // Same, with every vertex of the piece recoloured.
    MeshBuilder& AddColored(const MeshData& piece, Color color, Vec3 position = {},
                            Quat rotation = Quat::identity(), Vec3 scale = Vec3::one());
    // Recolours the triangles from `firstTriangle` on, in the builder's (merged) space.
    MeshBuilder& Paint(const FacetPainter& painter, size_t firstTriangle = 0);
    bool empty() const { return data_.vertices.empty(); }
    size_t triangleCount() const { return data_.indices.size() / 3; }
    // The merged mesh with bounds computed; the builder keeps its contents.
    MeshData Build(std::string name) const;
    // Shared, immutable copy for model parts.
    MeshPtr BuildShared(std::string name) const;

  private:
    MeshData data_;
};

}  // namespace wm::Primitives
