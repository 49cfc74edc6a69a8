// shot_search: plays levels headless from a fresh start and searches for scripts of shots that
// win them (the level tests replay the scripts it prints). Runs are deterministic (seed 1,
// frames of 1/60 s), so a script found here wins the same way in the tests.
//   shot_search prepare DIR N        store CurrentLevel = N in data directory DIR
//   shot_search run N [FILE]         play level N with the script (default: standard input)
//   shot_search search N [--shots K] [--prefix FILE]
//                                    greedy search, one shot at a time, for a winning script
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "game/core/Helper.h"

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
    Helper::CurrentLevel = level;
}

struct Result {
    bool win = false, lose = false, complete = false;
    float z = 0, x = 0, y = 0, speed = 0;
    int collected = 0;
    std::string error;
};

// A fresh game on level `level` that runs `script` line by line.
class Play {
  public:
    explicit Play(int level) {
        PrepareLevel(dir_.path(), level);
        GameOptions o;
        o.dataDir = dir_.path();
        o.seed = 1;
        app_ = std::make_unique<GameApp>(o);
        app_->Start();
        driver_ = std::make_unique<Driver>(*app_);
    }
    std::string Do(const std::string& line) { return driver_->Execute(line); }
    Result Now() {
        Result r;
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

// Plays `script` plus one shot, then waits (in steps of 0.25 s, at most `maxWait`) until the
// ball rests, wins or loses. The waits are folded into one "wait T" line.
Result TryShot(int level, const std::vector<std::string>& script, float dx, float dy,
               std::string& waitLine, float maxWait = 9.f) {
    Play p(level);
    for (auto& line : script) p.Do(line);
    p.Do(fmt::format("shoot {:.2f} {:.2f}", dx, dy));
    float waited = 0;
    Result r;
    while (waited < maxWait) {
        p.Do("wait 0.25");
        waited += 0.25f;
        r = p.Now();
        if (r.win || r.lose) break;
        if (waited >= 1.f && r.speed < 0.12f) break;
    }
    if (r.win) {  // let the parade and the level-complete screen come
        for (int i = 0; i < 40 && !r.complete; ++i) {
            p.Do("wait 0.25");
            waited += 0.25f;
            r = p.Now();
        }
    }
    waitLine = fmt::format("wait {:g}", waited);
    return r;
}

int Search(int level, int maxShots, std::vector<std::string> script) {
    if (script.empty()) script = {"wait 1", "tap StartButton", "wait 0.5"};
    for (int shot = 0; shot < maxShots; ++shot) {
        struct Cand {
            float dx, dy, score;
            std::string wait;
            Result r;
        };
        std::vector<Cand> cands;
        for (float dy = 1.f; dy >= 0.3f; dy -= 0.1f)
            for (float dx = -0.6f; dx <= 0.601f; dx += 0.05f) {
                std::string w;
                Result r = TryShot(level, script, dx, dy, w);
                if (r.lose || !r.error.empty()) continue;
                float score = r.z + 2.f * static_cast<float>(r.collected) - 0.5f * std::fabs(r.x);
                if (r.win)
                    score =
                        1e6f - static_cast<float>(shot) + static_cast<float>(r.collected) * 10.f;
                if (r.win && !r.complete) score -= 1e5f;
                cands.push_back({dx, dy, score, w, r});
            }
        std::sort(cands.begin(), cands.end(), [](auto& a, auto& b) { return a.score > b.score; });
        bool chosen = false;
        for (auto& c : cands) {
            // Robust: the shots around it must not lose either.
            bool robust = true;
            for (auto [ex, ey] :
                 {std::pair{0.03f, 0.f}, {-0.03f, 0.f}, {0.f, 0.03f}, {0.f, -0.03f}}) {
                std::string w;
                Result n = TryShot(level, script, c.dx + ex, std::min(1.f, c.dy + ey), w);
                if (n.lose) robust = false;
            }
            if (!robust) continue;
            script.push_back(fmt::format("shoot {:.2f} {:.2f}", c.dx, c.dy));
            script.push_back(c.wait);
            std::fprintf(stderr, "level %d shot %d: %s -> z %.1f x %.1f collected %d%s\n", level,
                         shot + 1, script[script.size() - 2].c_str(), c.r.z, c.r.x, c.r.collected,
                         c.r.win ? (c.r.complete ? " WIN" : " win (no screen)") : "");
            chosen = true;
            if (c.r.win && c.r.complete) {
                for (auto& l : script) std::printf("%s\n", l.c_str());
                return 0;
            }
            break;
        }
        if (!chosen) {
            std::fprintf(stderr, "level %d: every shot loses after:\n", level);
            for (auto& l : script) std::fprintf(stderr, "  %s\n", l.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "level %d: no win within %d shots; best script so far:\n", level,
                 maxShots);
    for (auto& l : script) std::fprintf(stderr, "  %s\n", l.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEcho(false);
    std::vector<std::string> a(argv + 1, argv + argc);
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: shot_search prepare DIR N | run N [FILE] | search N [--shots K] "
                     "[--prefix FILE]\n");
        return 2;
    };
    if (a.size() < 2) return usage();
    int level = std::atoi(a[a[0] == "prepare" ? 2 : 1].c_str());
    if (a[0] == "prepare" && a.size() == 3) {
        PrepareLevel(a[1], std::atoi(a[2].c_str()));
        return 0;
    }
    if (level < 1) return usage();
    if (a[0] == "run") {
        std::vector<std::string> script;
        if (a.size() > 2) {
            std::ifstream f(a[2]);
            script = ReadLines(f);
        } else {
            script = ReadLines(std::cin);
        }
        Play p(level);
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
        int shots = 8;
        std::vector<std::string> prefix;
        for (size_t i = 2; i + 1 < a.size(); i += 2) {
            if (a[i] == "--shots") shots = std::atoi(a[i + 1].c_str());
            if (a[i] == "--prefix") {
                std::ifstream f(a[i + 1]);
                prefix = ReadLines(f);
            }
        }
        return Search(level, shots, prefix);
    }
    return usage();
}
