// Mesh data on the CPU, shared by the procedural models, the scene components and the
// renderer (which uploads it once and keeps the GPU copy for the life of the Mesh).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace wm {

struct Vertex {
    Vec3 position;                 // metres, model space
    Vec3 normal;                   // unit length; flat-shaded models repeat vertices per facet
    Color color = Color::white();  // per-vertex tint, multiplied with the material colour
    Vec2 uv;                       // texture coordinates (0..1), used by scrolling textures
};

struct MeshData {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)
    Vec3 boundsMin, boundsMax;      // filled by ComputeBounds()
    void ComputeBounds();
};

// Meshes are immutable once built and shared between objects; the renderer caches the
// GPU copy keyed by the pointer.
using MeshPtr = std::shared_ptr<const MeshData>;

}  // namespace wm
