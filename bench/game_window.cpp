// The real game, measured from outside: launches any wobblemoor binary (this build's or an
// older one), and optionally a peer game, and reads what the kernel counts for each. Figures
// per program, min and median over rounds whose order rotates (A B C, B C A, C A B ...), so a
// noisy shared machine hits every program alike and none always runs first:
//   window   launch to the first pixels (the first buffer swap) and the CPU-seconds spent up
//            to them; aiming and rolling: frames per second, CPU-seconds per frame (all
//            threads, so a software rasteriser's workers count) and main-thread ms per frame;
//            peak resident memory of the whole run.
//   headless start (wall to the first state line, and its CPU-seconds) and the peak memory
//            of a headless shot down the track (games only).
//   look     (games only) three frames (aiming on the level, mid-roll, the parade) drawn as
//            the window shows them and again at full size with 4x multisampling: the SSIM of
//            each pair over the 3D view (the canvas below the banner strip).
// Every window run gets bench/shim/FrameMarks.cpp preloaded, which reports the first swap
// and, for the peer, drives its input and marks its phases at fixed frame numbers. CPU comes
// from /proc/PID/stat (all threads) and /proc/PID/task/PID/stat (the main thread), sampled
// when each marker line reaches our pipe.
// Run from a folder without an `assets` folder (the game reads ./assets first, so an older
// binary would play today's levels there), under:
//   timeout 2400 xvfb-run -a -s "-screen 0 1280x1400x24" bench_game_window
//     [--rounds 5] [--frames 120] [--level N] [--keep-look DIR] [--no-look]
//     [--peer 'COMMAND' [--peer-script 'STEPS']] BINARY...
// The peer command runs through /bin/sh; tools/neverputt-peer.sh starts Neverputt at 720 x 1280
// with anisotropic filtering off, and the default peer script plays its first hole (menus,
// aiming, a putt, the roll) at the same frame counts as the game's phases.
// --no-look skips the look (speed and memory only).
// --ssim A.png B.png prints the SSIM of two pictures over the same region and exits.
// With --benchmark_min_time (a short run of every benchmark) it plays one short round of this
// build's game only.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/PrefStore.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct CpuSample {
    double all = 0, main = 0;  // CPU-seconds: every thread, the main thread
};

double Ticks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    // Fields after the name: state(3) ... utime(14) stime(15).
    std::vector<std::string> f;
    size_t p = close + 2;
    while (p < line.size() && f.size() < 13) {
        size_t q = line.find(' ', p);
        if (q == std::string::npos) q = line.size();
        f.push_back(line.substr(p, q - p));
        p = q + 1;
    }
    if (f.size() < 13) return 0;
    return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

CpuSample SampleCpu(pid_t pid) {
    std::string base = "/proc/" + std::to_string(pid);
    return {Ticks(base + "/stat"), Ticks(base + "/task/" + std::to_string(pid) + "/stat")};
}

struct Marker {
    double wall = 0;  // seconds since launch
    CpuSample cpu;
};

struct RunResult {
    std::vector<Marker> states;  // the game's `state` lines
    std::vector<Marker> marks;   // the frame shim's "@mark" lines
    bool first = false;          // the shim saw the first swap
    Marker firstPixels;
    double peakMiB = 0;
    int status = -1;
};

struct Launch {
    std::vector<std::string> argv;  // or, when empty, `shell` through /bin/sh
    std::string shell;
    std::vector<std::pair<std::string, std::string>> env;
};

// Starts the program, timestamps every line it prints, returns the markers and its rusage.
RunResult Run(const Launch& l) {
    RunResult r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        close(fds[0]);
        close(fds[1]);
        for (const auto& [k, v] : l.env) setenv(k.c_str(), v.c_str(), 1);
        if (l.argv.empty()) {
            // exec: the shell becomes the program, so its pid and rusage are the program's.
            std::string cmd = "exec " + l.shell;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        } else {
            std::vector<char*> args;
            args.reserve(l.argv.size() + 1);
            for (const auto& a : l.argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
        }
        _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char* line = nullptr;
    size_t cap = 0;
    while (out && getline(&line, &cap, out) > 0) {
        Marker m;
        m.cpu = SampleCpu(pid);
        m.wall = std::chrono::duration<double>(Clock::now() - t0).count();
        if (line[0] == '{') r.states.push_back(m);
        if (std::strncmp(line, "@mark", 5) == 0) r.marks.push_back(m);
        if (std::strncmp(line, "@first", 6) == 0 && !r.first) r.first = true, r.firstPixels = m;
    }
    free(line);
    if (out) fclose(out);
    rusage ru{};
    wait4(pid, &r.status, 0, &ru);
    r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return r;
}

fs::path FreshDataDir(int level) {
    char tmpl[] = "/tmp/wm-bench-window-XXXXXX";
    fs::path dir = mkdtemp(tmpl) ? fs::path(tmpl) : fs::temp_directory_path();
    if (level > 1) {
        wm::SqlitePrefStore store(dir);
        store.SetInt("CurrentLevel", level);
        store.SetInt("CurrentLevelNumber", level);
    }
    return dir;
}

fs::path WriteScript(const fs::path& dir, const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---------------------------------------------------------------- SSIM

struct Gray {
    int w = 0, h = 0;
    std::vector<float> v;
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

Gray LoadLuma(const std::string& path, std::string* error) {
    Gray g;
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &g.w, &g.h, &n, 3);
    if (!px) {
        *error = "cannot read " + path;
        return {};
    }
    g.v.resize(static_cast<size_t>(g.w) * g.h);
    for (size_t i = 0; i < g.v.size(); ++i)
        g.v[i] = 0.299f * px[i * 3] + 0.587f * px[i * 3 + 1] + 0.114f * px[i * 3 + 2];
    stbi_image_free(px);
    return g;
}

// Mean SSIM (Wang et al. 2004: 11 x 11 Gaussian window, sigma 1.5, K1 0.01, K2 0.03, L 255)
// of the rows from `top` down, over windows wholly inside them. -1 when the sizes differ.
double Ssim(const Gray& a, const Gray& b, int top) {
    if (a.w != b.w || a.h != b.h || a.w < 11 || a.h - top < 11) return -1;
    constexpr int R = 5;
    float k[2 * R + 1];
    float sum = 0;
    for (int i = -R; i <= R; ++i) sum += k[i + R] = std::exp(-(i * i) / (2.f * 1.5f * 1.5f));
    for (float& x : k) x /= sum;
    const int w = a.w, h = a.h - top;
    // Five maps blurred separably: a, b, a*a, b*b, a*b.
    std::vector<float> maps[5], tmp(static_cast<size_t>(w) * h);
    for (auto& m : maps) m.assign(static_cast<size_t>(w) * h, 0.f);
    auto value = [&](int m, int x, int y) {
        float p = a.at(x, y + top), q = b.at(x, y + top);
        switch (m) {
            case 0:
                return p;
            case 1:
                return q;
            case 2:
                return p * p;
            case 3:
                return q * q;
            default:
                return p * q;
        }
    };
    for (int m = 0; m < 5; ++m) {
        for (int y = 0; y < h; ++y)
            for (int x = R; x < w - R; ++x) {
                float s = 0;
                for (int i = -R; i <= R; ++i) s += k[i + R] * value(m, x + i, y);
                tmp[static_cast<size_t>(y) * w + x] = s;
            }
        for (int y = R; y < h - R; ++y)
            for (int x = R; x < w - R; ++x) {
                float s = 0;
                for (int i = -R; i <= R; ++i)
                    s += k[i + R] * tmp[static_cast<size_t>(y + i) * w + x];
                maps[m][static_cast<size_t>(y) * w + x] = s;
            }
    }
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    long long count = 0;
    for (int y = R; y < h - R; ++y)
        for (int x = R; x < w - R; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            double ma = maps[0][i], mb = maps[1][i];
            double va = maps[2][i] - ma * ma, vb = maps[3][i] - mb * mb, cov = maps[4][i] - ma * mb;
            total +=
                ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++count;
        }
    return count ? total / static_cast<double>(count) : -1;
}

constexpr int kBannerRows = 112;  // the advert strip at the top of the 1280-row canvas

double SsimFiles(const std::string& a, const std::string& b, std::string* error) {
    Gray ga = LoadLuma(a, error), gb = LoadLuma(b, error);
    if (ga.v.empty() || gb.v.empty()) return -1;
    return Ssim(ga, gb, kBannerRows * ga.h / 1280);
}

// Default peer steps: Neverputt's menus (Play, the first course, one player, the first hole),
// the aiming view, a putt held and let go, the roll. Marks at the same frames as the game's.
const char* kNeverputtSteps =
    "100 key return; 200 key return; 300 key return; 400 key return; "
    "600 mark; 720 mark; 722 press 360 640; 740 move 360 700; 760 move 360 800; "
    "790 release 360 800; 800 mark; 920 mark; 930 quit";

struct Options {
    int rounds = 5, frames = 120, level = 1;
    bool shortRun = false, look = true;
    std::string peer, peerSteps = kNeverputtSteps, keepLook;
    std::vector<std::string> binaries;
};

// The command line. --ssim is answered at once: `exitCode` is set then.
Options ParseArgs(int argc, char** argv, int& exitCode) {
    Options o;
    exitCode = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--frames" && i + 1 < argc)
            o.frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--level" && i + 1 < argc)
            o.level = std::max(1, std::atoi(argv[++i]));
        else if (a == "--peer" && i + 1 < argc)
            o.peer = argv[++i];
        else if (a == "--peer-script" && i + 1 < argc)
            o.peerSteps = argv[++i];
        else if (a == "--keep-look" && i + 1 < argc)
            o.keepLook = argv[++i];
        else if (a == "--no-look")
            o.look = false;
        else if (a == "--ssim" && i + 2 < argc) {
            std::string error;
            double s = SsimFiles(argv[i + 1], argv[i + 2], &error);
            if (s < -0.5) {
                std::fprintf(stderr, "bench_game_window: %s\n",
                             error.empty() ? "the pictures differ in size" : error.c_str());
                exitCode = 1;
                return o;
            }
            std::printf("%.4f\n", s);
            exitCode = 0;
            return o;
        } else if (a.rfind("--benchmark_", 0) == 0)
            o.shortRun = true;
        else
            o.binaries.push_back(a);
    }
    return o;
}

// The frame-marks shim beside this program; empty (having said why) when the run cannot
// start: no shim, no display.
std::string ShimOrWhyNot() {
    fs::path self = fs::canonical("/proc/self/exe");
    std::string shim = (self.parent_path() / "libwm_frame_marks.so").string();
    if (!fs::exists(shim)) {
        std::fprintf(stderr, "bench_game_window: %s is missing (build the bench folder)\n",
                     shim.c_str());
        return {};
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_game_window: no DISPLAY; run under xvfb-run\n");
        return {};
    }
    if (fs::exists("assets"))
        std::fprintf(stderr,
                     "bench_game_window: ./assets is here, so every binary plays these assets; "
                     "run from another folder to measure each with its own\n");
    return shim;
}

struct Program {
    std::string name;
    bool game = true;
};

// The rounds over every program, the look of each game and the table of figures.
class Bench {
  public:
    Bench(const Options& o, std::string shim) : o_(o), preload_{{"LD_PRELOAD", std::move(shim)}} {
        for (const auto& b : o.binaries) programs_.push_back({b, true});
        if (!o.peer.empty()) programs_.push_back({o.peer, false});
        for (const auto& k : kOrder) figures_[k].assign(programs_.size(), {});
        // The game's markers: 0 first state, 1-2 aiming, 3-4 rolling.
        std::string n = std::to_string(o.frames);
        windowScript_ =
            "frames 1\nstate\ntap StartButton\nframes 20\n"
            "press 360 1000\ndrag 360 1060\ndrag 360 1120\nframes 5\n"
            "state\nframes " +
            n + "\nstate\nrelease 360 1120\nframes 2\nstate\nframes " + n + "\nstate\nquit\n";
    }

    void Rounds() {
        for (int r = 0; r < o_.rounds; ++r)
            for (size_t i = 0; i < programs_.size(); ++i) {
                const size_t p = (i + static_cast<size_t>(r)) % programs_.size();
                if (programs_[p].game)
                    RunGame(p);
                else
                    RunPeer(p);
                std::fprintf(stderr, "round %d/%d: %s done\n", r + 1, o_.rounds,
                             programs_[p].name.c_str());
            }
    }

    // The look: each game's three frames, as the window draws them and at full size with 4x
    // multisampling. The aiming frame is taken after the scene's opening fade.
    void Looks() {
        const std::vector<std::pair<std::string, std::string>> looks = {
            {"aiming",
             "frames 1\ntap StartButton\nframes 150\npress 360 1000\ndrag 360 1060\n"
             "drag 360 1120\nframes 30\n"},
            {"rolling", "frames 1\ntap StartButton\nframes 150\nshoot 0.05 1\nframes 45\n"},
            {"parade",
             "tap StartButton\nwait 0.5\nshoot 0.00 1.00\nwait 3.25\nshoot -0.13 0.99\nwait 2.5\n"
             "shoot 0.23 0.87\nwait 5\n"}};
        fs::path lookDir = o_.keepLook.empty() ? FreshDataDir(1) : fs::path(o_.keepLook);
        if (o_.level == 1 && o_.look)
            for (size_t p = 0; p < programs_.size(); ++p) {
                if (!programs_[p].game) continue;
                for (const auto& [name, script] : looks) Look(p, name, script, lookDir);
            }
        if (o_.keepLook.empty()) {
            std::error_code ec;
            fs::remove_all(lookDir, ec);
        }
    }

    void Print() {
        std::printf("level %d, %d frames per phase, %d rounds (order rotating)\n", o_.level,
                    o_.frames, o_.rounds);
        std::printf("%-22s", "figure");
        for (size_t p = 0; p < programs_.size(); ++p) std::printf(" | %-8s %-8s", "best", "median");
        if (programs_.size() >= 2) std::printf(" | ratios (median, against the 1st)");
        std::printf("\n");
        for (size_t p = 0; p < programs_.size(); ++p)
            std::printf("program %zu: %s\n", p + 1, programs_[p].name.c_str());
        for (const auto& k : kOrder) {
            std::printf("%-22s", k.c_str());
            std::vector<double> med;
            for (size_t p = 0; p < programs_.size(); ++p) {
                auto& v = figures_[k][p];
                double best = v.empty() ? 0 : *std::min_element(v.begin(), v.end());
                // Frames per second and SSIM: the best round is the highest.
                if ((k.find("fps") != std::string::npos || k.rfind("SSIM", 0) == 0) && !v.empty())
                    best = *std::max_element(v.begin(), v.end());
                med.push_back(Median(v));
                std::printf(" | %-8.4g %-8.4g", best, med.back());
            }
            for (size_t p = 1; p < programs_.size(); ++p)
                if (med[0] > 0 && med[p] > 0) std::printf(" | %.3fx", med[p] / med[0]);
            std::printf("\n");
        }
    }

  private:
    inline static const std::vector<std::string> kOrder = {
        "first pixels, s",   "CPU to first pixels, s", "aim fps",
        "aim CPU s/frame",   "aim main ms/frame",      "roll fps",
        "roll CPU s/frame",  "roll main ms/frame",     "peak MiB window",
        "headless start, s", "headless start CPU s",   "peak MiB headless",
        "SSIM aiming",       "SSIM rolling",           "SSIM parade"};

    void RunPeer(size_t p) {
        const Program& prog = programs_[p];
        auto env = preload_;
        env.push_back({"WM_FRAME_SCRIPT", o_.peerSteps});
        RunResult w = Run({{}, prog.name, env});
        if (!w.first || w.marks.size() < 4) {
            std::fprintf(stderr, "%s: peer run gave %zu marks (status %d)\n", prog.name.c_str(),
                         w.marks.size(), w.status);
            return;
        }
        figures_["first pixels, s"][p].push_back(w.firstPixels.wall);
        figures_["CPU to first pixels, s"][p].push_back(w.firstPixels.cpu.all);
        Phases(p, w.marks, 0);
        figures_["peak MiB window"][p].push_back(w.peakMiB);
    }

    void RunGame(size_t p) {
        const Program& prog = programs_[p];
        fs::path dir = FreshDataDir(o_.level);
        fs::path ws = WriteScript(dir, "window.txt", windowScript_);
        fs::path ss = WriteScript(dir, "start.txt", "state\nquit\n");
        fs::path ps = WriteScript(
            dir, "play.txt", "tap StartButton\nframes 5\nshoot 0.05 1\nframes 300\nstate\nquit\n");
        std::vector<std::string> common = {prog.name, "--data-dir", dir.string(), "--seed", "7"};
        auto with = [&](std::vector<std::string> extra) {
            auto v = common;
            v.insert(v.end(), extra.begin(), extra.end());
            return v;
        };
        RunResult w = Run({with({"--script", ws.string()}), {}, preload_});
        if (w.states.size() < 5 || !w.first) {
            std::fprintf(stderr, "%s: window run gave %zu markers (status %d)\n", prog.name.c_str(),
                         w.states.size(), w.status);
        } else {
            figures_["first pixels, s"][p].push_back(w.firstPixels.wall);
            figures_["CPU to first pixels, s"][p].push_back(w.firstPixels.cpu.all);
            Phases(p, w.states, 1);
            figures_["peak MiB window"][p].push_back(w.peakMiB);
        }
        RunResult s = Run({with({"--headless", "--script", ss.string()}), {}, {}});
        if (!s.states.empty()) {
            figures_["headless start, s"][p].push_back(s.states[0].wall);
            figures_["headless start CPU s"][p].push_back(s.states[0].cpu.all);
        }
        RunResult pl = Run({with({"--headless", "--script", ps.string()}), {}, {}});
        if (!pl.states.empty()) figures_["peak MiB headless"][p].push_back(pl.peakMiB);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Aiming and rolling from the markers at `at` .. `at` + 3.
    void Phases(size_t p, const std::vector<Marker>& m, size_t at) {
        auto& f = figures_;
        double aimFrames = o_.frames, rollFrames = o_.frames;
        if (!programs_[p].game) aimFrames = rollFrames = 120;  // the default peer steps' spans
        f["aim fps"][p].push_back(aimFrames / (m[at + 1].wall - m[at].wall));
        f["aim CPU s/frame"][p].push_back((m[at + 1].cpu.all - m[at].cpu.all) / aimFrames);
        f["aim main ms/frame"][p].push_back((m[at + 1].cpu.main - m[at].cpu.main) * 1e3 /
                                            aimFrames);
        f["roll fps"][p].push_back(rollFrames / (m[at + 3].wall - m[at + 2].wall));
        f["roll CPU s/frame"][p].push_back((m[at + 3].cpu.all - m[at + 2].cpu.all) / rollFrames);
        f["roll main ms/frame"][p].push_back((m[at + 3].cpu.main - m[at + 2].cpu.main) * 1e3 /
                                             rollFrames);
    }

    // One look of game p, drawn both ways, and their SSIM.
    void Look(size_t p, const std::string& name, const std::string& script,
              const fs::path& lookDir) {
        std::string pics[2];
        for (int ref = 0; ref < 2; ++ref) {
            fs::path dir = FreshDataDir(o_.level);
            fs::path sc = WriteScript(dir, "look.txt", script);
            pics[ref] = (lookDir / ("look-" + std::to_string(p + 1) + "-" + name +
                                    (ref ? "-full" : "") + ".png"))
                            .string();
            std::vector<std::string> args = {
                programs_[p].name, "--data-dir", dir.string(),   "--seed", "7",
                "--script",        sc.string(),  "--screenshot", pics[ref]};
            if (ref) args.insert(args.end(), {"--set", "render.scale=1", "--set", "render.msaa=4"});
            Run({args, {}, {}});
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
        std::string error;
        double v = SsimFiles(pics[0], pics[1], &error);
        if (v > -0.5)
            figures_["SSIM " + name][p].push_back(v);
        else
            std::fprintf(stderr, "%s: look '%s': %s\n", programs_[p].name.c_str(), name.c_str(),
                         error.c_str());
    }

    const Options& o_;
    const std::vector<std::pair<std::string, std::string>> preload_;
    std::vector<Program> programs_;
    std::string windowScript_;
    // name -> per program -> samples
    std::map<std::string, std::vector<std::vector<double>>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    int exitCode = -1;
    Options o = ParseArgs(argc, argv, exitCode);
    if (exitCode >= 0) return exitCode;
    fs::path self = fs::canonical("/proc/self/exe");
    if (o.shortRun) {
        o.binaries.clear();
        o.rounds = 1, o.frames = 20;
    }
    if (o.binaries.empty())  // this build's game, beside the bench folder
        o.binaries.push_back((self.parent_path().parent_path() / "app" / "wobblemoor").string());
    std::string shim = ShimOrWhyNot();
    if (shim.empty()) return 1;
    Bench bench(o, shim);
    bench.Rounds();
    bench.Looks();
    bench.Print();
    return 0;
}
