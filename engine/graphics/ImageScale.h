// Bilinear scaling of 8-bit BGRA pictures on the CPU, a band of rows at a time. A software
// rasteriser scales a picture to the window at several times the cost of this loop, so the
// scene it renders at a lower resolution is scaled here on its way to the window.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace wm {

struct ScaleSource {
    const uint8_t* pixels = nullptr;  // 4 bytes a pixel (B, G, R, A)
    int width = 0, height = 0;
    int stride = 0;         // bytes from one row to the next
    bool bottomUp = false;  // rows stored bottom row first, as OpenGL reads them back
};

// Writes rows [row0, row0 + rows) of the picture `src` scaled to dstW x dstH, counted from
// the top, into `dst` (dstStride bytes a row, top row first). Samples as OpenGL's linear
// filter does (texel centres, edges clamped), exactly twice the size by a faster path.
// Alpha is filtered like the colours; `veil` (its alpha above 0) is mixed over the result
// and leaves an opaque picture opaque.
void ScaleBilinearRows(const ScaleSource& src, int dstW, int dstH, int row0, int rows, uint8_t* dst,
                       int dstStride, Color veil = Color::clear());

// The same at exactly twice the size with a Catmull-Rom filter (four taps each way, edges
// clamped, results clamped to 0..255): as sharp as the picture drawn at full size where the
// bilinear filter blurs every detail over two pixels. Rows as above; alpha too.
void ScaleTwiceSharpRows(const ScaleSource& src, int row0, int rows, uint8_t* dst, int dstStride,
                         Color veil = Color::clear());

}  // namespace wm
