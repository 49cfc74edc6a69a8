// Frame statistics of the windowed run (--stats): frames per second, wall and CPU time per
// frame (the main thread alone, and the whole process with the rasteriser's threads) and
// memory, summed over about a second. Main thread only.
#pragma once

#include <chrono>
#include <string>

#include "engine/graphics/RenderTypes.h"

namespace wm {

class FrameStats {
  public:
    FrameStats();
    // Call once per frame shown. True when a new second's figures are ready (see line()).
    bool FrameDone();
    // The latest figures as one line, e.g. "58.9 fps | 17.0 ms/frame | main 5.1 ms CPU |
    // all 28.3 ms CPU | 182 MiB (peak 204)". Empty until the first second has passed.
    const std::string& line() const { return line_; }
    // Draws the latest figures in a small box at the top left of the canvas, over the rest.
    void AppendOverlay(UiDrawList& ui) const;

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point since_;
    double mainCpu_ = 0, allCpu_ = 0;  // CPU-seconds at `since_`
    int frames_ = 0;
    std::string line_;
};

}  // namespace wm
