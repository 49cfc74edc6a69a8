#include "engine/graphics/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace wm {

namespace {

// Source position of an output texel centre, split into a first index and a weight in
// 1/256 of the next one.
struct Tap {
    // The weight w belongs to i1 and stays within 0..255; i0 gets 256 - w. Where there is nothing
    // to blend, both indices are equal.
    int i0, i1, w;
};

Tap TapFor(int d, int dstN, int srcN) {
    // Maps texel centre to texel centre. Going from 4 to 6 texels, d = 2 gives s = 1.167, hence
    // indices 1 and 2 with w = 43.
    double s = (d + 0.5) * srcN / dstN - 0.5;
    if (s <= 0) return {0, 0, 0};
    int i = static_cast<int>(s);
    if (i >= srcN - 1) return {srcN - 1, srcN - 1, 0};
    int w = static_cast<int>(std::lround((s - i) * 256.0));
    // A fraction just under 1 can round up to 256, which is simply the next texel.
    if (w >= 256) return {i + 1, i + 1, 0};
    return {i, i + 1, w};
}

const uint8_t* Row(const ScaleSource& s, int topDown) {
    // Callers count rows from the top; with bottomUp and a height of 10, row 0 is stored row 9.
    int r = s.bottomUp ? s.height - 1 - topDown : topDown;
    return s.pixels + static_cast<std::ptrdiff_t>(r) * s.stride;
}

// A veil as fixed-point weights: each byte becomes (byte * keep + add[channel]) / 256, where
// add holds the veil colour's share and the rounding.
struct Veil {
    int keep = 256;
    int add[4] = {0, 0, 0, 0};
    bool on = false;

    explicit Veil(Color c) {
        // Alpha is scaled to 256, not 255, so a full veil gives keep = 0 and the shift by 8
        // divides exactly. A half white veil over byte 100 gives (100 * 128 + 32768) >> 8 = 178.
        int a = static_cast<int>(std::lround(std::clamp(c.a, 0.f, 1.f) * 256.f));
        if (!(a > 0)) return;
        auto byte = [](float v) {
            return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
        };
        on = true;
        keep = 256 - a;
        add[0] = byte(c.b) * a + 128, add[1] = byte(c.g) * a + 128, add[2] = byte(c.r) * a + 128;
        add[3] = 255 * a + 128;  // an opaque picture stays opaque
    }
};

// Here n counts bytes, four to a pixel.
void ApplyVeil(uint8_t* row, int n, const Veil& v) {
    if (!v.on) return;
    const int keep = v.keep, a0 = v.add[0], a1 = v.add[1], a2 = v.add[2], a3 = v.add[3];
    for (int k = 0; k + 3 < n; k += 4) {
        row[k] = static_cast<uint8_t>((row[k] * keep + a0) >> 8);
        row[k + 1] = static_cast<uint8_t>((row[k + 1] * keep + a1) >> 8);
        row[k + 2] = static_cast<uint8_t>((row[k + 2] * keep + a2) >> 8);
        row[k + 3] = static_cast<uint8_t>((row[k + 3] * keep + a3) >> 8);
    }
}

// Exactly twice the size: every output texel is 9:3:3:1 of its four nearest source texels.
void Twice(const ScaleSource& s, int row0, int rows, uint8_t* dst, int dstStride,
           const Veil& veil) {
    const int n = s.width * 4;
    std::vector<uint16_t> v(static_cast<size_t>(n) + 8);
    std::vector<uint8_t> even(static_cast<size_t>(n)), odd(static_cast<size_t>(n));
    for (int r = 0; r < rows; ++r) {
        int y = row0 + r;
        int i = y / 2;
        // Output centres lie a quarter texel from the nearest source centre: an even row leans to
        // the source row above, an odd one to the row below. Row 5 takes 3 parts of row 2 and 1 of
        // row 3; at the borders a row blends with itself.
        int j = (y & 1) ? std::min(i + 1, s.height - 1) : std::max(i - 1, 0);
        const uint8_t* a = Row(s, i);
        const uint8_t* b = Row(s, j);
        uint16_t* vv = v.data() + 4;  // one texel of room either side
        for (int k = 0; k < n; ++k) vv[k] = static_cast<uint16_t>(3 * a[k] + b[k]);
        // Repeats the first and last texel in the spare room, so the reads at k - 4 and k + 4
        // clamp to the edge without a test.
        for (int c = 0; c < 4; ++c) vv[c - 4] = vv[c], vv[n + c] = vv[n - 4 + c];
        for (int k = 0; k < n; ++k) {
            // The weights add up to 16 over both passes, and 8 rounds. The largest sum, 4 * 1020 +
            // 8, still shifts down to 255.
            even[k] = static_cast<uint8_t>((3 * vv[k] + vv[k - 4] + 8) >> 4);
            odd[k] = static_cast<uint8_t>((3 * vv[k] + vv[k + 4] + 8) >> 4);
        }
        ApplyVeil(even.data(), n, veil);
        ApplyVeil(odd.data(), n, veil);
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        for (int p = 0; p < s.width; ++p) {
            std::memcpy(out + p * 8, &even[p * 4], 4);
            std::memcpy(out + p * 8 + 4, &odd[p * 4], 4);
        }
    }
}

}  // namespace

// Catmull-Rom at a quarter and three quarters of the way between two texels, in 1/128. Its
// sums need 32-bit products, which the base x86-64 instruction set multiplies one at a time:
// built again for AVX2 too, and the processor's best taken when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ScaleTwiceSharpRows(const ScaleSource& s, int row0, int rows, uint8_t* dst, int dstStride,
                         Color veil) {
    if (!s.pixels || s.width <= 0 || s.height <= 0 || !dst) return;
    const int dstH = 2 * s.height;
    row0 = std::clamp(row0, 0, dstH);
    rows = std::clamp(rows, 0, dstH - row0);
    const Veil v(veil);
    // The same weights below along the rows, written out.
    static constexpr int kNear[4] = {-9, 111, 29, -3};  // taps i-1, i, i+1, i+2 (a quarter on)
    static constexpr int kFar[4] = {-3, 29, 111, -9};   // taps i-2, i-1, i, i+1 (three quarters)
    const int n = s.width * 4;
    std::vector<int32_t> col(static_cast<size_t>(n) + 16), even(static_cast<size_t>(n)),
        odd(static_cast<size_t>(n));
    std::vector<uint8_t> evenBytes(static_cast<size_t>(n)), oddBytes(static_cast<size_t>(n));
    auto clampRow = [&](int r) { return std::clamp(r, 0, s.height - 1); };
    for (int r = 0; r < rows; ++r) {
        const int y = row0 + r, i = y / 2;
        const int* wy = (y & 1) ? kNear : kFar;
        const int first = (y & 1) ? i - 1 : i - 2;
        const uint8_t* r0 = Row(s, clampRow(first));
        const uint8_t* r1 = Row(s, clampRow(first + 1));
        const uint8_t* r2 = Row(s, clampRow(first + 2));
        const uint8_t* r3 = Row(s, clampRow(first + 3));
        const int w0 = wy[0], w1 = wy[1], w2 = wy[2], w3 = wy[3];
        int32_t* c = col.data() + 8;  // two texels of room either side
        for (int k = 0; k < n; ++k) c[k] = w0 * r0[k] + w1 * r1[k] + w2 * r2[k] + w3 * r3[k];
        for (int ch = 0; ch < 4; ++ch) {
            c[ch - 8] = c[ch - 4] = c[ch];
            c[n + ch] = c[n + 4 + ch] = c[n - 4 + ch];
        }
        // Texel p gives output pixels 2p (three quarters on from p - 1) and 2p + 1. Plain
        // loops over whole rows, so the compiler runs them several bytes at a time.
        for (int k = 0; k < n; ++k)
            even[k] = -3 * c[k - 8] + 29 * c[k - 4] + 111 * c[k] - 9 * c[k + 4];
        for (int k = 0; k < n; ++k)
            odd[k] = -9 * c[k - 4] + 111 * c[k] + 29 * c[k + 4] - 3 * c[k + 8];
        for (int k = 0; k < n; ++k)
            evenBytes[k] = static_cast<uint8_t>(std::clamp((even[k] + 8192) >> 14, 0, 255));
        for (int k = 0; k < n; ++k)
            oddBytes[k] = static_cast<uint8_t>(std::clamp((odd[k] + 8192) >> 14, 0, 255));
        ApplyVeil(evenBytes.data(), n, v);
        ApplyVeil(oddBytes.data(), n, v);
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        for (int p = 0; p < s.width; ++p) {
            std::memcpy(out + p * 8, &evenBytes[static_cast<size_t>(p) * 4], 4);
            std::memcpy(out + p * 8 + 4, &oddBytes[static_cast<size_t>(p) * 4], 4);
        }
    }
}

void ScaleBilinearRows(const ScaleSource& src, int dstW, int dstH, int row0, int rows, uint8_t* dst,
                       int dstStride, Color veil) {
    if (!src.pixels || src.width <= 0 || src.height <= 0 || dstW <= 0 || dstH <= 0 || !dst) return;
    // Keeps the band within the picture; the first row of dst then holds the clamped row0.
    row0 = std::clamp(row0, 0, dstH);
    rows = std::clamp(rows, 0, dstH - row0);
    const Veil v(veil);
    if (dstW == 2 * src.width && dstH == 2 * src.height)
        return Twice(src, row0, rows, dst, dstStride, v);
    // Column positions are the same for every row, so they are worked out once.
    std::vector<Tap> cols(static_cast<size_t>(dstW));
    for (int x = 0; x < dstW; ++x) cols[x] = TapFor(x, dstW, src.width);
    std::vector<uint16_t> t(static_cast<size_t>(src.width) * 4);
    for (int r = 0; r < rows; ++r) {
        Tap ty = TapFor(row0 + r, dstH, src.height);
        const uint8_t* a = Row(src, ty.i0);
        const uint8_t* b = Row(src, ty.i1);
        const int wb = ty.w, wa = 256 - ty.w;
        // The weights sum to 256, so the largest value is 255 * 256 = 65280, which fits 16 bits.
        for (int k = 0; k < src.width * 4; ++k) t[k] = static_cast<uint16_t>(a[k] * wa + b[k] * wb);
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        for (int x = 0; x < dstW; ++x) {
            const Tap& tx = cols[x];
            const uint16_t* p = &t[tx.i0 * 4];
            const uint16_t* q = &t[tx.i1 * 4];
            const int wq = tx.w, wp = 256 - tx.w;
            // Both passes together scale by 65536; adding half of that rounds before the shift.
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = static_cast<uint8_t>((p[c] * wp + q[c] * wq + 32768) >> 16);
        }
        ApplyVeil(out, dstW * 4, v);
    }
}

}  // namespace wm
