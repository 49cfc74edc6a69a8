// GPU copies of meshes, textures and the font atlas, kept while their owners live.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/RendererImpl.h"

namespace wm {

namespace {

// Vertices that are equal in every byte (the corners shared by coplanar facets of one colour,
// as across a flat water grid) become one: the vertex stage then shades each corner once.
// The triangles keep their order and their corners' order, so every facet keeps its
// provoking vertex and looks exactly as before.
void WeldVertices(const MeshData& mesh, std::vector<Vertex>& vertices,
                  std::vector<uint32_t>& indices) {
    // FNV-style hash over the vertex's 32-bit words; memcpy reads the floats' bits without
    // breaking aliasing rules.
    struct VertexHash {
        size_t operator()(const Vertex& v) const {
            uint32_t w[sizeof(Vertex) / 4];
            std::memcpy(w, &v, sizeof w);
            size_t h = 1469598103934665603ull;
            for (uint32_t x : w) h = (h ^ x) * 1099511628211ull;
            return h;
        }
    };
    struct VertexEq {
        bool operator()(const Vertex& a, const Vertex& b) const {
            // Bit-exact on purpose: it pairs with a hash of the same bytes.
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            return std::memcmp(&a, &b, sizeof(Vertex)) == 0;
        }
    };
    // Padding bytes would hold arbitrary values and make equal vertices differ in both the hash
    // and memcmp. A field added to Vertex must keep this true, and the attribute table in MeshFor
    // must follow it.
    static_assert(sizeof(Vertex) % 4 == 0 && sizeof(Vertex) == 12 * sizeof(float),
                  "Vertex holds floats only, without padding");
    // Matching by bits keeps 0.0 and -0.0 apart, and lets NaNs with the same bits match, which a
    // float comparison would not.
    std::unordered_map<Vertex, uint32_t, VertexHash, VertexEq> unique;
    unique.reserve(mesh.vertices.size());
    vertices.clear();
    vertices.reserve(mesh.vertices.size());
    std::vector<uint32_t> remap(mesh.vertices.size());
    // Corners A, B, A give vertices A, B and remap 0, 1, 0. The candidate index is the list's size
    // before the push, so it is exactly where a fresh vertex lands.
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        auto [it, fresh] =
            unique.try_emplace(mesh.vertices[i], static_cast<uint32_t>(vertices.size()));
        if (fresh) vertices.push_back(mesh.vertices[i]);
        remap[i] = it->second;
    }
    indices.resize(mesh.indices.size());
    // There is no range check here: MeshFor must have refused meshes with an index past the vertex
    // list before calling.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = remap[mesh.indices[i]];
}

// A mesh that spreads over much of a level (many triangles over tens of metres) is cut into
// a grid of clusters across its two widest axes, its triangles sorted by cluster (in their
// order within one); smaller meshes are drawn whole. Reorders `indices`.
std::vector<MeshCluster> MakeClusters(const std::vector<Vertex>& vertices,
                                      std::vector<uint32_t>& indices, Vec3 lo, Vec3 hi) {
    constexpr size_t kMinTriangles = 1024;
    constexpr float kCell = 8.f;  // metres a side, about
    constexpr int kMaxCells = 8;  // per axis
    const size_t triangles = indices.size() / 3;
    Vec3 size = hi - lo;
    const float ext[3] = {size.x, size.y, size.z};
    // The two widest axes.
    int a = 0, b = 1;
    // Strict comparisons let the lower axis win a tie, so the choice is the same on each run.
    for (int i = 1; i < 3; ++i)
        if (ext[i] > ext[a]) a = i;
    // Start b on an axis other than a; otherwise the loop below could leave both on the same one.
    b = a == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (i != a && ext[i] > ext[b]) b = i;
    // An extent of 40 by 24 metres gives 5 by 3 cells. At 100 metres the count is held at 8, so
    // cells grow to 12.5 metres instead of multiplying.
    const int na = std::clamp(static_cast<int>(ext[a] / kCell), 1, kMaxCells);
    const int nb = std::clamp(static_cast<int>(ext[b] / kCell), 1, kMaxCells);
    // An empty result means the mesh is drawn whole, and the indices are then left as they came.
    // Fewer than four cells or 1024 triangles is treated as too little to divide.
    if (triangles < kMinTriangles || indices.size() % 3 != 0 || na * nb < 4 ||
        !std::isfinite(ext[a] + ext[b]))
        return {};
    auto axis = [](Vec3 p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); };
    const float loA = axis(lo, a), loB = axis(lo, b);
    // The centroid alone picks the cell, so each triangle belongs to exactly one cluster even when
    // it reaches over a border. With nb = 3, slots 2 and 1 give cell 2 * 3 + 1 = 7.
    auto cellOf = [&](size_t t) {
        Vec3 c = (vertices[indices[t * 3]].position + vertices[indices[t * 3 + 1]].position +
                  vertices[indices[t * 3 + 2]].position) *
                 (1.f / 3.f);
        // Clamped as floats first: a stray value never reaches the int conversion.
        auto slot = [](float v, float from, float span, int n) {
            float f = span > 0.f ? (v - from) / span * static_cast<float>(n) : 0.f;
            // Written as a negation so that NaN also lands in slot 0.
            if (!(f > 0.f)) return 0;
            // A centroid on the far edge gives f == n, which the final min brings back to the last
            // slot.
            return std::min(static_cast<int>(std::min(f, static_cast<float>(n))), n - 1);
        };
        return slot(axis(c, a), loA, ext[a], na) * nb + slot(axis(c, b), loB, ext[b], nb);
    };
    std::vector<int> cell(triangles);
    for (size_t t = 0; t < triangles; ++t) cell[t] = cellOf(t);
    std::vector<uint32_t> order(triangles);
    for (size_t t = 0; t < triangles; ++t) order[t] = static_cast<uint32_t>(t);
    // Stability is what keeps the triangles of one cell in their incoming order.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t x, uint32_t y) { return cell[x] < cell[y]; });
    std::vector<uint32_t> sorted(indices.size());
    std::vector<MeshCluster> clusters;
    Vec3 cmin, cmax;
    for (size_t k = 0; k < triangles; ++k) {
        const uint32_t t = order[k];
        // A change of cell starts a new cluster, so empty cells yield none. The empty() test comes
        // first and keeps order[k - 1] from being read at k = 0.
        if (clusters.empty() || cell[t] != cell[order[k - 1]]) {
            if (!clusters.empty()) {
                clusters.back().center = (cmin + cmax) * 0.5f;
                // Half the box diagonal reaches every corner, so the sphere holds all the
                // cluster's vertices, including those outside its cell. A box of 8 by 2 by 8 gives
                // a radius of about 5.74.
                clusters.back().radius = ((cmax - cmin) * 0.5f).magnitude();
            }
            // The first field is an offset in indices, not triangles or bytes, into the sorted
            // list; the count grows as triangles are added, and centre and radius are filled in
            // when the cluster closes.
            clusters.push_back({static_cast<GLsizei>(k * 3), 0, {}, 0});
            cmin = cmax = vertices[indices[t * 3]].position;
        }
        for (int j = 0; j < 3; ++j) {
            Vec3 p = vertices[indices[t * 3 + j]].position;
            cmin = {std::min(cmin.x, p.x), std::min(cmin.y, p.y), std::min(cmin.z, p.z)};
            cmax = {std::max(cmax.x, p.x), std::max(cmax.y, p.y), std::max(cmax.z, p.z)};
            sorted[k * 3 + j] = indices[t * 3 + j];
        }
        clusters.back().count += 3;
    }
    // The last cluster has no successor to close it. The triangle minimum above guarantees that
    // there is one.
    clusters.back().center = (cmin + cmax) * 0.5f;
    clusters.back().radius = ((cmax - cmin) * 0.5f).magnitude();
    // The cluster offsets refer to the sorted order, so the caller must upload these reordered
    // indices and not the mesh's own.
    indices.swap(sorted);
    return clusters;
}

}  // namespace

namespace {
// The shadow pass's copy of a mesh: its unique positions (bit-exact matches) alone, the
// indices remapped onto them.
void UploadShadowCopy(GpuMesh& g, const std::vector<Vertex>& vertices,
                      const std::vector<uint32_t>& indices) {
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
    // Vertices that WeldVertices kept apart for their normal, colour or uv can merge here: a cube
    // with flat faces goes from 24 vertices to 8 positions.
    std::unordered_map<Vec3, uint32_t, PosHash, PosEq> unique;
    std::vector<Vec3> positions;
    std::vector<uint32_t> remap(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto [it2, fresh] =
            unique.try_emplace(vertices[i].position, static_cast<uint32_t>(positions.size()));
        if (fresh) positions.push_back(vertices[i].position);
        remap[i] = it2->second;
    }
    std::vector<uint32_t> shadowIdx(indices.size());
    // Only the values change, not the order or the number of indices, so a cluster's offset and
    // count select the same triangles in this buffer too.
    for (size_t i = 0; i < shadowIdx.size(); ++i) shadowIdx[i] = remap[indices[i]];
    glGenVertexArrays(1, &g.shadowVao);
    // The VAO must be bound before the buffers, since it records the element buffer binding and
    // the attribute layout. It is left bound on return; MeshFor unbinds it.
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
}
}  // namespace

// Returns the GPU copy, uploading it on first use, or null for a mesh that is null, empty or
// refused. Entries are keyed by address and hold the owner without keeping it alive, so a hit
// counts only while that owner lives. A hit does not look at the mesh's contents again: changes
// made in place after the upload are not picked up.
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
    // This runs before any GL object is made, so a refusal has nothing to release, and before
    // WeldVertices, which uses the indices unchecked.
    for (uint32_t i : mesh->indices) {
        if (i >= n) {
            Debug::LogErrorf("Renderer: mesh '{}' has index {} past its {} vertices; not drawn",
                             mesh->name, i, n);
            // The refusal is stored as an entry without a VAO, so later calls return null early
            // instead of scanning the indices and logging again each frame.
            GpuMesh& bad = meshes[mesh.get()];
            bad.owner = mesh;
            bad.lastUsed = frameNo;
            return nullptr;
        }
    }
    GpuMesh g;
    g.owner = mesh;
    g.lastUsed = frameNo;
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    g.boundsMin = g.boundsMax = mesh->vertices[0].position;
    for (const Vertex& v : mesh->vertices) {
        g.boundsMin = {std::min(g.boundsMin.x, v.position.x), std::min(g.boundsMin.y, v.position.y),
                       std::min(g.boundsMin.z, v.position.z)};
        g.boundsMax = {std::max(g.boundsMax.x, v.position.x), std::max(g.boundsMax.y, v.position.y),
                       std::max(g.boundsMax.z, v.position.z)};
    }
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Order matters: clustering works on the welded lists and rearranges the indices, and both
    // uploads below must use the result.
    WeldVertices(*mesh, vertices, indices);
    g.clusters = MakeClusters(vertices, indices, g.boundsMin, g.boundsMax);
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // Location, float count and offset of each attribute. The locations must agree with those the
    // vertex shaders use.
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
    // Welding and clustering keep the number of indices, so this equals the mesh's own count.
    g.indexCount = static_cast<GLsizei>(indices.size());

    UploadShadowCopy(g, vertices, indices);
    // Unbind, or a later element buffer binding would be recorded in this mesh's VAO.
    glBindVertexArray(0);
    return &(meshes[mesh.get()] = g);
}

// GL ignores the name 0 in deletes, so this also works for a refused mesh that has no objects. The
// reset clears the names, so a second call deletes nothing. Needs the GL context to be current.
void Renderer::Impl::Release(GpuMesh& m) {
    GLuint vaos[2] = {m.vao, m.shadowVao};
    GLuint bufs[4] = {m.vbo, m.ibo, m.shadowVbo, m.shadowIbo};
    glDeleteVertexArrays(2, vaos);
    glDeleteBuffers(4, bufs);
    m = GpuMesh{};
}

// Returns a texture holding the current version of the image. A null pointer gives the white
// texture, so callers always have something to bind. An expired entry at the same address is
// dropped first, because a new texture there could carry the same version number as the dead one.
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
    // An unchanged version skips the upload; a changed one reuses the same GL name and replaces
    // its contents below.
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
    // Adding 127 rounds to nearest: red 200 at alpha 128 becomes 25727 / 255 = 100. Blending must
    // treat the colour as already multiplied by alpha. The bound i + 3 ignores an incomplete pixel
    // at the end.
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
            // Must follow the level 0 upload, from which it builds the other levels.
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }
    GLint mag = s.linear ? GL_LINEAR : GL_NEAREST;
    // Without mipmaps the minifying filter must not ask for them: the texture would be incomplete
    // and sample as black.
    GLint min = s.mipmaps ? (s.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g->tex;
}

// Uploads levels 1 and up to the texture bound now; level 0 must already be there, since px is
// overwritten as the source of each next level. The chain runs down to 1x1, as GL needs for a
// complete mipmap: 5x3 gives 2x1, then 1x1. A 1x1 image adds no level.
void Renderer::Impl::UploadMipChain(std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> next;
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y) {
            // The clamp matters once one side has shrunk to 1: both samples then read the same
            // row, or the same column below.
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
                // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43, and 45 / 4 gives 11. The
                // pixels are premultiplied, so transparent ones do not tint the average.
                for (size_t k = 0; k < 4; ++k)
                    next[o + k] = static_cast<uint8_t>(
                        (unsigned{px[a + k]} + px[b + k] + px[c + k] + px[d + k] + 2) / 4);
            }
        }
        // The level just made becomes the source of the next, and the old buffer is reused for its
        // output.
        px.swap(next);
        w = nw, h = nh;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
}

void Renderer::Impl::UpdateFontTexture() {
    const AlphaImage& a = fonts->atlas();
    // Does nothing while the atlas is empty or its version is already on the GPU, so it is cheap
    // to call often.
    if (a.width <= 0 || a.height <= 0 || fontVersion == fonts->version()) return;
    fontVersion = fonts->version();
    glBindTexture(GL_TEXTURE_2D, fontTex);
    // Rows of one-byte pixels are tightly packed; with the default alignment of 4, GL would read a
    // row of width 5 as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is reallocated only on a change of size; otherwise the upload below overwrites the
    // existing texture.
    if (a.width != fontW || a.height != fontH) {
        // Blank below the rows in use: a software rasteriser then never touches that memory.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     nullptr);
        fontW = a.width, fontH = a.height;
    }
    // The pixel buffer may hold fewer rows than the atlas is high: at width 512, 51200 bytes are
    // 100 rows, and asking for more would read past its end.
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
            // erase returns the next entry; advancing the old iterator after the erase would be
            // invalid.
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            // The map entry holds just the GL name, so the texture must be deleted before the
            // entry goes, or the name is lost.
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace wm
