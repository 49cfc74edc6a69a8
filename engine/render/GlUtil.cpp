/*
 * Compiles shader stages, links them into a program and remembers where its uniforms are. Build
 * compiles both stages through Compile and swaps the new program in only after it links, so a
 * failed rebuild leaves the previous program and its cached locations working.
 */
#include "engine/render/GlUtil.h"

#include <vector>

#include "engine/core/Log.h"

namespace wm::gl {

namespace {

GLuint Compile(GLenum stage, std::string_view name, std::string_view body) {
    GLuint s = glCreateShader(stage);
    const char* parts[2] = {kShaderHeader.data(), body.data()};
    GLint lens[2] = {static_cast<GLint>(kShaderHeader.size()), static_cast<GLint>(body.size())};
    // Explicit lengths are passed because a string_view need not end in a zero byte.
    glShaderSource(s, 2, parts, lens);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one byte, so log.data() is a valid empty string even when the driver reports no
        // log.
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        Debug::LogErrorf("Renderer: {} {} shader does not compile: {}", name,
                         stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

bool Program::Build(std::string_view name, std::string_view vs, std::string_view fs) {
    GLuint v = Compile(GL_VERTEX_SHADER, name, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, name, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion and goes away with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        Debug::LogErrorf("Renderer: {} program does not link: {}", name, log.data());
        glDeleteProgram(p);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = p;
    // Locations belong to one linked program, so the old ones mean nothing now.
    locs_.clear();
    return true;
}

GLint Program::Loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    // A missing uniform's -1 is cached too; glUniform calls ignore that location.
    locs_.emplace(name, l);
    return l;
}

}  // namespace wm::gl
