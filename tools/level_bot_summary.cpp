// The player bot's figures: tries played over levels in parallel, each level's summary, the
// markdown table, and reading back the win rates of an earlier table.
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/level_bot.h"

namespace wm::bot {

namespace fs = std::filesystem;

// Turns bot play into figures that can be compared between runs. PlayLevels runs each try in a
// child process and gathers the results, Summarize reduces one level's results to a row, and
// MarkdownTable prints the rows. ReadWinRates takes the win rates back out of such a table, and
// its map can go into MarkdownTable as the old bot's column, so the two must agree on the order of
// the first three columns.
LevelSummary Summarize(int level, const std::vector<TryResult>& tries) {
    LevelSummary s;
    s.level = level;
    std::vector<float> shots, secs, animals;
    std::map<Verdict, int> losses;
    for (auto& t : tries) {
        if (t.level != level) continue;
        ++s.tries;
        if (t.verdict == Verdict::Win) {
            ++s.wins;
            shots.push_back(static_cast<float>(t.shots));
            secs.push_back(t.seconds);
            animals.push_back(static_cast<float>(t.collected));
        } else {
            ++losses[t.verdict];
            ++s.losses;
        }
    }
    auto median = [](std::vector<float> v) {
        // A level without a win has nothing to take a median of and shows 0. An even count
        // averages the middle pair: 3, 5, 8, 9 gives 6.5.
        if (v.empty()) return 0.f;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
    };
    s.winRate = s.tries ? static_cast<float>(s.wins) / static_cast<float>(s.tries) : 0.f;
    s.medianShots = median(shots);
    s.medianSeconds = median(secs);
    s.medianAnimals = median(animals);
    int most = 0;
    // The map runs in Verdict order and the comparison is strict, so on a tie the verdict declared
    // earlier wins.
    for (auto& [v, n] : losses)
        if (n > most) {
            most = n;
            s.commonLoss = v;
        }
    return s;
}

// Keeps up to `jobs` children running, at least one, and collects results in the order they
// finish, not in level order. A failed pipe or fork returns what has been gathered so far.
std::vector<TryResult> PlayLevels(const std::vector<int>& levels, int tries, int jobs,
                                  const BotOptions& options, int firstTry) {
    struct Job {
        int level;
        uint32_t seed;
    };
    std::vector<Job> todo;
    // Interleaved, so a slow level does not leave the last worker alone at the end.
    for (int t = firstTry; t < firstTry + tries; ++t)
        for (int l : levels) todo.push_back({l, static_cast<uint32_t>(l * 1000 + t + 1)});
    std::vector<TryResult> out;
    struct Running {
        int fd;
        Job job;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;
    while (next < todo.size() || !running.empty()) {
        while (next < todo.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            int fds[2];
            if (pipe(fds) != 0) return out;
            // Output still buffered at the fork would be copied into the child and could be
            // printed twice.
            std::fflush(nullptr);
            Job j = todo[next++];
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                TryResult r = PlayTry(j.level, j.seed, options);
                // The result crosses as raw bytes, so TryResult must hold no pointers or owning
                // members.
                ssize_t w = write(fds[1], &r, sizeof r);
                _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
            }
            // With the parent's write end closed, a child that dies without writing gives end of
            // file below instead of a read that blocks forever.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                return out;
            }
            running[pid] = {fds[0], j};
        }
        int status = 0;
        // The pipe is read only after the child exits, so a result must fit in the pipe's buffer.
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        auto it = running.find(done);
        if (it == running.end()) continue;
        TryResult r{};
        if (read(it->second.fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) {
            // A short read may have filled part of r, so it is cleared first.
            r = TryResult{};
            r.level = it->second.job.level;
            r.seed = it->second.job.seed;
            r.verdict = Verdict::Stuck;  // the try died: counted as not won
            std::fprintf(stderr, "level %d seed %u: the try died\n", r.level, r.seed);
        }
        close(it->second.fd);
        running.erase(it);
        out.push_back(r);
    }
    return out;
}

std::string MarkdownTable(const std::vector<LevelSummary>& rows, const std::string& plotFile,
                          const std::string& note, const std::map<int, float>& old) {
    std::string md = "# Levels as a player bot plays them\n\n";
    md += note + "\n\n";
    if (!plotFile.empty()) md += fmt::format("![win rate and animals per win]({})\n\n", plotFile);
    md += "| level | tries | won | median shots | animals per win | most common loss |";
    md += old.empty() ? "\n|---:|---:|---:|---:|---:|---|\n"
                      : " old bot won |\n|---:|---:|---:|---:|---:|---|---:|\n";
    for (auto& r : rows) {
        md += fmt::format("| {} | {} | {:.0f} % | {:.1f} | {:.1f} | {} |", r.level, r.tries,
                          r.winRate * 100.f, r.medianShots, r.medianAnimals,
                          r.losses ? Name(r.commonLoss) : "-");
        if (!old.empty()) {
            auto it = old.find(r.level);
            md += it == old.end() ? std::string(" - |")
                                  : fmt::format(" {:.0f} % |", it->second * 100.f);
        }
        md += "\n";
    }
    return md;
}

std::map<int, float> ReadWinRates(const fs::path& markdown) {
    std::map<int, float> out;
    std::ifstream in(markdown);
    for (std::string line; std::getline(in, line);) {
        // "| 3 | 50 | 96 % | ..." : level, tries, won.
        int level = 0, tries = 0;
        float won = 0;
        // Heading and separator lines fail at the first number. Rates come back as whole percents,
        // 96 % as 0.96, and a repeated level keeps its last row.
        if (std::sscanf(line.c_str(), "| %d | %d | %f %%", &level, &tries, &won) == 3 &&
            level > 0 && tries > 0 && won >= 0 && won <= 100)
            out[level] = won / 100.f;
    }
    return out;
}

// Appends to out: "1-3,7" adds 1, 2, 3, 7. On false, out may already hold the earlier parts.
bool ParseLevels(const std::string& s, std::vector<int>& out) {
    size_t at = 0;
    while (at < s.size()) {
        size_t comma = s.find(',', at);
        std::string part =
            s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = part.find('-');
        int a = std::atoi(part.substr(0, dash).c_str());
        int b = dash == std::string::npos ? a : std::atoi(part.substr(dash + 1).c_str());
        // atoi gives 0 for empty or non-numeric text, so "x", "-5" and "3-" are all refused here.
        if (a < 1 || b < a || b > 100000) return false;
        for (int i = a; i <= b; ++i) out.push_back(i);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

}  // namespace wm::bot
