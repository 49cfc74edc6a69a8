// GPU copies of meshes, textures and the font atlas, kept while their owners live.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/RendererImpl.h"

namespace wm {

GpuMesh* Renderer::Impl::MeshFor(const MeshPtr& mesh) {
    if (!mesh || mesh->vertices.empty() || mesh->indices.empty()) return nullptr;
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) {
        if (!it->second.owner.expired()) {
            it->second.lastUsed = frameNo;
            return it->second.vao ? &it->second : nullptr;  // no VAO: refused at upload
        }
        // Same address, new mesh: the old one died.
        Release(it->second);
        meshes.erase(it);
    }
    // Indices past the vertex list would read outside the buffer on the GPU: refuse the mesh.
    const uint32_t n = static_cast<uint32_t>(mesh->vertices.size());
    for (uint32_t i : mesh->indices) {
        if (i >= n) {
            Debug::LogErrorf("Renderer: mesh '{}' has index {} past its {} vertices; not drawn",
                             mesh->name, i, n);
            GpuMesh& bad = meshes[mesh.get()];
            bad.owner = mesh;
            bad.lastUsed = frameNo;
            return nullptr;
        }
    }
    GpuMesh g;
    g.owner = mesh;
    g.lastUsed = frameNo;
    g.boundsMin = g.boundsMax = mesh->vertices[0].position;
    for (const Vertex& v : mesh->vertices) {
        g.boundsMin = {std::min(g.boundsMin.x, v.position.x), std::min(g.boundsMin.y, v.position.y),
                       std::min(g.boundsMin.z, v.position.z)};
        g.boundsMax = {std::max(g.boundsMax.x, v.position.x), std::max(g.boundsMax.y, v.position.y),
                       std::max(g.boundsMax.z, v.position.z)};
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh->vertices.size() * sizeof(Vertex), mesh->vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.size() * sizeof(uint32_t),
                 mesh->indices.data(), GL_STATIC_DRAW);
    const struct {
        GLuint loc;
        GLint n;
        size_t off;
    } attrs[] = {{0, 3, offsetof(Vertex, position)},
                 {1, 3, offsetof(Vertex, normal)},
                 {2, 4, offsetof(Vertex, color)},
                 {3, 2, offsetof(Vertex, uv)}};
    for (auto& a : attrs) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, sizeof(Vertex), GlOffset(a.off));
    }
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());

    // Shadow copy: unique positions (bit-exact matches) and remapped indices.
    struct PosHash {
        size_t operator()(const Vec3& p) const {
            uint32_t b[3];
            std::memcpy(b, &p, sizeof b);
            return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^
                   (size_t(b[2]) * 83492791u);
        }
    };
    struct PosEq {
        bool operator()(const Vec3& a, const Vec3& b) const {
            // Bit-exact on purpose: it pairs with a hash of the same bytes.
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
        }
    };
    std::unordered_map<Vec3, uint32_t, PosHash, PosEq> unique;
    std::vector<Vec3> positions;
    std::vector<uint32_t> remap(mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        auto [it2, fresh] =
            unique.try_emplace(mesh->vertices[i].position, static_cast<uint32_t>(positions.size()));
        if (fresh) positions.push_back(mesh->vertices[i].position);
        remap[i] = it2->second;
    }
    std::vector<uint32_t> shadowIdx(mesh->indices.size());
    for (size_t i = 0; i < shadowIdx.size(); ++i) shadowIdx[i] = remap[mesh->indices[i]];
    glGenVertexArrays(1, &g.shadowVao);
    glBindVertexArray(g.shadowVao);
    glGenBuffers(1, &g.shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
    glBufferData(GL_ARRAY_BUFFER, positions.size() * sizeof(Vec3), positions.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.shadowIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.shadowIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, shadowIdx.size() * sizeof(uint32_t), shadowIdx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glBindVertexArray(0);
    return &(meshes[mesh.get()] = g);
}

void Renderer::Impl::Release(GpuMesh& m) {
    GLuint vaos[2] = {m.vao, m.shadowVao};
    GLuint bufs[4] = {m.vbo, m.ibo, m.shadowVbo, m.shadowIbo};
    glDeleteVertexArrays(2, vaos);
    glDeleteBuffers(4, bufs);
    m = GpuMesh{};
}

GLuint Renderer::Impl::TextureFor(const TexturePtr& tex) {
    if (!tex) return whiteTex;
    GpuTexture* g = nullptr;
    auto it = textures.find(tex.get());
    if (it != textures.end()) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            textures.erase(it);
        } else {
            g = &it->second;
        }
    }
    if (g && g->version == tex->version()) {
        g->lastUsed = frameNo;
        return g->tex;
    }
    if (!g) {
        g = &textures[tex.get()];
        g->owner = tex;
        glGenTextures(1, &g->tex);
    }
    g->version = tex->version();
    g->lastUsed = frameNo;
    const ImageRGBA& img = tex->image();
    // Premultiply so filtering never bleeds dark fringes from transparent pixels.
    std::vector<uint8_t> px(img.pixels.size());
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        unsigned a = img.pixels[i + 3];
        px[i] = static_cast<uint8_t>((img.pixels[i] * a + 127) / 255);
        px[i + 1] = static_cast<uint8_t>((img.pixels[i + 1] * a + 127) / 255);
        px[i + 2] = static_cast<uint8_t>((img.pixels[i + 2] * a + 127) / 255);
        px[i + 3] = static_cast<uint8_t>(a);
    }
    const TextureSettings& s = tex->settings();
    glBindTexture(GL_TEXTURE_2D, g->tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    if (s.mipmaps) {
        if (software) {
            // A software rasteriser makes mipmaps with a blit whose shader it compiles first
            // (about 50 ms for the first image of each shape); a box filter here is instant.
            UploadMipChain(px, img.width, img.height);
        } else {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }
    GLint mag = s.linear ? GL_LINEAR : GL_NEAREST;
    GLint min = s.mipmaps ? (s.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g->tex;
}

void Renderer::Impl::UploadMipChain(std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> next;
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const auto at = [&](int xx, int yy) {
                    return (static_cast<size_t>(yy) * static_cast<size_t>(w) +
                            static_cast<size_t>(xx)) *
                           4;
                };
                const size_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
                const size_t o =
                    (static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4;
                for (size_t k = 0; k < 4; ++k)
                    next[o + k] = static_cast<uint8_t>(
                        (unsigned{px[a + k]} + px[b + k] + px[c + k] + px[d + k] + 2) / 4);
            }
        }
        px.swap(next);
        w = nw, h = nh;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
}

void Renderer::Impl::UpdateFontTexture() {
    const AlphaImage& a = fonts->atlas();
    if (a.width <= 0 || a.height <= 0 || fontVersion == fonts->version()) return;
    fontVersion = fonts->version();
    glBindTexture(GL_TEXTURE_2D, fontTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (a.width != fontW || a.height != fontH) {
        // Blank below the rows in use: a software rasteriser then never touches that memory.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     nullptr);
        fontW = a.width, fontH = a.height;
    }
    const int rows = std::min(a.height, static_cast<int>(a.pixels.size() / size_t(a.width)));
    if (rows > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, a.width, rows, GL_RED, GL_UNSIGNED_BYTE,
                        a.pixels.data());
}

void Renderer::Impl::SweepCaches() {
    // Drop GPU copies whose owners are gone (checked every couple of seconds).
    if (frameNo % 120 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            Release(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace wm
