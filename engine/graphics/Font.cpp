/*
 * Turns UTF-8 text into positioned quads over one shared atlas of glyph distance fields. Text is
 * decoded to code points, BreakLines fetches each glyph through GlyphFor, which draws it into the
 * atlas on first use, and Layout scales and aligns the resulting lines in a box; Measure stops at
 * their size. Faces are read from disk when first asked for, and a face that fails to load draws
 * nothing. Even measuring can add glyphs to the atlas, and nothing here takes a lock.
 */
#include "engine/graphics/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/core/Log.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace wm {

namespace {

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasStartHeight = 2048;  // fixed: laid-out UVs stay valid all frame
constexpr int kAtlasMaxHeight = 2048;
constexpr int kAtlasRowBlock = 128;  // the pixel rows grow by this many at a time
constexpr int kGlyphGap = 1;
// The value on the outline itself; higher values lie inside the glyph and lower ones outside,
// reaching 0 at kSdfSpread pixels out.
constexpr uint8_t kOnEdge = 128;
constexpr float kDistScale = kOnEdge / FontAtlas::kSdfSpread;  // value steps per atlas pixel
constexpr uint32_t kReplacement = 0xFFFD;

// Two scales meet here: the advance is multiplied by the font size, while offsets and bitmap size
// are multiplied by font size / kSdfEmSize.
struct Glyph {
    int index = 0;
    float advance = 0;         // em units
    float xoff = 0, yoff = 0;  // bitmap top-left from the pen, atlas pixels
    int w = 0, h = 0;          // bitmap size, atlas pixels (0 for blanks)
    int ax = 0, ay = 0;        // position in the atlas
};

struct Face {
    std::string path;
    // `info` points into these bytes, so they must stay unchanged for as long as the face is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool tried = false, loaded = false;
    float emScale = 0;                           // font units -> em
    float ascent = 0, descent = 0, lineGap = 0;  // em units (descent negative)
    // Laid-out lines hold pointers to these glyphs, which works because an unordered_map does not
    // move its elements when it grows.
    std::unordered_map<uint32_t, Glyph> glyphs;
};

// One laid-out line before alignment.
struct LineRun {
    std::vector<std::pair<const Glyph*, float>> glyphs;  // glyph and pen x (em-scaled units)
    float width = 0;
};

}  // namespace

// The atlas is filled in shelves: glyphs go left to right from `shelfX` on a shelf starting at row
// `shelfY`, and `shelfH` is the tallest glyph on it. Both faces share the atlas, and nothing is
// evicted.
struct FontAtlas::Impl {
    Face faces[2];
    AlphaImage atlas;
    uint64_t version = 1;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    bool atlasFullLogged = false;

    Face* Get(FontFace which) {
        Face& f = faces[static_cast<int>(which) & 1];
        if (!f.tried) Load(f);
        return f.loaded ? &f : nullptr;
    }

    void Load(Face& f) {
        // Set before anything can fail, so a missing or broken file is logged once and not read
        // again on every call.
        f.tried = true;
        std::ifstream in(f.path, std::ios::binary);
        if (!in) {
            Debug::LogErrorf("Font: cannot open '{}'; its text will not be drawn", f.path);
            return;
        }
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        int offset = f.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f.data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&f.info, f.data.data(), offset)) {
            Debug::LogErrorf("Font: '{}' is not a usable TrueType file", f.path);
            f.data.clear();
            return;
        }
        // Stored big-endian: bytes 03 E8 give 1000 units per em. The size check keeps both reads
        // inside the file's data.
        int unitsPerEm = 0;
        // head table: unitsPerEm at offset 18.
        if (f.info.head > 0 && static_cast<size_t>(f.info.head) + 20 <= f.data.size())
            unitsPerEm = (f.data[f.info.head + 18] << 8) | f.data[f.info.head + 19];
        // Covers a table that is absent or holds zero, and keeps the division below defined.
        if (unitsPerEm <= 0) unitsPerEm = 2048;
        f.emScale = 1.f / static_cast<float>(unitsPerEm);
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&f.info, &a, &d, &g);
        f.ascent = a * f.emScale, f.descent = d * f.emScale, f.lineGap = g * f.emScale;
        f.loaded = true;
    }

    // Finds room for a w by h bitmap and returns its top-left pixel, or false when it does not
    // fit. One empty column and row separate neighbours, so filtered sampling does not pick up the
    // next glyph. A first glyph of 30 by 40 lands at (1, 1) and moves `shelfX` to 31, so the next
    // starts at x = 32; a new shelf would then begin at row 41.
    bool Reserve(int w, int h, int& outX, int& outY) {
        if (atlas.width == 0) {
            atlas.width = kAtlasWidth;
            atlas.height = kAtlasStartHeight;
        }
        if (w + kGlyphGap > atlas.width) return false;
        if (shelfX + w + kGlyphGap > atlas.width) {
            shelfY += shelfH + kGlyphGap;
            shelfX = 0;
            shelfH = 0;
        }
        while (shelfY + h + kGlyphGap > atlas.height) {
            if (atlas.height * 2 > kAtlasMaxHeight) return false;
            atlas.height *= 2;
        }
        // Pixels only for the rows in use so far (a screen's worth of text fills a tenth).
        const int rows = std::min(atlas.height, shelfY + h + kGlyphGap);
        const size_t need = static_cast<size_t>(atlas.width) * static_cast<size_t>(rows);
        if (atlas.pixels.size() < need) {
            const size_t block = static_cast<size_t>(atlas.width) * kAtlasRowBlock;
            const size_t cap = static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height);
            // Rounded up to whole blocks: a need of 130 rows allocates 256. `pixels` can therefore
            // hold fewer rows than `atlas.height` says, and its size tells how many exist.
            atlas.pixels.resize(std::min(cap, (need + block - 1) / block * block), 0);
        }
        outX = shelfX + kGlyphGap;
        outY = shelfY + kGlyphGap;
        shelfX += w + kGlyphGap;
        shelfH = std::max(shelfH, h);
        return true;
    }

    // Returns the cached glyph or makes it. The result is not null, and blank or failed glyphs are
    // cached too, so each character is worked out once per face.
    const Glyph* GlyphFor(Face& f, uint32_t cp) {
        auto it = f.glyphs.find(cp);
        if (it != f.glyphs.end()) return &it->second;
        int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
        // Index 0 means the font lacks the character. The search goes from it to U+FFFD and then
        // to '?', where it ends even if '?' is missing too.
        if (index == 0 && cp != '?') {
            // Unknown character: show it as the replacement glyph (or '?') under its own key.
            const Glyph* alt = GlyphFor(f, cp == kReplacement ? uint32_t('?') : kReplacement);
            return &(f.glyphs[cp] = *alt);
        }
        Glyph g;
        g.index = index;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, index, &adv, &lsb);
        g.advance = adv * f.emScale;
        // Font units to atlas pixels, with one em being kSdfEmSize pixels at whatever size the
        // text is later shown.
        float scale = kSdfEmSize * f.emScale;
        int w = 0, h = 0, xo = 0, yo = 0;
        // The spread is passed as padding, so the bitmap is larger than the outline by that margin
        // on each side. Blanks such as the space yield no bitmap and keep w = 0.
        unsigned char* sdf = stbtt_GetGlyphSDF(&f.info, scale, index, static_cast<int>(kSdfSpread),
                                               kOnEdge, kDistScale, &w, &h, &xo, &yo);
        if (sdf && w > 0 && h > 0) {
            int x = 0, y = 0;
            if (Reserve(w, h, x, y)) {
                for (int row = 0; row < h; ++row)
                    std::copy(
                        sdf + row * w, sdf + row * w + w,
                        atlas.pixels.begin() + static_cast<size_t>(y + row) * atlas.width + x);
                g.w = w, g.h = h, g.ax = x, g.ay = y;
                g.xoff = static_cast<float>(xo), g.yoff = static_cast<float>(yo);
                // Changes only when pixels were written, so a holder of a copy of the atlas can
                // compare versions to see if it is stale.
                ++version;
            } else if (!atlasFullLogged) {
                // The glyph keeps its advance but has no bitmap, so the text around it stays in
                // place. The flag limits the message to one.
                atlasFullLogged = true;
                Debug::LogError("Font: glyph atlas is full; further new characters are blank");
            }
        }
        if (sdf) stbtt_FreeSDF(sdf, nullptr);
        return &(f.glyphs[cp] = g);
    }

    // Breaks text into lines of em-scaled positions (units of 1 em; multiply by size).
    std::vector<LineRun> BreakLines(Face& f, const std::vector<uint32_t>& cps, float letterEm,
                                    float maxWidthEm) {
        // There is at least one line, even for empty text, which the height formulas with
        // `lines.size() - 1` rely on.
        std::vector<LineRun> lines(1);
        const Glyph* prev = nullptr;
        float pen = 0;
        // Start of the current word inside the current line, for wrapping.
        size_t wordStart = 0;
        float wordPen = 0;
        for (uint32_t cp : cps) {
            if (cp == '\r') continue;
            if (cp == '\n') {
                lines.back().width = pen;
                lines.emplace_back();
                pen = 0, prev = nullptr, wordStart = 0, wordPen = 0;
                continue;
            }
            const Glyph* g = GlyphFor(f, cp == '\t' ? uint32_t(' ') : cp);
            // Kerning shifts the pen before this glyph is placed. `prev` is cleared at a line
            // feed, so no pair spans two lines.
            if (prev) pen += stbtt_GetGlyphKernAdvance(&f.info, prev->index, g->index) * f.emScale;
            bool space = cp == ' ' || cp == '\t';
            if (space) {
                lines.back().glyphs.emplace_back(g, pen);
                pen += g->advance + letterEm;
                // The next word would start after this space; a space itself does not cause a
                // wrap, even past the limit.
                wordStart = lines.back().glyphs.size();
                wordPen = pen;
                prev = g;
                continue;
            }
            LineRun& line = lines.back();
            // Wraps only if a space came before the word on this line, so a single word wider than
            // the limit runs over instead of being split. With 1 em letters and a limit of 5, "abc
            // defg" overflows at `e` (5 + 1 > 5): `d` moves from 4 to 0 on the new line, the pen
            // goes from 5 to 1, and `e` follows there.
            if (maxWidthEm > 0 && pen + g->advance > maxWidthEm && wordStart > 0) {
                // Move the current word to a new line; drop the trailing spaces.
                LineRun next;
                for (size_t i = wordStart; i < line.glyphs.size(); ++i)
                    next.glyphs.emplace_back(line.glyphs[i].first, line.glyphs[i].second - wordPen);
                line.glyphs.resize(wordStart);
                pen -= wordPen;
                lines.push_back(std::move(next));
                wordStart = 0, wordPen = 0;
            }
            // Fetched anew, because the push_back above may have moved the lines and left `line`
            // dangling.
            lines.back().glyphs.emplace_back(g, pen);
            pen += g->advance + letterEm;
            prev = g;
        }
        lines.back().width = pen;
        // Trailing spaces do not count towards the width used for alignment.
        for (auto& l : lines) {
            while (!l.glyphs.empty() && l.glyphs.back().first->w == 0) l.glyphs.pop_back();
            // Measured to the end of the last visible glyph, so letter spacing after it does not
            // count. This replaces the widths set while breaking.
            l.width =
                l.glyphs.empty() ? 0.f : l.glyphs.back().second + l.glyphs.back().first->advance;
        }
        return lines;
    }
};

// Only stores the paths; no file is opened until a face is first needed.
FontAtlas::FontAtlas(std::string regularPath, std::string boldPath) : impl_(new Impl) {
    impl_->faces[0].path = std::move(regularPath);
    impl_->faces[1].path = std::move(boldPath);
}

FontAtlas::~FontAtlas() = default;

const AlphaImage& FontAtlas::atlas() const { return impl_->atlas; }
uint64_t FontAtlas::version() const { return impl_->version; }
bool FontAtlas::IsLoaded(FontFace face) { return impl_->Get(face) != nullptr; }

// Draws the characters into the atlas ahead of time, so a later layout finds them cached.
void FontAtlas::Prepare(FontFace face, std::string_view utf8) {
    Face* f = impl_->Get(face);
    if (!f) return;
    for (uint32_t cp : DecodeUtf8(utf8)) impl_->GlyphFor(*f, cp);
}

float FontAtlas::LineHeight(FontFace face, float size) {
    Face* f = impl_->Get(face);
    if (!f) return size * 1.2f;
    return (f->ascent - f->descent + f->lineGap) * size;
}

// Canvas units become atlas pixels, then steps of the byte value, then a fraction of the 0 to 1
// range a shader samples.
float FontAtlas::ToSdfUnits(float canvasUnits, float size) {
    if (size <= 0) return 0;
    return canvasUnits * (kSdfEmSize / size) * kDistScale / 255.f;
}

Vec2 FontAtlas::Measure(std::string_view utf8, const TextStyle& style, float maxWidth) {
    Face* f = impl_->Get(style.face);
    if (!f || style.size <= 0 || !std::isfinite(style.size)) return {};
    auto cps = DecodeUtf8(utf8);
    // Zero turns wrapping off in BreakLines. Dividing by the size brings the limit into em units,
    // like the advances.
    float wrapEm = style.wrap && maxWidth > 0 ? maxWidth / style.size : 0;
    auto lines = impl_->BreakLines(*f, cps, style.letterSpacing / style.size, wrapEm);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    float lineH = (f->ascent - f->descent + f->lineGap) * style.lineSpacing;
    // Line spacing stretches only the steps between lines: ascent 0.8, descent -0.2, no gap,
    // spacing 1.5 and 3 lines give 1 + 2 * 1.5 = 4 em, or 80 units at size 20.
    float h = (f->ascent - f->descent) + lineH * static_cast<float>(lines.size() - 1);
    return {w * style.size, h * style.size};
}

void FontAtlas::Layout(std::string_view utf8, const TextStyle& style, Rect2D box,
                       TextLayoutResult& out) {
    out.glyphs.clear();
    out.size = {};
    out.scale = 1.f;
    out.lines = 0;
    Face* f = impl_->Get(style.face);
    // Written as a negation so that a NaN size is turned away too; `out` has already been reset
    // and stays empty.
    if (!f || utf8.empty() || !(style.size > 0) || !std::isfinite(style.size)) return;
    auto cps = DecodeUtf8(utf8);

    float size = style.size;
    std::vector<LineRun> lines;
    float lineH = (f->ascent - f->descent + f->lineGap) * style.lineSpacing;
    // Leaves in `lines` the breaks for the size last tried, so the placing below must use that
    // same `size`.
    auto measure = [&](float s, float& w, float& h) {
        float wrapEm = style.wrap && box.w > 0 ? box.w / s : 0;
        lines = impl_->BreakLines(*f, cps, style.letterSpacing / s, wrapEm);
        w = 0;
        for (auto& l : lines) w = std::max(w, l.width);
        w *= s;
        h = ((f->ascent - f->descent) + lineH * static_cast<float>(lines.size() - 1)) * s;
    };
    float w = 0, h = 0;
    measure(size, w, h);
    if (style.shrinkToFit && box.w > 0 && box.h > 0) {
        float minSize = style.size * 0.3f;
        // Repeated because a smaller size can change the line breaks, so one ratio may not be
        // enough. Text 200 wide at size 40 in a box 100 wide goes to size 20 in one step. Each
        // step shrinks by at least 3 percent until the floor of 30 percent, where the loop ends
        // even if the text still sticks out.
        for (int step = 0; step < 16 && (w > box.w + 0.01f || h > box.h + 0.01f); ++step) {
            float k = std::min(box.w / std::max(w, 1e-3f), box.h / std::max(h, 1e-3f));
            float next = std::max(minSize, size * std::min(k, 0.97f));
            if (next >= size) break;
            size = next;
            measure(size, w, h);
        }
    }
    out.size = {w, h};
    out.scale = size / style.size;
    out.lines = static_cast<int>(lines.size());

    float top = box.y;
    if (style.valign == TextVAlign::Middle) top = box.y + (box.h - h) * 0.5f;
    if (style.valign == TextVAlign::Bottom) top = box.yMax() - h;
    float k = size / kSdfEmSize;  // atlas pixels -> canvas units
    // Read after measuring, since that is what adds glyphs and first gives the atlas its size.
    float invW = impl_->atlas.width > 0 ? 1.f / impl_->atlas.width : 0;
    float invH = impl_->atlas.height > 0 ? 1.f / impl_->atlas.height : 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const LineRun& line = lines[li];
        float lw = line.width * size;
        float left = box.x;
        if (style.align == TextAlign::Center) left = box.x + (box.w - lw) * 0.5f;
        if (style.align == TextAlign::Right) left = box.xMax() - lw;
        // y grows downwards: the first baseline lies one ascent below the top, and each further
        // line one `lineH` lower.
        float baseline = top + (f->ascent + lineH * static_cast<float>(li)) * size;
        for (auto& [g, pen] : line.glyphs) {
            // Blanks have already had their effect through the pen positions and need no quad.
            if (g->w == 0) continue;
            GlyphQuad q;
            // The quad includes the distance-field margin, so it reaches beyond the visible
            // outline and may cross the box edge.
            q.rect = {left + pen * size + g->xoff * k, baseline + g->yoff * k, g->w * k, g->h * k};
            q.uv = {g->ax * invW, g->ay * invH, g->w * invW, g->h * invH};
            out.glyphs.push_back(q);
        }
    }
}

// Decodes leniently: bad input turns into U+FFFD and decoding goes on. The bytes E2 82 AC show the
// normal path: three bytes by the lead, 2 from its low bits, then 0x82, then 0x20AC.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        // A stray continuation byte or a sequence cut off by the end of the text costs one byte
        // and gives one mark.
        if (len == 0 || i + len > s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values beyond Unicode.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // A well-formed but forbidden sequence is skipped whole, so C0 80 gives one mark. A
            // broken one skips only its lead byte, so in E2 41 42 the letters A and B survive.
            i += ok ? len : 1;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace wm
