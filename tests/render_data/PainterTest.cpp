// The 2D painter the game draws its emoji and icons with: coverage, soft edges, blending and
// safety against shapes that leave the picture or carry nonsense numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"

namespace wm {
namespace {

float AlphaAt(const ImageRGBA& img, int x, int y) { return img.GetPixel(x, y).a; }

// The inside point must name a pixel the shape covers fully and the outside point one it does not
// touch, since the test allows only 0.05 of alpha either way.
struct ShapeCase {
    const char* name;
    std::function<void(Painter&)> draw;
    Vec2 inside, outside;
};

TEST(Painter, ShapesCoverTheirInsideAndNothingElse) {
    const Color ink = Color::Hex(0x2B2D42);
    // Tips and notches take turns, which makes the outline concave; filling its convex hull would
    // ink the notches too.
    const Vec2 star[] = {{32, 4},  {40, 26}, {62, 26}, {44, 40}, {51, 62},
                         {32, 48}, {13, 62}, {20, 40}, {2, 26},  {24, 26}};
    const Vec2 chevron[] = {{8, 8}, {32, 32}, {56, 8}, {56, 24}, {32, 48}, {8, 24}};
    const Vec2 zigzag[] = {{8, 56}, {24, 8}, {40, 56}, {56, 8}};
    const ShapeCase cases[] = {
        {"circle",
         [&](Painter& p) {
             p.FillCircle({32, 32}, 12, ink);
         },
         {32, 32},
         {50, 50}},
        {"ring has a hole",
         [&](Painter& p) {
             // The inside point lies 20 from the centre, right on the ring's radius; the outside
             // point is the centre itself.
             p.Ring({32, 32}, 20, 6, ink);
         },
         {52, 32},
         {32, 32}},
        {"round rect corner",
         [&](Painter& p) {
             // The corner's arc is centred on (24, 24) with radius 16. The centre of pixel (9, 9)
             // is about 20.5 away, so it stays empty although it lies within the rectangle.
             p.FillRoundRect({8, 8, 48, 48}, 16, ink);
         },
         {32, 9},
         {9, 9}},
        {"rotated ellipse",
         [&](Painter& p) {
             // The turn by 90 degrees stands the long radius of 24 upright: 20 below the centre is
             // now inside, and 20 to the right is outside.
             p.FillEllipse({32, 32}, {24, 6}, ink, 90);
         },
         {32, 52},
         {52, 32}},
        {"star's notch is empty",
         [&](Painter& p) { p.FillPolygon(star, ink); },
         {32, 30},
         {54, 44}},
        {"concave chevron", [&](Painter& p) { p.FillPolygon(chevron, ink); }, {32, 40}, {32, 20}},
        {"polyline", [&](Painter& p) { p.Polyline(zigzag, 4, ink); }, {24, 9}, {24, 40}},
        // Clockwise on the picture from +x: 0..180 is the lower half (a smile).
        {"smile arc",
         [&](Painter& p) {
             // With y growing downwards, 90 degrees points at (32, 52), the middle of the smile.
             p.Arc({32, 32}, 20, 20, 160, 5, ink);
         },
         {32, 52},
         {32, 12}},
        {"pie slice",
         [&](Painter& p) {
             // 270 to 360 degrees is the upper right quarter, so the point up and to the right is
             // inked and its opposite is not.
             p.FillPie({32, 32}, 24, 270, 360, ink);
         },
         {42, 22},
         {22, 42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new transparent picture for each case, so that no shape can pass on ink left by
        // another.
        ImageRGBA img(64, 64);
        Painter p(img);
        c.draw(p);
        EXPECT_GT(AlphaAt(img, int(c.inside.x), int(c.inside.y)), 0.95f);
        EXPECT_LT(AlphaAt(img, int(c.outside.x), int(c.outside.y)), 0.05f);
        EXPECT_EQ(img.GetPixel(int(c.inside.x), int(c.inside.y)).r, ink.withAlpha(1).r)
            << "ink keeps its colour";
    }
}

TEST(Painter, EdgesAreAntiAliased) {
    ImageRGBA img(64, 64);
    Painter p(img);
    // Radius 10.5 puts the edge through the centre of pixel column 42.
    p.FillCircle({32, 32.5f}, 10.5f, Color::white());
    // The centre at y = 32.5 is level with the middle of row 32, so coverage there depends on x
    // alone. Column 41 has its centre one pixel inside the edge and column 43 one pixel outside.
    EXPECT_NEAR(AlphaAt(img, 42, 32), 0.5f, 0.1f);
    EXPECT_GT(AlphaAt(img, 41, 32), 0.95f);
    EXPECT_LT(AlphaAt(img, 43, 32), 0.05f);
}

TEST(Painter, BlendsOverWhatIsThere) {
    ImageRGBA img(4, 4, Color::Hex(0x0000FF));
    Painter p(img);
    p.FillRect({0, 0, 4, 4}, Color::Hex(0xFF0000, 0.5f));
    Color c = img.GetPixel(1, 1);
    // Red is 1 * 0.5 + 0 * 0.5 and blue the reverse. Alpha is 0.5 + 1 * (1 - 0.5) = 1, so an
    // opaque picture stays opaque.
    EXPECT_NEAR(c.r, 0.5f, 0.01f);
    EXPECT_NEAR(c.b, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(c.a, 1.f);

    // Over a transparent picture the colour stays pure and only alpha is partial.
    ImageRGBA clear(4, 4);
    Painter q(clear);
    q.FillRect({0, 0, 4, 4}, Color::Hex(0xFF0000, 0.5f));
    // The empty pixels have no weight, so whatever colour they hold must not be mixed into the
    // red.
    EXPECT_NEAR(clear.GetPixel(1, 1).r, 1.f, 0.01f);
    EXPECT_NEAR(clear.GetPixel(1, 1).a, 0.5f, 0.01f);

    // A vertical gradient paints top and bottom rows differently.
    ImageRGBA grad(4, 16);
    Painter g(grad);
    g.FillRect({0, 0, 4, 16}, Paint::Vertical(Color::white(), Color::black(), 0, 16));
    // The gradient is sampled near the middle of each row: about 1 - 0.5 / 16 = 0.97 in row 0 and
    // 0.03 in row 15.
    EXPECT_GT(grad.GetPixel(1, 0).r, 0.9f);
    EXPECT_LT(grad.GetPixel(1, 15).r, 0.1f);
}

TEST(Painter, ShapesOffThePictureOrWithNonsenseNumbersAreSafe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ImageRGBA img(16, 16);
    Painter p(img);
    p.FillCircle({-100, -100}, 10, Color::white());
    // Comparisons with NaN are false, so a bounds test written the wrong way round would let it
    // through to the pixel loops.
    p.FillCircle({8, 8}, nan, Color::white());
    p.FillCircle({nan, 8}, 4, Color::white());
    // Numbers this large do not fit an int, so the box has to be cut to the picture before it is
    // converted. Alpha 0 keeps the shape from leaving ink.
    p.FillRoundRect({-1e30f, -1e30f, 2e30f, 2e30f}, 4, Color::white().withAlpha(0.f));
    p.FillRect({0, 0, inf, 4}, Color::white());
    p.Line({0, 0}, {1e9f, 1e9f}, -3, Color::white());
    const Vec2 broken[] = {{0, 0}, {nan, 5}, {5, 5}};
    p.FillPolygon(broken, Color::white());
    p.Arc({8, 8}, 4, 0, nan, 2, Color::white());
    // Covers pixels 4 to 7 both ways and is opaque, so it replaces whatever the calls above left
    // at (5, 5). NaN and -1 end as 0, and 2 ends as 1.
    p.FillRect({4, 4, 4, 4}, Color{nan, 2.f, -1.f, 1.f});
    // The last rectangle landed with its colour clamped.
    Color c = img.GetPixel(5, 5);
    EXPECT_EQ(c.r, 0.f);
    EXPECT_EQ(c.g, 1.f);
    EXPECT_EQ(c.b, 0.f);

    // One impossible side empties the whole picture, and both painting on it and reading from it
    // must still work.
    ImageRGBA none(-5, 100000);
    EXPECT_TRUE(none.empty());
    Painter q(none);
    q.FillCircle({0, 0}, 10, Color::white());
    EXPECT_EQ(none.GetPixel(0, 0).a, 0.f);
}

TEST(Texture, ALazyPictureIsDrawnOnceWhenFirstLookedAt) {
    int draws = 0;
    TexturePtr t = Texture::CreateLazy(
        6, 3,
        [&] {
            ++draws;
            return ImageRGBA(6, 3, Color::black());
        },
        {}, "lazy");
    EXPECT_EQ(t->width(), 6);  // the size is known without drawing
    EXPECT_EQ(Sprite::Whole(t).PixelRegion(), (Rect2D{0, 0, 6, 3}));
    EXPECT_FALSE(t->drawn());
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(t->image().GetPixel(5, 2), Color::black());
    // A second look must reuse the first drawing, so the counter stays at 1.
    t->image();
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(t->drawn());

    // A drawing that comes out empty is logged and replaced by white, as for Create.
    TexturePtr bad = Texture::CreateLazy(
        4, 4, [] { return ImageRGBA(); }, {}, "bad");
    EXPECT_EQ(bad->image().GetPixel(0, 0), Color::white());
    EXPECT_EQ(bad->width(), 1);
}

TEST(Texture, BrokenPicturesBecomeWhiteAndUpdatesBumpTheVersion) {
    TexturePtr t = Texture::Create(ImageRGBA(), {}, "empty");
    EXPECT_EQ(t->width(), 1);
    EXPECT_EQ(t->image().GetPixel(0, 0), Color::white());
    uint64_t v = t->version();
    t->Update(ImageRGBA(8, 4, Color::black()));
    // Only a difference is asked for; the size of the step is left open.
    EXPECT_NE(t->version(), v);
    EXPECT_EQ(t->width(), 8);

    // Regions are clamped to the texture; an empty region means all of it.
    Sprite whole = Sprite::Whole(t);
    EXPECT_EQ(whole.PixelRegion(), (Rect2D{0, 0, 8, 4}));
    EXPECT_FLOAT_EQ(whole.aspect(), 2.f);
    Sprite part{t, {6, -2, 10, 4}};
    // The region spans x 6 to 16 and y -2 to 2. Cut to the 8 x 4 texture, x 6 to 8 and y 0 to 2
    // remain, which is {6, 0, 2, 2}.
    EXPECT_EQ(part.PixelRegion(), (Rect2D{6, 0, 2, 2}));
    EXPECT_FALSE(Sprite{});
}

}  // namespace
}  // namespace wm
