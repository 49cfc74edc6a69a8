#include "engine/graphics/EdgeSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The largest of the three colour channels' differences of two BGRA pixels.
inline unsigned ColourStep(uint32_t a, uint32_t b) {
    unsigned m = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        m = std::max(m, static_cast<unsigned>(d < 0 ? -d : d));
    }
    return m;
}

// Eight bytes at a time: whether any has one of `bits` set.
inline bool AnyBits8(const uint8_t* p, uint8_t bits) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return (v & (0x0101010101010101ull * bits)) != 0;
}

}  // namespace

bool EdgeSmoother::Prepare(const EdgeSmoothImage& src) {
    if (!src.pixels || src.width < 2 || src.height < 2 || src.stride < src.width * 4) return false;
    w_ = src.width, h_ = src.height;
    const size_t n = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    edges_.resize(n);
    weights_.resize(n * 4);
    rowHasEdge_.resize(static_cast<size_t>(h_));
    return true;
}

void EdgeSmoother::CopyAll(const EdgeSmoothImage& src, uint8_t* dst, int dstStride) {
    if (!src.pixels || !dst || src.width <= 0) return;
    for (int y = 0; y < src.height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * dstStride,
                    src.pixels + static_cast<size_t>(y) * src.stride,
                    static_cast<size_t>(src.width) * 4);
}

namespace {

// Edge bits of pixels [x0, x1) of one row against their left and upper neighbours (`above`
// is the row itself for the first row, which has none).
int RowEdgesScalar(const uint8_t* row, const uint8_t* above, int x0, int x1, uint8_t* e) {
    int any = 0;
    for (int x = x0; x < x1; ++x) {
        uint32_t c, l, u;
        std::memcpy(&c, row + x * 4, 4);
        std::memcpy(&l, row + (x > 0 ? x - 1 : 0) * 4, 4);
        std::memcpy(&u, above + x * 4, 4);
        unsigned bits = (ColourStep(c, l) > EdgeSmoother::kThreshold ? kLeft : 0) |
                        (ColourStep(c, u) > EdgeSmoother::kThreshold ? kTop : 0);
        e[x] = static_cast<uint8_t>(bits);
        any |= static_cast<int>(bits);
    }
    return any;
}

#ifdef __SSE2__
// Four pixels at a time: per-byte differences, thresholded, alpha masked out.
int RowEdges(const uint8_t* row, const uint8_t* above, int w, uint8_t* e) {
    int any = RowEdgesScalar(row, above, 0, std::min(w, 1), e);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i limit = _mm_set1_epi8(static_cast<char>(EdgeSmoother::kThreshold));
    const __m128i zero = _mm_setzero_si128();
    auto step = [&](__m128i a, __m128i b) {
        __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        __m128i over = _mm_and_si128(_mm_subs_epu8(d, limit), colour);
        // A lane is all ones where some colour byte steps over the threshold.
        return _mm_movemask_ps(
            _mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(over, zero), _mm_set1_epi32(-1))));
    };
    int x = 1;
    for (; x + 4 <= w; x += 4) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 4));
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (x - 1) * 4));
        __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x * 4));
        int left = step(c, l), top = step(c, u);
        for (int k = 0; k < 4; ++k) {
            int bits = ((left >> k) & 1) * kLeft | ((top >> k) & 1) * kTop;
            e[x + k] = static_cast<uint8_t>(bits);
            any |= bits;
        }
    }
    return any | RowEdgesScalar(row, above, x, w, e);
}
#else
int RowEdges(const uint8_t* row, const uint8_t* above, int w, uint8_t* e) {
    return RowEdgesScalar(row, above, 0, w, e);
}
#endif

}  // namespace

void EdgeSmoother::FindEdges(const EdgeSmoothImage& src, int row0, int row1) {
    for (int y = row0; y < row1; ++y) {
        const uint8_t* row = src.pixels + static_cast<size_t>(y) * src.stride;
        const uint8_t* above = y > 0 ? row - src.stride : row;
        std::memset(&weights_[static_cast<size_t>(y) * w_ * 4], 0, static_cast<size_t>(w_) * 4);
        rowHasEdge_[static_cast<size_t>(y)] =
            static_cast<uint8_t>(RowEdges(row, above, w_, &edges_[static_cast<size_t>(y) * w_]));
    }
}

// The boundary above each row: runs of pixels whose top is an edge.
void EdgeSmoother::WeighRows(int row0, int row1) {
    for (int y = std::max(row0, 1); y < row1; ++y) {
        if (!rowHasEdge_[static_cast<size_t>(y)]) continue;
        const uint8_t* upper = &edges_[static_cast<size_t>(y - 1) * w_];
        const uint8_t* lower = &edges_[static_cast<size_t>(y) * w_];
        for (int x = 0; x < w_;) {
            if (x + 8 <= w_ && !AnyBits8(lower + x, kTop)) {
                x += 8;
                continue;
            }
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
            // A single pixel stepping both ways is a diagonal's corner (or texture): mixing an
            // eighth into each side only blurs it.
            if ((start == 0.f && stop == 0.f) || (x1 - x0 == 1 && start * stop < 0.f)) continue;
            for (int i = 0; i < x1 - x0; ++i) {
                Coverage c = ColumnCoverage(i, x1 - x0, start, stop);
                // Into the upper row: its pixel takes the lower colour there, and the other way.
                weights_[(static_cast<size_t>(y - 1) * w_ + x0 + i) * 4 + kBelow] =
                    ToWeight(c.first);
                weights_[(static_cast<size_t>(y) * w_ + x0 + i) * 4 + kAbove] = ToWeight(c.second);
            }
        }
    }
}

// The boundary left of each column: runs of pixels whose left side is an edge, followed down
// the rows for all the columns at once (the picture is stored by rows).
void EdgeSmoother::WeighColumns(int col0, int col1) {
    col0 = std::max(col0, 1);
    if (col1 <= col0) return;
    const int n = col1 - col0;
    std::vector<int> runStart(static_cast<size_t>(n), -1);
    std::vector<uint8_t> open(static_cast<size_t>(n) + 8, 0);  // padded for 8-byte reads
    int openCount = 0;
    for (int y = 0; y <= h_; ++y) {
        const bool rowEdges = y < h_ && rowHasEdge_[static_cast<size_t>(y)];
        if (!rowEdges && openCount == 0) continue;
        const uint8_t* e = y < h_ ? &edges_[static_cast<size_t>(y) * w_ + col0] : nullptr;
        for (int i = 0; i < n;) {
            // Neither an edge here nor a run going on: eight columns at once.
            if (i + 8 <= n && !AnyBits8(open.data() + i, 1) &&
                (!rowEdges || !AnyBits8(e + i, kLeft))) {
                i += 8;
                continue;
            }
            bool edge = rowEdges && (e[i] & kLeft);
            if (edge && !open[static_cast<size_t>(i)]) {
                open[static_cast<size_t>(i)] = 1, ++openCount;
                runStart[static_cast<size_t>(i)] = y;
            } else if (!edge && open[static_cast<size_t>(i)]) {
                open[static_cast<size_t>(i)] = 0, --openCount;
                WeighColumnRun(col0 + i, runStart[static_cast<size_t>(i)], y);
            }
            ++i;
        }
    }
}

void EdgeSmoother::WeighColumnRun(int x, int y0, int y1) {
    auto at = [&](int col, int row) { return edges_[static_cast<size_t>(row) * w_ + col]; };
    auto end = [&](int row) {
        if (row <= 0 || row >= h_) return 0.f;
        bool left = at(x - 1, row) & kTop, right = at(x, row) & kTop;
        return left == right ? 0.f : (left ? 0.5f : -0.5f);
    };
    float start = end(y0), stop = end(y1);
    if ((start == 0.f && stop == 0.f) || (y1 - y0 == 1 && start * stop < 0.f)) return;
    for (int i = 0; i < y1 - y0; ++i) {
        Coverage c = ColumnCoverage(i, y1 - y0, start, stop);
        weights_[(static_cast<size_t>(y0 + i) * w_ + x - 1) * 4 + kFromRight] = ToWeight(c.first);
        weights_[(static_cast<size_t>(y0 + i) * w_ + x) * 4 + kFromLeft] = ToWeight(c.second);
    }
}

void EdgeSmoother::Blend(const EdgeSmoothImage& src, uint8_t* dst, int dstStride, int row0,
                         int row1) const {
    for (int y = row0; y < row1; ++y) {
        const uint8_t* row = src.pixels + static_cast<size_t>(y) * src.stride;
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        std::memcpy(out, row, static_cast<size_t>(w_) * 4);
        // Weights come only from edges in this row or the next.
        bool near = rowHasEdge_[static_cast<size_t>(y)] ||
                    (y + 1 < h_ && rowHasEdge_[static_cast<size_t>(y) + 1]);
        if (!near) continue;
        const uint8_t* wr = &weights_[static_cast<size_t>(y) * w_ * 4];
        for (int x = 0; x < w_; ++x) {
            const uint8_t* wt = wr + x * 4;
            if (x + 2 <= w_ && !AnyBits8(wt, 0xFF)) {  // two pixels without weights
                ++x;
                continue;
            }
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
