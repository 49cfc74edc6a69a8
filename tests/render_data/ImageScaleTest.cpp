/*
 * Checks the bilinear image scaler against a floating-point model of OpenGL's linear filter.
 * Reference works out one channel of one output texel from a top-down picture, and the pixels
 * written by ScaleBilinearRows must agree with it to within rounding. The scaler is asked for a
 * first output row and a row count, and its output pointer addresses the first row of that band,
 * not of the whole picture. Further tests mix a colour over the result and ask for rows or sizes
 * that do not exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/graphics/ImageScale.h"

namespace wm {
namespace {

// What OpenGL's linear filter gives at an output texel centre, in floats.
float Reference(const std::vector<uint8_t>& px, int sw, int sh, int dw, int dh, int x, int y,
                int c) {
    // Neighbours outside the picture repeat the edge texel, which also lets a single texel or row
    // be enlarged.
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, sw - 1), j = std::clamp(j, 0, sh - 1);
        return static_cast<float>(px[(j * sw + i) * 4 + c]);
    };
    // Maps texel centres to texel centres. From 3 texels to 6, x = 0 gives 0.5 * 3 / 6 - 0.5 =
    // -0.25, a quarter texel left of the first centre.
    float sx = (x + 0.5f) * sw / dw - 0.5f, sy = (y + 0.5f) * sh / dh - 0.5f;
    // Floor, not a plain cast: -0.25 must give -1 and a weight of 0.75, while a cast would give 0
    // and a negative weight.
    int i = static_cast<int>(std::floor(sx)), j = static_cast<int>(std::floor(sy));
    float fx = sx - i, fy = sy - j;
    return (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fy) +
           (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fy;
}

TEST(ImageScale, MatchesTheLinearFilterAtEverySizeAndRowOrder) {
    struct Case {
        int sw, sh, dw, dh;
    };
    // Twice the size (the fast path), odd ratios both ways, a single texel, a single row.
    const Case cases[] = {{3, 2, 6, 4}, {36, 64, 72, 128}, {5, 3, 7, 11}, {36, 64, 41, 72},
                          {1, 1, 4, 4}, {9, 1, 18, 2},     {8, 6, 5, 4}};
    // A fixed seed, so a failing picture comes back on the next run.
    std::mt19937 rng(7);
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh);
        std::vector<uint8_t> px(static_cast<size_t>(k.sw * k.sh * 4));
        for (auto& b : px) b = static_cast<uint8_t>(rng());
        // The same picture stored bottom row first, as read back from OpenGL.
        std::vector<uint8_t> flipped(px.size());
        for (int j = 0; j < k.sh; ++j)
            std::copy_n(&px[j * k.sw * 4], k.sw * 4, &flipped[(k.sh - 1 - j) * k.sw * 4]);
        for (bool bottomUp : {false, true}) {
            // Both row orders describe the same picture, so both are held against the reference
            // taken from px.
            ScaleSource src{bottomUp ? flipped.data() : px.data(), k.sw, k.sh, k.sw * 4, bottomUp};
            std::vector<uint8_t> out(static_cast<size_t>(k.dw * k.dh * 4), 0);
            // In two bands, as the renderer sends it.
            int half = k.dh / 2;
            // An output height of 11 is split into 5 and 6 rows; a seam would show if the second
            // band did not start its sampling at its own row.
            ScaleBilinearRows(src, k.dw, k.dh, 0, half, out.data(), k.dw * 4);
            ScaleBilinearRows(src, k.dw, k.dh, half, k.dh - half, out.data() + half * k.dw * 4,
                              k.dw * 4);
            int worst = 0;
            for (int y = 0; y < k.dh; ++y)
                for (int x = 0; x < k.dw; ++x)
                    for (int c = 0; c < 3; ++c) {
                        float want = Reference(px, k.sw, k.sh, k.dw, k.dh, x, y, c);
                        int got = out[(y * k.dw + x) * 4 + c];
                        // A difference of up to 0.5 counts as 0 and one of up to 1.5 as 1, so the
                        // limit below allows one step beyond plain rounding.
                        worst = std::max(worst,
                                         static_cast<int>(std::ceil(std::fabs(got - want) - 0.5f)));
                    }
            EXPECT_LE(worst, 1) << (bottomUp ? "bottom-up" : "top-down");
        }
    }
}

TEST(ImageScale, AVeilIsMixedOverTheScaledPicture) {
    std::vector<uint8_t> px = {10, 20, 30, 255, 200, 100, 50, 255};  // two texels, BGRA
    ScaleSource src{px.data(), 2, 1, 8, false};
    std::vector<uint8_t> out(4 * 2 * 4);
    const Color veil{1.f, 0.f, 0.5f, 0.25f};  // straight colour, a quarter over
    ScaleBilinearRows(src, 4, 2, 0, 2, out.data(), 16, veil);
    for (int x = 0; x < 4; ++x) {
        float b = Reference(px, 2, 1, 4, 2, x, 0, 0), r = Reference(px, 2, 1, 4, 2, x, 0, 2);
        // Channel 0 is blue, where the veil's 0.5 is 127.5. At x = 0 the picture gives 10, so the
        // result is near 10 * 0.75 + 127.5 * 0.25 = 39.4.
        EXPECT_NEAR(out[x * 4 + 0], b * 0.75f + 127.5f * 0.25f, 1.5f);
        EXPECT_NEAR(out[x * 4 + 2], r * 0.75f + 255.f * 0.25f, 1.5f);
        EXPECT_EQ(out[x * 4 + 3], 255);
    }
}

TEST(ImageScale, RowsPastTheEndAndEmptyRequestsWriteNothing) {
    std::vector<uint8_t> px(4 * 4, 9);
    ScaleSource src{px.data(), 2, 2, 8, false};
    std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
    ScaleBilinearRows(src, 4, 4, 3, 10, out.data(), 16);  // one row left from row 3
    // A row is 4 * 4 = 16 bytes, so byte 15 ends the one row written and byte 16 must still hold
    // the filler.
    EXPECT_EQ(out[15], 9);
    EXPECT_EQ(out[16], 0xEE);
    std::fill(out.begin(), out.end(), 0xEE);
    // Three ways of asking for nothing: a source without pixels, an output width of 0, and a first
    // row equal to the height.
    ScaleBilinearRows(ScaleSource{}, 4, 4, 0, 4, out.data(), 16);
    ScaleBilinearRows(src, 0, 4, 0, 4, out.data(), 16);
    ScaleBilinearRows(src, 4, 4, 4, 4, out.data(), 16);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
}

}  // namespace
}  // namespace wm
