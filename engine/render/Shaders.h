// GLSL sources of the renderer. Bodies only: GlUtil prepends the version and precision lines.
// Every shader stays inside what OpenGL ES 3.0 accepts (no implicit int/float conversions,
// explicit precision, no geometry stages, no border clamping).
#pragma once

#include <string>
#include <string_view>

namespace wm::shaders {

// Mesh shader features; each combination compiles to its own program (MeshDefines).
inline constexpr int kUnlit = 1;
inline constexpr int kMetallic = 2;
inline constexpr int kWater = 4;
inline constexpr int kSparkle = 8;
inline constexpr int kReceiveShadow = 16;
inline constexpr int kTextured = 32;
inline constexpr int kFog = 64;
inline constexpr int kPattern = 128;
// "#define NAME 1" lines for the features in `key`, put before the mesh shader bodies.
std::string MeshDefines(int key);

// Interface vertex modes (aParams2.w).
inline constexpr float kUiRect = 0.f;
inline constexpr float kUiShadow = 1.f;
inline constexpr float kUiImage = 2.f;
inline constexpr float kUiText = 3.f;

extern const std::string_view kMeshVS;
extern const std::string_view kParticleVS;
extern const std::string_view kMeshFS;
extern const std::string_view kShadowVS;
extern const std::string_view kShadowFS;
extern const std::string_view kSkyVS;
extern const std::string_view kSkyFS;
extern const std::string_view kUiVS;
extern const std::string_view kUiFS;
extern const std::string_view kPostVS;
extern const std::string_view kFxaaFS;
extern const std::string_view kCopyFS;

}  // namespace wm::shaders
