// level_bot: plays every level as a player would and reports how hard each is.
//   level_bot [--model person|hasty|old|naive] [--tries N] [-j J] [--levels A-B|N,M,...] [--quick]
//             [--markdown FILE] [--plot FILE.png] [--old FILE.md] [--assets DIR] [--trace]
// Prints per level: win rate, median shots, time and animals of the won tries, and the most
// common cause of loss. --markdown writes that table (docs/levels.md), --plot a picture of the
// win rate and animals per win against level number beside it (needs gnuplot); --old names an
// earlier table whose win rates go beside the new ones, in the table and the plot. --quick: a
// few tries (six more for a level that lost them); the exit code is 1 when a level was never
// won (CI's guard).
#include "tools/level_bot.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/levels/Assets.h"
#include "game/levels/LevelLoader.h"

using namespace wm;
using namespace wm::bot;
namespace fs = std::filesystem;

namespace {

// Returns the exit code for a bad command line, so main can return the call itself; failures
// during a run use 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: level_bot [--model person|hasty|old|naive] [--tries N] [-j J] "
                 "[--levels A-B|N,M,...] [--quick] [--markdown FILE] [--plot FILE.png] "
                 "[--old FILE.md] [--assets DIR] [--trace]\n");
    return 2;
}

// gnuplot run directly (no shell), on a script and data file of our own.
bool Plot(const std::vector<LevelSummary>& rows, const std::map<int, float>& old, Model model,
          const std::string& png) {
    // Both files are written beside the picture, so its folder must be writable; they are removed
    // again whether or not gnuplot succeeds.
    std::string data = png + ".dat", script = png + ".gp";
    {
        // The enclosing block ends the life of both streams, which flushes and closes the files
        // before gnuplot reads them.
        std::ofstream d(data);
        for (auto& r : rows) {
            auto it = old.find(r.level);
            // Columns: level, won in percent, animals per win, and the earlier table's won in
            // percent. A level the earlier table lacks gets NaN there, so every row keeps four
            // columns and gnuplot has no point to draw.
            d << r.level << ' ' << r.winRate * 100.f << ' ' << r.medianAnimals << ' ';
            if (it != old.end())
                d << it->second * 100.f << '\n';
            else
                d << "NaN\n";
        }
        std::ofstream g(script);
        // The left axis ends at 105 to leave room above a 100 % point. The right axis scales
        // itself to the data but ends no lower than 4, so small animal counts are not stretched
        // over the full height.
        g << "set terminal pngcairo size 900,520 font 'DejaVu Sans,11'\n"
          << "set output '" << png << "'\n"
          << "set title 'Levels as the " << Name(model) << " player plays them'\n"
          << "set xlabel 'level'\nset ylabel 'won (%)'\nset y2label 'animals per win'\n"
          << "set yrange [0:105]\nset y2range [0:4<*]\nset ytics nomirror\nset y2tics\n"
          << "set grid ytics\nset key outside top center horizontal\nset xtics 1,2\n"
          << "set datafile missing 'NaN'\n"
          << "plot '" << data << "' using 1:2 with linespoints lw 2 pt 7 lc rgb '#4C6EF5' "
          << "title 'won (%)'";
        if (!old.empty())
            g << ", '' using 1:4 with linespoints lw 1.5 dt 2 pt 6 lc rgb '#8C93A0' "
              << "title 'won (%), old bot'";
        g << ", '' using 1:3 axes x1y2 with linespoints lw 2 pt 5 lc rgb '#FF8A3D' "
          << "title 'animals per win'\n";
    }
    // Empties the stdio buffers before the fork, so that parent and child do not both hold the
    // same pending output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Returns only when gnuplot could not be started. The child then leaves through _exit,
        // which skips the exit handlers and buffers it shares with the parent, and its code 127
        // makes Plot return false.
        execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Starts as nonzero so that a waitpid that fails is not taken for a normal exit with code 0.
    int status = 1;
    if (pid > 0) waitpid(pid, &status, 0);
    std::remove(data.c_str());
    std::remove(script.c_str());
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds the paragraph that goes with the Markdown table: a command line, the player's rule in
// words, and what the columns mean. The pulls, headings and error sizes are plain text here, not
// read from the constants in level_bot.h, so a change to those constants needs the same change in
// these sentences.
std::string Note(Model model, int tries, int maxShots, const std::string& oldFile) {
    std::string how;
    // Has no default, so a new Model needs a case of its own here; without one the note would have
    // an empty description.
    switch (model) {
        case Model::Person:
            how =
                "each shot chosen as a person would: from the ground the game's camera shows "
                "below the HUD band (the finish once it is on screen), among pulls of 1, 0.8 "
                "and 0.6 ring radius by headings of 0, 20 and 40 degrees either side of the way "
                "it sees; a shot is kept only when all nine points of a grid of ±0.05 ring "
                "radius round it survive, the best by its own sense of progress (an animal "
                "worth 3 m), else the one whose grid loses least; then fired with a uniform "
                "error of up to 0.05 ring radius in each axis";
            break;
        case Model::Old:
            how =
                "each shot chosen by the old rule (the whole level's way ahead, pulls of 0.3 "
                "to 1 ring radius up to 30 degrees off it, one finger's width either side "
                "checked) and fired with a finger's error of up to 0.05 ring radius in each "
                "axis";
            break;
        case Model::Naive:
            how =
                "every shot a full pull straight down the screen, fired with a finger's error "
                "of up to 0.05 ring radius in each axis";
            break;
        case Model::Hasty:
            how =
                "each shot chosen from what the screen shows, among pulls of 1, 0.8 and 0.6 "
                "ring radius by headings of 0, 20 and 40 degrees either side of the way it "
                "sees, the best-looking one taken as it is (no thought of what a finger's error "
                "would do), then fired with a uniform error of up to 0.05 ring radius in each "
                "axis";
            break;
    }
    std::string cmd = fmt::format(
        "build/release/tools/level_bot --model {} --tries {} -j 15 "
        "--markdown docs/levels.md --plot docs/levels-curve.png",
        Name(model), tries);
    if (!oldFile.empty()) cmd += " --old " + oldFile;
    std::string note = fmt::format(
        "Written by `{}`: {} tries per level, {}. Shots and animals are medians of the won "
        "tries; \"stuck\" is a try that stopped making progress or had not won after {} shots.",
        cmd, tries, how, maxShots);
    if (!oldFile.empty())
        note += fmt::format(" \"Old bot won\" is the earlier player's figure ({}).",
                            fs::path(oldFile).filename().string());
    return note +
           " All levels from above: [levels.png](levels.png) (`level_view --sheet "
           "docs/levels.png`).";
}

struct Args {
    int tries = 50, jobs = 4;
    bool quick = false;
    // Empty means all levels; main fills it in before playing.
    std::vector<int> levels;
    std::string markdown, plot, oldFile;
    BotOptions options;
};

// False for a command line it does not take.
bool ParseArgs(const std::vector<std::string>& a, Args& args) {
    for (size_t i = 0; i < a.size(); ++i) {
        // Steps i on to the option's value and returns it, or returns null when the option is the
        // last word. It runs only after the name has matched, so i moves once per option. On null
        // the chain falls through to the final else: a command line ending in "--tries" is
        // refused.
        auto value = [&]() -> const std::string* { return i + 1 < a.size() ? &a[++i] : nullptr; };
        const std::string* v = nullptr;
        if (a[i] == "--quick") {
            args.quick = true;
        } else if (a[i] == "--trace") {
            args.options.trace = true;
        } else if (a[i] == "--model" && (v = value())) {
            if (!ParseModel(*v, args.options.model)) return false;
        } else if (a[i] == "--tries" && (v = value())) {
            // atoi gives 0 for text that is not a number, which becomes 1 here, as does a negative
            // count.
            args.tries = std::max(1, std::atoi(v->c_str()));
        } else if ((a[i] == "-j" || a[i] == "--jobs") && (v = value())) {
            args.jobs = std::max(1, std::atoi(v->c_str()));
        } else if (a[i] == "--levels" && (v = value())) {
            if (!ParseLevels(*v, args.levels)) return false;
        } else if (a[i] == "--markdown" && (v = value())) {
            args.markdown = *v;
        } else if (a[i] == "--plot" && (v = value())) {
            args.plot = *v;
        } else if (a[i] == "--old" && (v = value())) {
            args.oldFile = *v;
        } else if (a[i] == "--assets" && (v = value())) {
            args.options.assetsDir = *v;
            // Set during parsing, so it is in place before main counts the level templates; the
            // options carry the same folder on to PlayLevels.
            SetAssetsDir(*v);
        } else {
            return false;
        }
    }
    return true;
}

// Each level's figures over its tries, printed as a table with the mean below it.
std::vector<LevelSummary> PrintTable(const Args& args, const std::vector<TryResult>& results,
                                     double wall) {
    std::vector<LevelSummary> rows;
    // Sums win rates, not wins, so each level weighs the same in the mean however many tries it
    // had: one level at 100 % and one at 50 % give 75 %, even when a quick run gave the second one
    // extra tries.
    float sum = 0;
    std::printf("%5s %6s %6s %8s %8s %8s  %s\n", "level", "tries", "won", "shots", "time s",
                "animals", "most common loss");
    for (int l : args.levels) {
        LevelSummary s = Summarize(l, results);
        rows.push_back(s);
        sum += s.winRate;
        std::printf("%5d %6d %5.0f%% %8.1f %8.1f %8.1f  %s\n", s.level, s.tries, s.winRate * 100.f,
                    s.medianShots, s.medianSeconds, s.medianAnimals,
                    s.losses ? Name(s.commonLoss) : "-");
    }
    // Without levels the mean prints as 0 instead of dividing by zero.
    std::printf("%s player: mean %.0f%% won; %zu tries in %.0f s on %d jobs\n",
                Name(args.options.model),
                rows.empty() ? 0.f : sum / static_cast<float>(rows.size()) * 100.f, results.size(),
                wall, args.jobs);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    Args args;
    if (!ParseArgs(std::vector<std::string>(argv + 1, argv + argc), args)) return Usage();
    BotOptions& options = args.options;
    std::map<int, float> old;
    // Read before any level is played, so a file without a table ends the run at once. It also
    // comes before the Markdown file is opened, which empties it, so --old and --markdown may name
    // the same file.
    if (!args.oldFile.empty()) {
        old = ReadWinRates(args.oldFile);
        if (old.empty()) {
            std::fprintf(stderr, "level_bot: no table of win rates in %s\n", args.oldFile.c_str());
            return 1;
        }
    }
    if (args.quick) {
        // Only ever lowers the count: the default 50 becomes 2, while --tries 1 stays 1.
        args.tries = std::min(args.tries, 2);
        options.refine = false;
    }
    std::vector<int>& levels = args.levels;
    // Levels are numbered from 1, so the count itself is the last level.
    if (levels.empty())
        for (int i = 1; i <= CountLevelTemplates(); ++i) levels.push_back(i);
    auto t0 = std::chrono::steady_clock::now();
    auto results = PlayLevels(levels, args.tries, args.jobs, options);
    if (args.quick) {
        // A hard level can lose both quick tries; only one that keeps losing is unwinnable.
        std::vector<int> unwon;
        for (int l : levels)
            if (Summarize(l, results).wins == 0) unwon.push_back(l);
        if (!unwon.empty()) {
            // The last argument numbers these tries after the ones already played, which gives
            // them new seeds. With 2 quick tries, level 3 used seeds 3001 and 3002 and now gets
            // 3003 to 3008; starting from 0 again would repeat the two lost tries.
            auto more = PlayLevels(unwon, 6, args.jobs, options, args.tries);
            // Joined to the first results, so the summary of such a level covers all its tries, 8
            // in the usual quick run.
            results.insert(results.end(), more.begin(), more.end());
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<LevelSummary> rows = PrintTable(args, results, wall);
    // Taken from the rows after the extra tries, so a level won only in the second round counts as
    // won.
    bool everyWon = std::all_of(rows.begin(), rows.end(), [](auto& s) { return s.wins > 0; });

    std::string& plot = args.plot;
    if (!plot.empty() && !Plot(rows, old, options.model, plot)) {
        std::fprintf(stderr, "level_bot: gnuplot failed to draw %s\n", plot.c_str());
        // An empty name keeps the Markdown from showing a picture that was not drawn. The run goes
        // on, and this failure does not change the exit code.
        plot.clear();
    }
    if (!args.markdown.empty()) {
        // Keeps the part after the last slash, so "docs/levels-curve.png" becomes
        // "levels-curve.png" and the table expects the picture in its own folder. Without a slash,
        // find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name.
        std::string rel = plot.substr(plot.find_last_of('/') + 1);
        std::ofstream md(args.markdown);
        md << MarkdownTable(rows, rel,
                            Note(options.model, args.tries, options.maxShots, args.oldFile), old);
        if (!md) {
            std::fprintf(stderr, "level_bot: cannot write %s\n", args.markdown.c_str());
            return 1;
        }
    }
    // Tested last, so the table, plot and Markdown are written even when the guard fails. Without
    // --quick an unwon level is only reported, and the exit code stays 0.
    if (args.quick && !everyWon) {
        std::fprintf(stderr, "level_bot: a level was never won\n");
        return 1;
    }
    return 0;
}
