// Text layout with the real DejaVu faces: alignment in a box, wrapping, shrinking, the glyph
// atlas, and broken input (malformed UTF-8, a missing font file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/graphics/Font.h"

namespace wm {
namespace {

// Ink extent of a layout: glyph quads minus the distance-field margin around each glyph.
Rect2D Ink(const TextLayoutResult& r, float size) {
    // The margin is given in the atlas's own glyph size, so it is scaled by the drawn size over
    // kSdfEmSize, and by r.scale for text that was shrunk.
    float pad = FontAtlas::kSdfSpread * size * r.scale / FontAtlas::kSdfEmSize;
    // Starts inside out so that the first glyph sets all four sides. Without glyphs the width and
    // height come out negative, so callers need visible text.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& g : r.glyphs) {
        x0 = std::min(x0, g.rect.x + pad), y0 = std::min(y0, g.rect.y + pad);
        x1 = std::max(x1, g.rect.xMax() - pad), y1 = std::max(y1, g.rect.yMax() - pad);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

class TextLayout : public ::testing::Test {
  protected:
    // The expected positions belong to these very faces, so without the font file the tests are
    // skipped and not failed.
    void SetUp() override {
        if (!std::filesystem::exists(FontAtlas::kDefaultBold))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    FontAtlas fonts;
    // Reused from one layout to the next, so a value has to be read before the following Layout
    // call replaces it.
    TextLayoutResult out;
};

TEST_F(TextLayout, LabelsSitWhereTheyAreAligned) {
    const Rect2D box{200, 150, 320, 96};
    struct Case {
        TextAlign align;
        TextVAlign valign;
    };
    for (Case c :
         {Case{TextAlign::Center, TextVAlign::Middle}, Case{TextAlign::Left, TextVAlign::Top},
          Case{TextAlign::Right, TextVAlign::Bottom}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TextStyle st{.face = FontFace::Bold, .size = 56, .align = c.align, .valign = c.valign};
        fonts.Layout("LEVEL 1", st, box, out);
        ASSERT_EQ(out.glyphs.size(), 6u) << "six visible characters, the space draws nothing";
        Rect2D ink = Ink(out, 56);
        // Capitals of a size-56 label are about 40 units tall.
        EXPECT_NEAR(ink.h, 41, 3);
        EXPECT_GE(ink.x, box.x - 1);
        EXPECT_LE(ink.xMax(), box.xMax() + 1);
        if (c.align == TextAlign::Center) {
            EXPECT_NEAR(ink.center().x, box.center().x, 3);
        }
        if (c.align == TextAlign::Left) {
            // The slack leaves room for the small gap a glyph keeps between its starting point and
            // its ink.
            EXPECT_NEAR(ink.x, box.x, 6);
        }
        if (c.align == TextAlign::Right) {
            EXPECT_NEAR(ink.xMax(), box.xMax(), 6);
        }
        if (c.valign == TextVAlign::Middle) {
            EXPECT_NEAR(ink.center().y, box.center().y, 6);
        }
        if (c.valign == TextVAlign::Top) {
            // A line also has room for glyphs taller than capitals and for strokes below the
            // baseline, so the ink of capitals starts about 12 units inside the top edge and ends
            // about 13 above the bottom one.
            EXPECT_NEAR(ink.y, box.y + 12, 6);
        }
        if (c.valign == TextVAlign::Bottom) {
            EXPECT_NEAR(ink.yMax(), box.yMax() - 13, 6);
        }
    }
}

TEST_F(TextLayout, WrapsAtSpacesAndShrinksToFit) {
    TextStyle wrap{.size = 32, .align = TextAlign::Left, .wrap = true};
    Rect2D narrow{0, 0, 220, 400};
    fonts.Layout("Watch a video to unlock this skin", wrap, narrow, out);
    EXPECT_GE(out.lines, 3);
    EXPECT_LE(Ink(out, 32).xMax(), narrow.xMax() + 1);
    // Measure has to break the text as Layout does for the same width, or a box sized from it
    // would not fit.
    Vec2 measured = fonts.Measure("Watch a video to unlock this skin", wrap, narrow.w);
    EXPECT_NEAR(measured.y, out.size.y, 0.5f);

    // A word longer than the line stays whole on its own line.
    fonts.Layout("Supercalifragilistic", wrap, {0, 0, 60, 400}, out);
    EXPECT_EQ(out.lines, 1);

    TextStyle shrink{.face = FontFace::Bold, .size = 44, .shrinkToFit = true};
    Rect2D button{0, 0, 240, 80};
    fonts.Layout("UNLOCK RANDOM", shrink, button, out);
    EXPECT_LT(out.scale, 1.f);
    EXPECT_LE(out.size.x, button.w + 0.5f);
    fonts.Layout("OK", shrink, button, out);
    // The result still carries the smaller scale of the layout before, so 1 has to be written
    // back.
    EXPECT_FLOAT_EQ(out.scale, 1.f) << "text that fits keeps its size";

    // Explicit line breaks.
    fonts.Layout("one\ntwo\nthree", TextStyle{}, {0, 0, 400, 400}, out);
    EXPECT_EQ(out.lines, 3);
}

TEST_F(TextLayout, AtlasGrowsOnlyForNewCharacters) {
    fonts.Layout("START", TextStyle{.face = FontFace::Bold}, {0, 0, 300, 80}, out);
    uint64_t v = fonts.version();
    // Uses only the letters of START, so nothing new is drawn into the atlas; the next label
    // brings in h, o and p.
    fonts.Layout("TRAST", TextStyle{.face = FontFace::Bold}, {0, 0, 300, 80}, out);
    EXPECT_EQ(fonts.version(), v);
    fonts.Layout("Shop", TextStyle{.face = FontFace::Bold}, {0, 0, 300, 80}, out);
    EXPECT_NE(fonts.version(), v);
    // Every quad's atlas region lies inside the atlas.
    for (const auto& g : out.glyphs) {
        EXPECT_GE(g.uv.x, 0.f);
        EXPECT_LE(g.uv.xMax(), 1.f);
        EXPECT_LE(g.uv.yMax(), 1.f);
    }
}

TEST_F(TextLayout, BrokenInputIsDrawnSafely) {
    // Malformed UTF-8 shows replacement glyphs; characters the font lacks do as well.
    fonts.Layout(
        "A\xC3\x28"
        "B\xF0\x9F\x98"
        "C\xE2\x82\xAC",
        TextStyle{}, {0, 0, 600, 80}, out);
    // Three letters, the '(' after the broken C3 sequence and one replacement glyph already make
    // five; the exact number is left open.
    EXPECT_GE(out.glyphs.size(), 5u);
    fonts.Layout("", TextStyle{}, {0, 0, 100, 50}, out);
    EXPECT_TRUE(out.glyphs.empty());
    fonts.Layout("x", TextStyle{.size = -3}, {0, 0, 100, 50}, out);
    EXPECT_TRUE(out.glyphs.empty());

    // Empties the log so that the path found below can only come from this atlas.
    Debug::Clear();
    FontAtlas missing("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf");
    missing.Layout("LEVEL 1", TextStyle{}, {0, 0, 300, 80}, out);
    EXPECT_TRUE(out.glyphs.empty());
    EXPECT_FALSE(missing.IsLoaded(FontFace::Regular));
    EXPECT_TRUE(Debug::Contains("/nonexistent/Regular.ttf"));
}

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        const char* bytes;
        std::vector<uint32_t> cps;
    };
    // One replacement stands for a whole bad sequence, as with the three surrogate bytes, but a
    // byte that cannot continue a sequence is read again by itself: E2 28 A1 gives a replacement,
    // '(' and another replacement. For a good one, C3 A9 is 3 * 64 + 41 = 233, or E9. The FF
    // literal is split because a hex escape would take the A as another digit.
    const Case cases[] = {
        {"LEVEL", {'L', 'E', 'V', 'E', 'L'}},
        {"\xC3\xA9", {0xE9}},             // é
        {"\xE2\x82\xAC", {0x20AC}},       // €
        {"\xF0\x9F\x98\x80", {0x1F600}},  // emoji
        {"\xC3", {0xFFFD}},               // truncated
        {"\xC0\xAF", {0xFFFD}},           // overlong '/'
        {"\xED\xA0\x80", {0xFFFD}},       // surrogate
        {"\xFF"
         "A",
         {0xFFFD, 'A'}},                          // invalid lead byte
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},  // bad continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.cps);
    }
}

}  // namespace
}  // namespace wm
