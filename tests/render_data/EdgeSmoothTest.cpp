#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/graphics/EdgeSmooth.h"

namespace wm {
namespace {

// A dark half-plane under a straight edge on a light ground, drawn as a rasteriser without
// multisampling draws it (a pixel is dark when its centre is under the edge), and the share
// of each pixel the dark side truly covers (16 x 16 samples).
struct EdgePicture {
    int w, h;
    std::vector<uint8_t> px;
    std::vector<float> cover;
};

EdgePicture DrawEdge(int w, int h, float slope, float offset, bool transpose) {
    EdgePicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4)),
                  std::vector<float>(static_cast<size_t>(w * h))};
    auto dark = [&](float x, float y) {
        if (transpose) std::swap(x, y);
        return y > slope * x + offset;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int in = 0;
            for (int j = 0; j < 16; ++j)
                for (int i = 0; i < 16; ++i) in += dark(x + (i + 0.5f) / 16, y + (j + 0.5f) / 16);
            p.cover[y * w + x] = in / 256.f;
            uint8_t v = dark(x + 0.5f, y + 0.5f) ? 40 : 220;
            uint8_t* o = &p.px[(y * w + x) * 4];
            o[0] = o[1] = o[2] = v, o[3] = 255;
        }
    return p;
}

// How far a picture's grey is from the true coverage, over the pixels the edge crosses.
double EdgeError(const EdgePicture& p, const std::vector<uint8_t>& px) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < p.w * p.h; ++i) {
        if (p.cover[i] <= 0.f || p.cover[i] >= 1.f) continue;
        float want = 220.f - 180.f * p.cover[i];
        sum += std::pow(px[i * 4] - want, 2);
        ++n;
    }
    return n ? std::sqrt(sum / n) : 0;
}

std::vector<uint8_t> Smooth(EdgeSmoother& s, const std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> out(px.size(), 0);
    // Split in uneven pieces, as between threads.
    s.Run({px.data(), w, h, w * 4}, out.data(), w * 4, [](int n, const auto& fn) {
        int cut = n / 3;
        fn(0, cut);
        fn(cut, n);
    });
    return out;
}

TEST(EdgeSmooth, ShallowAndSteepEdgesComeCloseToTheirTrueCoverage) {
    EdgeSmoother smoother;
    // Shallow and steep slopes, rising and falling, along rows and along columns.
    for (float slope : {0.1f, 0.23f, -0.3f, 0.45f})
        for (bool transpose : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "slope " << slope << (transpose ? " columns" : ""));
            EdgePicture p = DrawEdge(64, 48, slope, 20.3f, transpose);
            std::vector<uint8_t> out = Smooth(smoother, p.px, p.w, p.h);
            double before = EdgeError(p, p.px), after = EdgeError(p, out);
            // About a quarter of the error left on shallow edges, 0.6 on the steepest here.
            EXPECT_LT(after, before * 0.65) << before << " -> " << after;
            // Pixels the edge does not cross keep their colour, alpha too.
            for (int i = 0; i < p.w * p.h; ++i) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int x = i % p.w + dx, y = i / p.w + dy;
                        if (x < 0 || y < 0 || x >= p.w || y >= p.h) continue;
                        float c = p.cover[y * p.w + x];
                        near = near || (c > 0.f && c < 1.f);
                    }
                if (!near) {
                    ASSERT_EQ(out[i * 4], p.px[i * 4]) << "pixel " << i;
                }
                ASSERT_EQ(out[i * 4 + 3], 255);
            }
        }
}

TEST(EdgeSmooth, FlatPicturesAndDegenerateSizesComeThroughUnchanged) {
    EdgeSmoother smoother;
    // A soft gradient under the threshold, a single row, a single column.
    for (auto [w, h] : {std::pair{16, 16}, std::pair{9, 1}, std::pair{1, 7}}) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c) px[i * 4 + c] = static_cast<uint8_t>(100 + (i % w) * 2 + c);
        EXPECT_EQ(Smooth(smoother, px, w, h), px) << w << "x" << h;
    }
    // No picture: nothing is read or written.
    std::vector<uint8_t> out(16, 7);
    smoother.Run({nullptr, 2, 2, 8}, out.data(), 8, [](int n, const auto& fn) { fn(0, n); });
    EXPECT_EQ(out, std::vector<uint8_t>(16, 7));
}

}  // namespace
}  // namespace wm
