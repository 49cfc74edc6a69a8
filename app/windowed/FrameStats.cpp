/*
 * Measures what frames cost by comparing clock readings at the two ends of a window at least one
 * second long. Construction takes the first readings; FrameDone counts frames and, once the second
 * is over, turns the differences into a line of text and begins the next window. AppendOverlay
 * draws the stored line, so the same figures stay up until the next ones are ready.
 */
#include "app/windowed/FrameStats.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace wm {

namespace {

// CPU-seconds used so far on the given clock, or 0 when it cannot be read.
double CpuSeconds(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Resident memory now, MiB (0 when /proc is not there).
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // The kernel counts in pages: 51200 pages of 4096 bytes make 200 MiB.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double PeakMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

FrameStats::FrameStats()
    : since_(Clock::now()),
      mainCpu_(CpuSeconds(CLOCK_THREAD_CPUTIME_ID)),
      allCpu_(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID)) {}

bool FrameStats::FrameDone() {
    ++frames_;
    Clock::time_point now = Clock::now();
    double wall = std::chrono::duration<double>(now - since_).count();
    if (wall < 1.0) return false;
    // This clock belongs to the calling thread, so the difference holds only on the thread that
    // built the object.
    double mainCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double allCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    // For 60 frames in 1.2 s: 50 fps and 20 ms/frame. With 2.4 CPU-seconds over all threads, "all"
    // reads 40 ms, more than the wall time.
    double n = frames_;
    line_ = fmt::format(
        "{:.1f} fps | {:.1f} ms/frame | main {:.1f} ms CPU | all {:.1f} ms CPU | {:.0f} MiB "
        "(peak {:.0f})",
        n / wall, wall * 1e3 / n, (mainCpu - mainCpu_) * 1e3 / n, (allCpu - allCpu_) * 1e3 / n,
        ResidentMiB(), PeakMiB());
    // Reuses the readings taken above, so time spent formatting falls into the next window and
    // none is lost.
    since_ = now;
    mainCpu_ = mainCpu;
    allCpu_ = allCpu;
    frames_ = 0;
    return true;
}

void FrameStats::AppendOverlay(UiDrawList& ui) const {
    if (line_.empty()) return;
    // Under the banner strip, clear of the level label's middle.
    const Rect2D box{8, 120, 704, 34};
    UiRect back;
    back.rect = box;
    back.color = Color{0.f, 0.f, 0.f, 0.55f};
    back.radius = 8;
    ui.Add(back);
    UiText text;
    text.text = line_;
    text.box = {box.x + 10, box.y, box.w - 20, box.h};
    text.style.size = 20;
    text.style.align = TextAlign::Left;
    text.style.shrinkToFit = true;
    text.color = Color::white();
    ui.Add(text);
}

}  // namespace wm
