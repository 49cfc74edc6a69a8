/*
 * Checks the CPU image scalers against slow float filters written out here for one pixel at a
 * time. Random pictures, stored top row first and bottom row first, go through the scalers in two
 * bands; the joined output is then compared byte by byte with the float result, at most one step
 * apart. The float filters read only the top-first picture, so both storage orders must give the
 * same upright output. Further tests cover a veil blended over the result and requests that must
 * leave the output untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/graphics/ImageScale.h"

namespace wm {
namespace {

// What OpenGL's linear filter gives at an output texel centre, in floats.
float Reference(const std::vector<uint8_t>& px, int sw, int sh, int dw, int dh, int x, int y,
                int c) {
    // Indices past the border repeat the edge texel, so a one-texel picture can still be sampled
    // with neighbours.
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, sw - 1), j = std::clamp(j, 0, sh - 1);
        return static_cast<float>(px[(j * sw + i) * 4 + c]);
    };
    // Texel centres sit at half positions. From 3 wide to 6, x = 0 gives sx = -0.25 and x = 1
    // gives 0.25.
    float sx = (x + 0.5f) * sw / dw - 0.5f, sy = (y + 0.5f) * sh / dh - 0.5f;
    // Floor, not a bare cast: -0.25 must become -1 with fraction 0.75. Truncating to 0 would leave
    // a fraction of -0.25 and extrapolate.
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
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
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
            ScaleSource src{bottomUp ? flipped.data() : px.data(), k.sw, k.sh, k.sw * 4, bottomUp};
            std::vector<uint8_t> out(static_cast<size_t>(k.dw * k.dh * 4), 0);
            // In two bands, as the renderer sends it.
            int half = k.dh / 2;
            // The output pointer stands for the first requested row, not for row 0 of the picture,
            // hence the offset in the second call. With 11 rows the bands are 5 and 6.
            ScaleBilinearRows(src, k.dw, k.dh, 0, half, out.data(), k.dw * 4);
            ScaleBilinearRows(src, k.dw, k.dh, half, k.dh - half, out.data() + half * k.dw * 4,
                              k.dw * 4);
            int worst = 0;
            for (int y = 0; y < k.dh; ++y)
                for (int x = 0; x < k.dw; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // Alpha is left out of this comparison; the sharp filter's test includes
                        // it.
                        float want = Reference(px, k.sw, k.sh, k.dw, k.dh, x, y, c);
                        int got = out[(y * k.dw + x) * 4 + c];
                        // Allows for rounding to a byte: a gap of 0.5 counts as 0, 1.5 as 1 and
                        // 1.6 as 2, so the limit of 1 accepts gaps up to 1.5.
                        worst = std::max(worst,
                                         static_cast<int>(std::ceil(std::fabs(got - want) - 0.5f)));
                    }
            EXPECT_LE(worst, 1) << (bottomUp ? "bottom-up" : "top-down");
        }
    }
}

// Catmull-Rom at an output texel centre of a picture twice the size, in floats.
float SharpReference(const std::vector<uint8_t>& px, int sw, int sh, int x, int y, int c) {
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, sw - 1), j = std::clamp(j, 0, sh - 1);
        return static_cast<float>(px[(j * sw + i) * 4 + c]);
    };
    // Weights for the texels at -1, 0, 1 and 2 around the sample. For t = 0.75 they are about
    // -0.023, 0.227, 0.867 and -0.070, which add up to 1.
    auto weights = [](float t, float w[4]) {
        w[0] = ((-0.5f * t + 1.f) * t - 0.5f) * t;
        w[1] = (1.5f * t - 2.5f) * t * t + 1.f;
        w[2] = ((-1.5f * t + 2.f) * t + 0.5f) * t;
        w[3] = (0.5f * t - 0.5f) * t * t;
    };
    // At twice the size the fraction is either 0.75 (even x) or 0.25 (odd x).
    float sx = (x + 0.5f) / 2 - 0.5f, sy = (y + 0.5f) / 2 - 0.5f;
    int i = static_cast<int>(std::floor(sx)), j = static_cast<int>(std::floor(sy));
    float wx[4], wy[4];
    weights(sx - i, wx);
    weights(sy - j, wy);
    float sum = 0;
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) sum += wx[a] * wy[b] * at(i - 1 + a, j - 1 + b);
    // The negative outer weights can overshoot beside a hard edge, so the sum may leave the byte
    // range.
    return std::clamp(sum, 0.f, 255.f);
}

// The sharp filter at twice the size, in bands and both row orders, against the float
// filter; a flat picture stays flat (its weights add up exactly) and a veil is mixed over.
TEST(ImageScale, TheSharpFilterAtTwiceTheSizeMatchesCatmullRom) {
    std::mt19937 rng(11);
    for (auto [sw, sh] : {std::pair{36, 64}, std::pair{1, 1}, std::pair{5, 2}}) {
        std::vector<uint8_t> px(static_cast<size_t>(sw * sh * 4));
        for (auto& b : px) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> flipped(px.size());
        for (int j = 0; j < sh; ++j)
            std::copy_n(&px[j * sw * 4], sw * 4, &flipped[(sh - 1 - j) * sw * 4]);
        for (bool bottomUp : {false, true}) {
            ScaleSource src{bottomUp ? flipped.data() : px.data(), sw, sh, sw * 4, bottomUp};
            const int dw = 2 * sw, dh = 2 * sh;
            std::vector<uint8_t> out(static_cast<size_t>(dw * dh * 4), 0);
            const int half = dh / 2;
            ScaleTwiceSharpRows(src, 0, half, out.data(), dw * 4);
            ScaleTwiceSharpRows(src, half, dh - half, out.data() + half * dw * 4, dw * 4);
            int worst = 0;
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        float want = SharpReference(px, sw, sh, x, y, c);
                        int got = out[(y * dw + x) * 4 + c];
                        worst = std::max(worst,
                                         static_cast<int>(std::ceil(std::fabs(got - want) - 0.5f)));
                    }
            EXPECT_LE(worst, 1) << sw << "x" << sh << (bottomUp ? " bottom-up" : "");
        }
    }
    // White at half strength over 77 gives 77 * 0.5 + 255 * 0.5 = 166 in all four channels, alpha
    // included.
    std::vector<uint8_t> flat(8 * 8 * 4, 77), out(16 * 16 * 4, 0);
    ScaleTwiceSharpRows({flat.data(), 8, 8, 32, false}, 0, 16, out.data(), 64,
                        Color{1.f, 1.f, 1.f, 0.5f});
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 166; }))
        << int(out[0]);
}

TEST(ImageScale, AVeilIsMixedOverTheScaledPicture) {
    std::vector<uint8_t> px = {10, 20, 30, 255, 200, 100, 50, 255};  // two texels, BGRA
    ScaleSource src{px.data(), 2, 1, 8, false};
    std::vector<uint8_t> out(4 * 2 * 4);
    const Color veil{1.f, 0.f, 0.5f, 0.25f};  // straight colour, a quarter over
    ScaleBilinearRows(src, 4, 2, 0, 2, out.data(), 16, veil);
    for (int x = 0; x < 4; ++x) {
        // Bytes are blue first while the veil is given red first: its blue 0.5 is the 127.5 below.
        // At x = 0 blue comes to 10 * 0.75 + 31.875 = 39.375.
        float b = Reference(px, 2, 1, 4, 2, x, 0, 0), r = Reference(px, 2, 1, 4, 2, x, 0, 2);
        EXPECT_NEAR(out[x * 4 + 0], b * 0.75f + 127.5f * 0.25f, 1.5f);
        EXPECT_NEAR(out[x * 4 + 2], r * 0.75f + 255.f * 0.25f, 1.5f);
        EXPECT_EQ(out[x * 4 + 3], 255);
    }
}

TEST(ImageScale, RowsPastTheEndAndEmptyRequestsWriteNothing) {
    std::vector<uint8_t> px(4 * 4, 9);
    ScaleSource src{px.data(), 2, 2, 8, false};
    std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
    // Ten rows would need 160 bytes and the buffer holds 64, so the count must be cut to the
    // picture's height. Row 3 lands in bytes 0 to 15; byte 16 must keep its filler.
    ScaleBilinearRows(src, 4, 4, 3, 10, out.data(), 16);  // one row left from row 3
    EXPECT_EQ(out[15], 9);
    EXPECT_EQ(out[16], 0xEE);
    // Refilled because the call above wrote its row here.
    std::fill(out.begin(), out.end(), 0xEE);
    // An empty source, a zero output width, and a first row equal to the height.
    ScaleBilinearRows(ScaleSource{}, 4, 4, 0, 4, out.data(), 16);
    ScaleBilinearRows(src, 0, 4, 0, 4, out.data(), 16);
    ScaleBilinearRows(src, 4, 4, 4, 4, out.data(), 16);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
}

}  // namespace
}  // namespace wm
