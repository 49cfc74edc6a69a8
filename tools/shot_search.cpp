// shot_search: plays levels headless from a fresh start and searches for scripts of shots that
// win them (the level tests replay the scripts it prints). Runs are deterministic (seed 1,
// frames of 1/60 s), so a script found here wins the same way in the tests.
//   shot_search prepare DIR N        store CurrentLevel = N in data directory DIR
//   shot_search run N [FILE]         play level N with the script (default: standard input)
//   shot_search search N [--shots K] [--beam B] [--jobs J] [--prefix FILE]
//                                    beam search, one shot at a time, for a winning script
// The search plays each kept script once and tries every next shot in a forked copy of that
// game, so a try costs only its own shot. Every script it prints has been replayed in a fresh
// game on a real data directory, as the tests do.
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefStore.h"
#include "game/core/Progress.h"

using namespace wm;
namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        static int n = 0;
        path_ = fs::temp_directory_path() /
                fmt::format("wm-shots-{}-{}-{}", ::getpid(), n++, std::random_device{}());
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void PrepareLevel(const fs::path& dir, int level) {
    GameOptions o;
    o.dataDir = dir;
    GameApp app(o);
    app.Start();
    progress::GoToLevel(level);
}

// Plain data, so a forked try can hand it back through a pipe.
struct Result {
    bool ok = false;  // the run finished (a forked try may die or hang)
    bool win = false, lose = false, complete = false;
    float z = 0, x = 0, y = 0, speed = 0;
    int collected = 0;
    float waited = 0;  // seconds of the wait after the shot
};

// A fresh game on level `level`. `exact` boots on a data directory prepared like the tests'
// (SQLite store); otherwise the store lives in memory with the same values.
class Play {
  public:
    Play(int level, bool exact) {
        GameOptions o;
        o.dataDir = dir_.path();
        o.seed = 1;
        if (exact) {
            PrepareLevel(dir_.path(), level);
        } else {
            // The store in memory and no ad networks: their worker threads would be missing
            // (or caught holding a lock) in a forked copy. Neither touches the ball.
            o.configureServices = [level](Services& s) {
                auto prefs = std::make_shared<MemoryPrefStore>();
                prefs->SetInt("CurrentLevel", level);
                prefs->SetInt("CurrentLevelNumber", level);  // as PrepareLevel: the level's draws
                s.prefs = prefs;
                s.ads.reset();
            };
        }
        app_ = std::make_unique<GameApp>(o);
        app_->Start();
        driver_ = std::make_unique<Driver>(*app_);
    }
    std::string Do(const std::string& line) { return driver_->Execute(line); }
    Result Now() {
        Result r;
        r.ok = true;
        auto s = driver_->State();
        r.win = s.value("IsGameWin", false);
        r.lose = s.value("IsGameOver", false);
        for (auto& n : s["screens"])
            if (n == "GameWinPanel") r.complete = true;
        if (s.contains("ball") && s["ball"].is_object()) {
            r.x = s["ball"]["position"][0].get<float>();
            r.y = s["ball"]["position"][1].get<float>();
            r.z = s["ball"]["position"][2].get<float>();
            auto& v = s["ball"]["velocity"];
            r.speed = std::hypot(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        }
        r.collected = static_cast<int>(s["collected"].size());
        return r;
    }

  private:
    TempDir dir_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Driver> driver_;
};

std::vector<std::string> ReadLines(std::istream& in) {
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        size_t s = line.find_first_not_of(" \t");
        if (s == std::string::npos) continue;
        out.push_back(line.substr(s));
    }
    return out;
}

std::string ShotLine(float dx, float dy) {
    auto two = [](float v) { return std::fabs(v) < 0.005f ? 0.f : v; };  // no "-0.00"
    return fmt::format("shoot {:.2f} {:.2f}", two(dx), two(dy));
}
std::string WaitLine(float s) { return fmt::format("wait {:g}", s); }

// One shot, then waits in steps of 0.25 s until the ball rests, the level is lost or (after a
// win) the level-complete screen shows.
Result ShootAndWait(Play& p, const std::string& shot, float maxWait = 9.f) {
    p.Do(shot);
    float waited = 0;
    Result r = p.Now();
    while (waited < maxWait) {
        p.Do("wait 0.25");
        waited += 0.25f;
        r = p.Now();
        if (r.win || r.lose) break;
        if (waited >= 1.f && r.speed < 0.12f) break;
    }
    for (int i = 0; r.win && !r.complete && i < 40; ++i) {
        p.Do("wait 0.25");
        waited += 0.25f;
        r = p.Now();
    }
    r.waited = waited;
    if (!r.win && !r.lose) {
        // A resting place must also be safe: nothing (a roller, a walker) may sweep the ball
        // off while the player takes aim. Only the rest time goes into the script.
        p.Do("wait 2");
        Result later = p.Now();
        if (later.lose) r.lose = true;
    }
    return r;
}

// Tries every shot in its own forked copy of `base`, `jobs` at a time.
std::vector<Result> TryForked(Play& base, const std::vector<std::string>& shots, int jobs) {
    std::vector<Result> out(shots.size());
    struct Child {
        int fd;
        size_t index;
    };
    std::map<pid_t, Child> running;
    size_t next = 0;
    std::fflush(nullptr);
    while (next < shots.size() || !running.empty()) {
        while (next < shots.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) return out;
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                alarm(20);  // a try that hangs (a lock held by a thread left behind) just dies
                Result r = ShootAndWait(base, shots[next]);
                ssize_t w = write(fds[1], &r, sizeof r);
                _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                return out;
            }
            running[pid] = {fds[0], next++};
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        auto it = running.find(done);
        if (it == running.end()) continue;
        Result r;
        if (read(it->second.fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r))
            out[it->second.index] = r;
        close(it->second.fd);
        running.erase(it);
    }
    return out;
}

// Replays `script` in a fresh game on a prepared data directory, as the tests do.
Result Replay(int level, const std::vector<std::string>& script) {
    Play p(level, true);
    for (auto& line : script) p.Do(line);
    return p.Now();
}

struct Node {
    std::vector<std::string> script;
    Result r;
    float score = 0;
};

int Search(int level, int maxShots, std::vector<std::string> prefix, int beam, int jobs) {
    if (prefix.empty()) prefix = {"wait 1", "tap StartButton", "wait 0.5"};
    std::vector<std::string> shots;
    std::vector<std::pair<float, float>> aims;
    for (float power : {1.f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f})
        for (float deg = -75.f; deg <= 75.1f; deg += 7.5f) {
            float rad = deg * 3.14159265f / 180.f;
            // A drag to the left (dx < 0) sends the ball towards +x.
            float dx = std::round(-power * std::sin(rad) * 100.f) / 100.f;
            float dy = std::round(power * std::cos(rad) * 100.f) / 100.f;
            aims.push_back({dx, dy});
            shots.push_back(ShotLine(dx, dy));
        }
    std::vector<Node> frontier = {{prefix, {}, 0}};
    for (int shot = 0; shot < maxShots; ++shot) {
        std::vector<Node> children;
        for (auto& node : frontier) {
            Play base(level, false);
            for (auto& line : node.script) base.Do(line);
            std::vector<Result> results = TryForked(base, shots, jobs);
            for (size_t i = 0; i < shots.size(); ++i) {
                const Result& r = results[i];
                if (!r.ok || r.lose) continue;
                Node c{node.script, r, 0};
                c.script.push_back(shots[i]);
                c.script.push_back(WaitLine(r.waited));
                c.score = r.z + 3.f * static_cast<float>(r.collected);
                if (r.win)
                    c.score = r.complete ? 1e6f + static_cast<float>(r.collected) * 10.f : -1e6f;
                children.push_back(std::move(c));
            }
        }
        std::sort(children.begin(), children.end(),
                  [](auto& a, auto& b) { return a.score > b.score; });
        std::vector<Node> next;
        std::vector<std::pair<int, int>> areas;
        for (auto& c : children) {
            if (static_cast<int>(next.size()) >= beam) break;
            std::pair<int, int> area{static_cast<int>(std::floor(c.r.x / 1.5f)),
                                     static_cast<int>(std::floor(c.r.z / 3.f))};
            if (!c.r.win && std::find(areas.begin(), areas.end(), area) != areas.end()) continue;
            // The shot must not lose when aimed a little differently.
            float dx = 0, dy = 0;
            std::sscanf(c.script[c.script.size() - 2].c_str(), "shoot %f %f", &dx, &dy);
            std::vector<std::string> around;
            for (auto [ex, ey] :
                 {std::pair{0.03f, 0.f}, {-0.03f, 0.f}, {0.f, 0.03f}, {0.f, -0.03f}})
                around.push_back(ShotLine(dx + ex, dy + ey));
            bool robust = true;
            {  // one game at a time: the instance slots are process-wide
                Play base(level, false);
                for (size_t i = 0; i + 2 < c.script.size(); ++i) base.Do(c.script[i]);
                for (auto& r : TryForked(base, around, jobs))
                    if (!r.ok || r.lose) robust = false;
            }
            if (!robust) continue;
            if (c.r.win) {
                Result check = Replay(level, c.script);
                if (!check.win || !check.complete) {
                    std::fprintf(stderr, "level %d: a win did not replay in a fresh game\n", level);
                    continue;
                }
                std::fprintf(stderr, "level %d: won in %d shots, %d animals\n", level, shot + 1,
                             c.r.collected);
                for (auto& l : c.script) std::printf("%s\n", l.c_str());
                return 0;
            }
            areas.push_back(area);
            next.push_back(std::move(c));
        }
        if (next.empty()) {
            std::fprintf(stderr, "level %d: every shot loses after shot %d\n", level, shot);
            return 1;
        }
        for (auto& n : next)
            std::fprintf(stderr, "level %d shot %d: %s -> z %.1f x %.1f collected %d\n", level,
                         shot + 1, n.script[n.script.size() - 2].c_str(), n.r.z, n.r.x,
                         n.r.collected);
        frontier = std::move(next);
    }
    std::fprintf(stderr, "level %d: no win within %d shots; best script:\n", level, maxShots);
    for (auto& l : frontier.front().script) std::fprintf(stderr, "  %s\n", l.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    std::vector<std::string> a(argv + 1, argv + argc);
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: shot_search prepare DIR N | run N [FILE] | search N [--shots K] "
                     "[--beam B] [--jobs J] [--prefix FILE]\n");
        return 2;
    };
    if (a.size() < 2) return usage();
    if (a[0] == "prepare") {
        if (a.size() != 3) return usage();
        PrepareLevel(a[1], std::atoi(a[2].c_str()));
        return 0;
    }
    int level = std::atoi(a[1].c_str());
    if (level < 1) return usage();
    if (a[0] == "run") {
        std::vector<std::string> script;
        if (a.size() > 2) {
            std::ifstream f(a[2]);
            script = ReadLines(f);
        } else {
            script = ReadLines(std::cin);
        }
        Play p(level, true);
        for (auto& line : script) {
            std::string err = p.Do(line);
            Result r = p.Now();
            std::printf("%-24s z %6.2f x %5.2f y %5.2f v %5.2f collected %d%s%s%s %s\n",
                        line.c_str(), r.z, r.x, r.y, r.speed, r.collected, r.win ? " WIN" : "",
                        r.lose ? " LOST" : "", r.complete ? " COMPLETE" : "", err.c_str());
        }
        return 0;
    }
    if (a[0] == "search") {
        int shots = 8, beam = 3, jobs = 4;
        std::vector<std::string> prefix;
        for (size_t i = 2; i + 1 < a.size(); i += 2) {
            if (a[i] == "--shots") shots = std::atoi(a[i + 1].c_str());
            if (a[i] == "--beam") beam = std::max(1, std::atoi(a[i + 1].c_str()));
            if (a[i] == "--jobs") jobs = std::max(1, std::atoi(a[i + 1].c_str()));
            if (a[i] == "--prefix") {
                std::ifstream f(a[i + 1]);
                prefix = ReadLines(f);
            }
        }
        return Search(level, shots, prefix, beam, jobs);
    }
    return usage();
}
