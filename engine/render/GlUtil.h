// Small GL helpers private to the renderer: shader programs with cached uniform locations.
// This folder is the only code that includes GL.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Math.h"

namespace wm::gl {

// Compiled and linked program; logs compile errors with the stage name. Owns the GL object.
class Program {
  public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds from stage bodies; the shared version header is prepended. False on failure.
    bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody);
    void Use() const { glUseProgram(id_); }
    GLuint id() const { return id_; }
    // Location of a uniform (-1 when the compiler removed it); cached.
    GLint Loc(const char* name);

    void Set(const char* n, int v) { glUniform1i(Loc(n), v); }
    void Set(const char* n, float v) { glUniform1f(Loc(n), v); }
    void Set(const char* n, Vec2 v) { glUniform2f(Loc(n), v.x, v.y); }
    void Set(const char* n, Vec3 v) { glUniform3f(Loc(n), v.x, v.y, v.z); }
    void Set(const char* n, Vec4 v) { glUniform4f(Loc(n), v.x, v.y, v.z, v.w); }
    void SetRgb(const char* n, Color c, float k = 1.f) {
        glUniform3f(Loc(n), c.r * k, c.g * k, c.b * k);
    }
    void SetRgba(const char* n, Color c) { glUniform4f(Loc(n), c.r, c.g, c.b, c.a); }
    void Set(const char* n, const Mat4& m) { glUniformMatrix4fv(Loc(n), 1, GL_FALSE, m.m); }
    void SetMat3(const char* n, const float* m9) { glUniformMatrix3fv(Loc(n), 1, GL_FALSE, m9); }

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locs_;
};

// Every shader starts with this: desktop GL 3.3, written so that swapping the first line for
// "#version 300 es" gives a valid OpenGL ES 3.0 shader.
inline constexpr std::string_view kShaderHeader =
#ifdef __EMSCRIPTEN__
    "#version 300 es\n"
#else
    "#version 330 core\n"
#endif
    "precision highp float;\n"
    "precision highp int;\n";

}  // namespace wm::gl
