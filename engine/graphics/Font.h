// Fonts: loads the DejaVu faces, lays out UTF-8 text (alignment, wrapping, shrink to fit)
// and keeps a signed-distance-field glyph atlas that grows as new characters appear.
// GL-free, so the interface can measure text headless; the renderer uploads the atlas
// whenever its version changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/Image.h"

namespace wm {

enum class FontFace : uint8_t { Regular = 0, Bold = 1 };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

// How a run of text is set. Sizes are canvas units: `size` is the em size, so capitals of a
// size-64 label are about 47 units tall.
struct TextStyle {
    FontFace face = FontFace::Regular;
    float size = 32.f;
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    bool wrap = false;          // break lines at spaces to fit the box width
    bool shrinkToFit = false;   // scale down (to 30 % at most) until the text fits the box
    float lineSpacing = 1.f;    // multiple of the font's line height
    float letterSpacing = 0.f;  // extra canvas units after every character
};

// One glyph quad: where it goes (same space as the layout box) and which part of the atlas
// it shows (0..1, top-left origin).
struct GlyphQuad {
    Rect2D rect{};
    Rect2D uv{};
};

struct TextLayoutResult {
    std::vector<GlyphQuad> glyphs{};
    Vec2 size{};        // extent of the laid-out lines, canvas units
    float scale = 1.f;  // effective size / requested size (below 1 after shrinking)
    int lines = 0;
};

// Single-channel 8-bit picture (the glyph atlas), row 0 at the top. The atlas holds pixels
// only for its first rows in use (pixels.size() / width); the rows below are blank.
struct AlphaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels{};
};

// Owns the font files and the glyph atlas. One thread at a time (the main thread, once the
// game runs). A missing or broken font file
// is logged once and its text is laid out as nothing (never a crash).
class FontAtlas {
  public:
    static constexpr const char* kDefaultRegular =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBold =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Glyphs are rasterised once at this em size (atlas pixels)...
    static constexpr float kSdfEmSize = 48.f;
    // ...with a distance field reaching this many atlas pixels beyond the outline.
    static constexpr float kSdfSpread = 8.f;

    FontAtlas(std::string regularPath = kDefaultRegular, std::string boldPath = kDefaultBold);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Lays out `utf8` inside `box`; quads are in the box's space. Malformed UTF-8 shows as
    // the replacement character.
    void Layout(std::string_view utf8, const TextStyle& style, Rect2D box, TextLayoutResult& out);
    // Size of the text set on one line, or wrapped at `maxWidth` (> 0) when style.wrap.
    Vec2 Measure(std::string_view utf8, const TextStyle& style, float maxWidth = 0);
    // Distance between baselines for `size`, canvas units.
    float LineHeight(FontFace face, float size);
    // False when the face's file could not be loaded.
    bool IsLoaded(FontFace face);
    // Loads the face and draws the glyphs of `utf8` into the atlas ahead of their first use
    // (about half a millisecond each).
    void Prepare(FontFace face, std::string_view utf8);

    // Distance-field atlas: 128 is the outline, each step of 1 is 1/16 atlas pixel.
    const AlphaImage& atlas() const;
    // Changes whenever glyphs were added to the atlas.
    uint64_t version() const;

    // Converts canvas units at text `size` into distance-field units (0..1 of the 8-bit range),
    // for outlines and edge softness in the shader.
    static float ToSdfUnits(float canvasUnits, float size);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes UTF-8 into code points; malformed sequences become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace wm
