// level_bot: plays every level as a person would and reports how hard each is.
//   level_bot [--tries N] [-j J] [--levels A-B|N,M,...] [--quick] [--markdown FILE]
//             [--plot FILE.png] [--assets DIR]
// Prints per level: win rate, median shots and time of the won tries, and the most common
// cause of loss. --markdown writes that table (docs/levels.md), --plot a picture of win rate
// and median shots against level number beside it (needs gnuplot). --quick: a few tries and a
// quicker look per shot (six more for a level that lost them); the exit code is 1 when a level
// was never won (CI's guard).
#include "tools/level_bot.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/content/Assets.h"
#include "game/content/LevelLoader.h"

using namespace wm;
using namespace wm::bot;

namespace {

// Returns 2, so a bad command line can be told from a failed run, which returns 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: level_bot [--tries N] [-j J] [--levels A-B|N,M,...] [--quick] "
                 "[--markdown FILE] [--plot FILE.png] [--assets DIR] [--trace]\n");
    return 2;
}

// Appends the levels named in `s` to `out`: "1-3,7" adds 1, 2, 3 and 7. On false, `out` may
// already hold the parts read before the bad one.
bool ParseLevels(const std::string& s, std::vector<int>& out) {
    size_t at = 0;
    while (at < s.size()) {
        size_t comma = s.find(',', at);
        std::string part =
            s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = part.find('-');
        int a = std::atoi(part.substr(0, dash).c_str());
        int b = dash == std::string::npos ? a : std::atoi(part.substr(dash + 1).c_str());
        // atoi gives 0 for text that is not a number, so "x", an empty part and the open range
        // "3-" are all refused here. The upper limit keeps a mistyped range from filling memory.
        if (a < 1 || b < a || b > 100000) return false;
        for (int i = a; i <= b; ++i) out.push_back(i);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

// gnuplot run directly (no shell), on a script and data file of our own.
bool Plot(const std::vector<LevelSummary>& rows, const std::string& png) {
    // Both helper files take the picture's path plus an ending, so they are written beside it and
    // the folder must be writable.
    std::string data = png + ".dat", script = png + ".gp";
    {
        // The inner block closes both streams at its end. Without that, gnuplot could read files
        // whose last lines are still in a buffer.
        std::ofstream d(data);
        for (auto& r : rows)
            d << r.level << ' ' << r.winRate * 100.f << ' ' << r.medianShots << '\n';
        std::ofstream g(script);
        // Column 2, the win rate, uses the left axis and column 3, the median shots, the right
        // one. The empty file name in the second curve means the same data file again. A top of
        // 105 keeps points at 100 % off the frame.
        g << "set terminal pngcairo size 900,480 font 'DejaVu Sans,11'\n"
          << "set output '" << png << "'\n"
          << "set title 'Levels as the player bot plays them'\n"
          << "set xlabel 'level'\nset ylabel 'won (%)'\nset y2label 'median shots'\n"
          << "set yrange [0:105]\nset y2range [0:*]\nset ytics nomirror\nset y2tics\n"
          << "set grid ytics\nset key bottom left\nset xtics 1,2\n"
          << "plot '" << data << "' using 1:2 with linespoints lw 2 pt 7 lc rgb '#4C6EF5' "
          << "title 'won (%)', '' using 1:3 axes x1y2 with linespoints lw 2 pt 5 "
          << "lc rgb '#FF8A3D' title 'median shots'\n";
    }
    // Output still waiting in stdio goes out first, so it appears ahead of anything gnuplot
    // prints.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when gnuplot could not be started. _exit ends the copy without running the
        // parent's exit handlers, and the nonzero code makes Plot return false.
        _exit(127);
    }
    int status = 1;
    if (pid > 0) waitpid(pid, &status, 0);
    std::remove(data.c_str());
    std::remove(script.c_str());
    // A failed fork, a death by signal and a nonzero exit code all count as failure. The helper
    // files are gone by now in each case.
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    int tries = 50, jobs = 4;
    bool quick = false;
    std::vector<int> levels;
    std::string markdown, plot;
    BotOptions options;
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        // Takes the next argument as the option's value and steps `i` past it. When there is none
        // it returns null and leaves `i` alone, so the option matches no branch and the usage text
        // is shown.
        auto value = [&]() -> const std::string* { return i + 1 < a.size() ? &a[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a[i] == "--quick") {
            quick = true;
        } else if (a[i] == "--trace") {
            options.trace = true;
        } else if (a[i] == "--tries" && (v = value())) {
            // Text that is not a number reads as 0 and is raised to one try.
            tries = std::max(1, std::atoi(v->c_str()));
        } else if ((a[i] == "-j" || a[i] == "--jobs") && (v = value())) {
            jobs = std::max(1, std::atoi(v->c_str()));
        } else if (a[i] == "--levels" && (v = value())) {
            // The option may be repeated, as each use adds to the list.
            if (!ParseLevels(*v, levels)) return Usage();
        } else if (a[i] == "--markdown" && (v = value())) {
            markdown = *v;
        } else if (a[i] == "--plot" && (v = value())) {
            plot = *v;
        } else if (a[i] == "--assets" && (v = value())) {
            options.assetsDir = *v;
            SetAssetsDir(*v);
        } else {
            return Usage();
        }
    }
    // Applied after all arguments are read, so --quick wins over --tries wherever it stands. A
    // request for one try stays at one.
    if (quick) {
        tries = std::min(tries, 2);
        options.refine = false;
    }
    if (levels.empty())
        for (int i = 1; i <= CountLevelTemplates(); ++i) levels.push_back(i);
    auto t0 = std::chrono::steady_clock::now();
    auto results = PlayLevels(levels, tries, jobs, options);
    if (quick) {
        // A hard level can lose both quick tries; only one that keeps losing is unwinnable.
        std::vector<int> unwon;
        for (int l : levels)
            if (Summarize(l, results).wins == 0) unwon.push_back(l);
        if (!unwon.empty()) {
            // Passing `tries` as the first try number continues the seeds. Level 7 played twice
            // used 7001 and 7002, and now gets 7003 to 7008; starting at 0 again would repeat the
            // finger errors that already lost.
            auto more = PlayLevels(unwon, 6, jobs, options, tries);
            // The extra tries join the first ones, so such a level is summed up over eight tries
            // when two were played before.
            results.insert(results.end(), more.begin(), more.end());
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::vector<LevelSummary> rows;
    bool everyWon = true;
    std::printf("%5s %6s %6s %8s %8s  %s\n", "level", "tries", "won", "shots", "time s",
                "most common loss");
    for (int l : levels) {
        // Results arrive in the order the tries finished, so each row is gathered by level number
        // and follows the order of `levels`.
        LevelSummary s = Summarize(l, results);
        rows.push_back(s);
        everyWon &= s.wins > 0;
        // With no losses commonLoss still holds its default, so a dash is printed in its place.
        std::printf("%5d %6d %5.0f%% %8.1f %8.1f  %s\n", s.level, s.tries, s.winRate * 100.f,
                    s.medianShots, s.medianSeconds, s.losses ? Name(s.commonLoss) : "-");
    }
    std::printf("%zu tries in %.0f s on %d jobs\n", results.size(), wall, jobs);

    // A failed plot does not end the run. Clearing the name keeps the page from linking to a
    // picture that was not drawn.
    if (!plot.empty() && !Plot(rows, plot)) {
        std::fprintf(stderr, "level_bot: gnuplot failed to draw %s\n", plot.c_str());
        plot.clear();
    }
    if (!markdown.empty()) {
        // Only the file name is linked, which works when page and picture share a folder. Without
        // a slash, npos + 1 wraps to 0 and the whole name is kept.
        std::string rel = plot.substr(plot.find_last_of('/') + 1);
        std::string note = fmt::format(
            "Written by `build/release/tools/level_bot --tries {} --markdown docs/levels.md "
            "--plot docs/levels-curve.png`: {} tries per level, each shot chosen among the "
            "natural shots (pulls of 0.3 to 1 ring radius, up to 30 degrees off the way ahead) "
            "and fired with a finger's error of up to 0.05 ring radius in each axis. Shots and "
            "time are medians of the won tries; \"stuck\" is a try that stopped making progress "
            "or had not won after {} shots. All levels from above: [levels.png](levels.png) "
            "(`level_view --sheet docs/levels.png`).",
            tries, tries, options.maxShots);
        std::ofstream md(markdown);
        md << MarkdownTable(rows, rel, note);
        // A file that could not be opened leaves the stream in a failed state, so one check after
        // writing covers that too.
        if (!md) {
            std::fprintf(stderr, "level_bot: cannot write %s\n", markdown.c_str());
            return 1;
        }
    }
    // Outside quick mode an unwon level shows in the table only and the exit code stays 0.
    if (quick && !everyWon) {
        std::fprintf(stderr, "level_bot: a level was never won\n");
        return 1;
    }
    return 0;
}
