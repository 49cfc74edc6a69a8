#include "engine/graphics/EdgeSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace wm {

namespace {

constexpr uint8_t kLeft = 1, kTop = 2;
enum Side { kAbove = 0, kBelow = 1, kFromLeft = 2, kFromRight = 3 };

// Share of the column [i, i + 1] on each side of the reconstructed edge: the edge runs along
// a boundary of `length` pixels and is `start` and `end` pixels off it at its two ends (+0.5
// into the first side, -0.5 into the second, 0 on the boundary). Opposite ends make one
// straight line (a Z), like ends a line down to the boundary at the middle and back (a U),
// and one end on the boundary a line from the other end down to it (an L).
struct Coverage {
    float first = 0, second = 0;
};

float HeightAt(float t, float length, float start, float end) {
    bool u = start != 0.f && end != 0.f && (start > 0.f) == (end > 0.f);
    if (!u) return start + (end - start) * (t / length);
    float half = length * 0.5f;
    return t <= half ? start * (1.f - t / half) : end * (t / half - 1.f);
}

void AddSegment(float a, float ha, float b, float hb, Coverage& c) {
    if (b <= a) return;
    if ((ha >= 0.f) == (hb >= 0.f) || ha == 0.f || hb == 0.f) {
        float area = (ha + hb) * 0.5f * (b - a);
        (area >= 0.f ? c.first : c.second) += std::fabs(area);
        return;
    }
    float tc = a + (b - a) * ha / (ha - hb);  // where the line crosses the boundary
    float first = 0.5f * ha * (tc - a), second = 0.5f * hb * (b - tc);
    (first >= 0.f ? c.first : c.second) += std::fabs(first);
    (second >= 0.f ? c.first : c.second) += std::fabs(second);
}

Coverage ColumnCoverage(int i, int length, float start, float end) {
    Coverage c;
    const float len = static_cast<float>(length);
    float a = static_cast<float>(i), b = a + 1.f, mid = len * 0.5f;
    if (mid > a && mid < b) {  // the U's turn inside this pixel: two straight pieces
        AddSegment(a, HeightAt(a, len, start, end), mid, HeightAt(mid, len, start, end), c);
        AddSegment(mid, HeightAt(mid, len, start, end), b, HeightAt(b, len, start, end), c);
    } else {
        AddSegment(a, HeightAt(a, len, start, end), b, HeightAt(b, len, start, end), c);
    }
    return c;
}

uint8_t ToWeight(float area) {
    return static_cast<uint8_t>(std::clamp(std::lround(area * 255.f), 0L, 255L));
}

bool Differ(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) > EdgeSmoother::kThreshold ||
           std::abs(a[1] - b[1]) > EdgeSmoother::kThreshold ||
           std::abs(a[2] - b[2]) > EdgeSmoother::kThreshold;
}

}  // namespace

bool EdgeSmoother::Prepare(const EdgeSmoothImage& src) {
    if (!src.pixels || src.width < 2 || src.height < 2 || src.stride < src.width * 4) return false;
    w_ = src.width, h_ = src.height;
    const size_t n = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    edges_.resize(n);
    weights_.resize(n * 4);
    return true;
}

void EdgeSmoother::CopyAll(const EdgeSmoothImage& src, uint8_t* dst, int dstStride) {
    if (!src.pixels || !dst || src.width <= 0) return;
    for (int y = 0; y < src.height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * dstStride,
                    src.pixels + static_cast<size_t>(y) * src.stride,
                    static_cast<size_t>(src.width) * 4);
}

void EdgeSmoother::FindEdges(const EdgeSmoothImage& src, int row0, int row1) {
    for (int y = row0; y < row1; ++y) {
        const uint8_t* row = src.pixels + static_cast<size_t>(y) * src.stride;
        const uint8_t* up = y > 0 ? row - src.stride : nullptr;
        uint8_t* e = &edges_[static_cast<size_t>(y) * w_];
        std::memset(&weights_[static_cast<size_t>(y) * w_ * 4], 0, static_cast<size_t>(w_) * 4);
        for (int x = 0; x < w_; ++x) {
            uint8_t bits = 0;
            if (x > 0 && Differ(row + x * 4, row + (x - 1) * 4)) bits |= kLeft;
            if (up && Differ(row + x * 4, up + x * 4)) bits |= kTop;
            e[x] = bits;
        }
    }
}

void EdgeSmoother::Weigh(int item0, int item1) {
    for (int i = item0; i < item1; ++i) {
        if (i < h_)
            WeighRow(i);
        else
            WeighColumn(i - h_);
    }
}

// The boundary above row y: runs of pixels whose top is an edge.
void EdgeSmoother::WeighRow(int y) {
    if (y <= 0) return;
    const uint8_t* upper = &edges_[static_cast<size_t>(y - 1) * w_];
    const uint8_t* lower = &edges_[static_cast<size_t>(y) * w_];
    for (int x = 0; x < w_;) {
        if (!(lower[x] & kTop)) {
            ++x;
            continue;
        }
        int x0 = x;
        while (x < w_ && (lower[x] & kTop)) ++x;
        int x1 = x;
        // A step at an end: a vertical edge there in one row only.
        auto end = [&](int at) {
            if (at <= 0 || at >= w_) return 0.f;
            bool up = upper[at] & kLeft, down = lower[at] & kLeft;
            return up == down ? 0.f : (up ? 0.5f : -0.5f);
        };
        float start = end(x0), stop = end(x1);
        if (start == 0.f && stop == 0.f) continue;
        for (int i = 0; i < x1 - x0; ++i) {
            Coverage c = ColumnCoverage(i, x1 - x0, start, stop);
            // Into the upper row: its pixel takes the lower colour there, and the other way.
            weights_[(static_cast<size_t>(y - 1) * w_ + x0 + i) * 4 + kBelow] = ToWeight(c.first);
            weights_[(static_cast<size_t>(y) * w_ + x0 + i) * 4 + kAbove] = ToWeight(c.second);
        }
    }
}

// The boundary left of column x: runs of pixels whose left side is an edge.
void EdgeSmoother::WeighColumn(int x) {
    if (x <= 0 || x >= w_) return;
    auto at = [&](int col, int row) { return edges_[static_cast<size_t>(row) * w_ + col]; };
    for (int y = 0; y < h_;) {
        if (!(at(x, y) & kLeft)) {
            ++y;
            continue;
        }
        int y0 = y;
        while (y < h_ && (at(x, y) & kLeft)) ++y;
        int y1 = y;
        auto end = [&](int row) {
            if (row <= 0 || row >= h_) return 0.f;
            bool left = at(x - 1, row) & kTop, right = at(x, row) & kTop;
            return left == right ? 0.f : (left ? 0.5f : -0.5f);
        };
        float start = end(y0), stop = end(y1);
        if (start == 0.f && stop == 0.f) continue;
        for (int i = 0; i < y1 - y0; ++i) {
            Coverage c = ColumnCoverage(i, y1 - y0, start, stop);
            weights_[(static_cast<size_t>(y0 + i) * w_ + x - 1) * 4 + kFromRight] =
                ToWeight(c.first);
            weights_[(static_cast<size_t>(y0 + i) * w_ + x) * 4 + kFromLeft] = ToWeight(c.second);
        }
    }
}

void EdgeSmoother::Blend(const EdgeSmoothImage& src, uint8_t* dst, int dstStride, int row0,
                         int row1) const {
    for (int y = row0; y < row1; ++y) {
        const uint8_t* row = src.pixels + static_cast<size_t>(y) * src.stride;
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        std::memcpy(out, row, static_cast<size_t>(w_) * 4);
        const uint8_t* wr = &weights_[static_cast<size_t>(y) * w_ * 4];
        for (int x = 0; x < w_; ++x) {
            const uint8_t* wt = wr + x * 4;
            uint32_t any;
            std::memcpy(&any, wt, 4);
            if (!any) continue;
            const uint8_t* from[4] = {y > 0 ? row - src.stride + x * 4 : nullptr,
                                      y + 1 < h_ ? row + src.stride + x * 4 : nullptr,
                                      x > 0 ? row + (x - 1) * 4 : nullptr,
                                      x + 1 < w_ ? row + (x + 1) * 4 : nullptr};
            unsigned total = 0;
            for (int s = 0; s < 4; ++s)
                if (from[s]) total += wt[s];
            // More than all of it (edges on several sides): shared out in proportion.
            const unsigned scale = total > 255 ? total : 255;
            for (int ch = 0; ch < 4; ++ch) {
                unsigned acc = row[x * 4 + ch] * (scale - std::min(total, scale));
                for (int s = 0; s < 4; ++s)
                    if (from[s]) acc += from[s][ch] * unsigned{wt[s]};
                out[x * 4 + ch] = static_cast<uint8_t>((acc + scale / 2) / scale);
            }
        }
    }
}

int EdgeSmoother::edgePixels() const {
    int n = 0;
    for (uint8_t e : edges_) n += e != 0;
    return n;
}

}  // namespace wm
