// Morphological anti-aliasing of 8-bit BGRA pictures on the CPU: the stair-steps of a picture
// drawn without multisampling are found (colour steps between neighbours), each run of steps
// is read as the straight edge it stands for, and the pixels along it are mixed with their
// neighbours across it by how much of each the edge covers. Flat areas are left untouched.
// A software rasteriser's scene is drawn without multisampling (it would pay for every
// sample); this smooths its edges on the way to the window for a fraction of that.
#pragma once

#include <cstdint>
#include <vector>

namespace wm {

struct EdgeSmoothImage {
    const uint8_t* pixels = nullptr;  // 4 bytes a pixel (B, G, R, A), rows `stride` apart
    int width = 0, height = 0;
    int stride = 0;
};

// Scratch for one picture size: kept between frames so no frame allocates.
class EdgeSmoother {
  public:
    // A colour step counts as an edge when one channel differs by more than this.
    static constexpr int kThreshold = 40;

    // Four passes, each over [0, n) and free to be split between threads by the caller's
    // `split(n, fn)`, which calls fn(begin, end) over pieces covering [0, n) and returns when
    // all are done. Writes the smoothed picture into `dst` (same size, `dstStride` a row).
    template <class Split>
    void Run(const EdgeSmoothImage& src, uint8_t* dst, int dstStride, Split&& split) {
        if (!Prepare(src)) return CopyAll(src, dst, dstStride);
        split(src.height, [&](int b, int e) { FindEdges(src, b, e); });
        split(src.height, [&](int b, int e) { WeighRows(b, e); });
        split(src.width, [&](int b, int e) { WeighColumns(b, e); });
        split(src.height, [&](int b, int e) { Blend(src, dst, dstStride, b, e); });
    }

    // Pixels with an edge on some side in the last run (for tests and statistics).
    int edgePixels() const;

  private:
    bool Prepare(const EdgeSmoothImage& src);
    static void CopyAll(const EdgeSmoothImage& src, uint8_t* dst, int dstStride);
    void FindEdges(const EdgeSmoothImage& src, int row0, int row1);
    // The horizontal boundaries above rows [row0, row1).
    void WeighRows(int row0, int row1);
    // The vertical boundaries left of columns [col0, col1), swept down the rows together.
    void WeighColumns(int col0, int col1);
    void WeighColumnRun(int x, int y0, int y1);
    void Blend(const EdgeSmoothImage& src, uint8_t* dst, int dstStride, int row0, int row1) const;

    int w_ = 0, h_ = 0;
    // Per pixel: bit 0 an edge with the left neighbour, bit 1 with the one above.
    std::vector<uint8_t> edges_;
    std::vector<uint8_t> rowHasEdge_;  // per row: any edge bit set
    // Per pixel, the share (0..255) taken from the neighbour above, below, left and right.
    std::vector<uint8_t> weights_;
};

}  // namespace wm
