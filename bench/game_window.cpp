// The real game, measured from outside: launches any wobblemoor binary (this build's or an
// older one) with the same driver script and reads what the kernel counts for it. Figures per
// binary, min and median over interleaved rounds (A B A B ...), so a noisy shared machine
// hits every binary alike:
//   window   launch to first frame (wall) and CPU-seconds spent up to it;
//            aiming and rolling: frames per second, CPU-seconds per frame (all threads, so
//            a software rasteriser's workers count) and main-thread ms per frame;
//            peak resident memory of the whole run.
//   headless start (wall to the first state line, and its CPU-seconds) and the peak memory
//            of a headless shot down the track.
// CPU comes from /proc/PID/stat (all threads) and /proc/PID/task/PID/stat (the main thread),
// sampled when each marker line (a `state` command) reaches our pipe.
// Run from a folder without an `assets` folder (the game reads ./assets first, so an older
// binary would play today's levels there), under:
//   timeout 1200 xvfb-run -a -s "-screen 0 1280x1400x24" bench_game_window
//     [--rounds 5] [--frames 120] [--level N] OLD_BINARY NEW_BINARY
// Targets (new against old, same run): CPU per frame aiming and rolling <= 0.15x, frames per
// second >= 5x, launch to first frame <= 0.3x, headless start <= 0.3x, peak memory windowed
// <= 0.5x and headless <= 0.4x.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/PrefStore.h"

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
    std::vector<Marker> markers;
    double peakMiB = 0;
    double cpuTotal = 0;
    int status = -1;
};

// Launches `argv`, timestamps every line it prints, returns the markers and its rusage.
RunResult Launch(const std::vector<std::string>& argv) {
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
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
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
        if (line[0] == '{') r.markers.push_back(m);
    }
    free(line);
    if (out) fclose(out);
    rusage ru{};
    wait4(pid, &r.status, 0, &ru);
    r.peakMiB = ru.ru_maxrss / 1024.0;
    r.cpuTotal = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
                 ru.ru_stime.tv_usec * 1e-6;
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

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5, frames = 120, level = 1;
    std::vector<std::string> binaries;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--level" && i + 1 < argc)
            level = std::max(1, std::atoi(argv[++i]));
        else
            binaries.push_back(a);
    }
    if (binaries.empty()) {
        // This build's game, beside the bench folder.
        fs::path self = fs::canonical("/proc/self/exe");
        binaries.push_back((self.parent_path().parent_path() / "app" / "wobblemoor").string());
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_game_window: no DISPLAY; run under xvfb-run\n");
        return 1;
    }
    if (fs::exists("assets"))
        std::fprintf(stderr,
                     "bench_game_window: ./assets is here, so every binary plays these assets; "
                     "run from another folder to measure each with its own\n");

    // Markers: 0 first frame, 1-2 aiming, 3-4 rolling.
    std::string n = std::to_string(frames);
    const std::string windowScript =
        "frames 1\nstate\ntap StartButton\nframes 20\n"
        "press 360 1000\ndrag 360 1060\ndrag 360 1120\nframes 5\n"
        "state\nframes " +
        n + "\nstate\nrelease 360 1120\nframes 2\nstate\nframes " + n + "\nstate\nquit\n";
    const std::string startScript = "state\nquit\n";
    const std::string playScript =
        "tap StartButton\nframes 5\nshoot 0.05 1\nframes 300\nstate\nquit\n";

    // name -> per binary -> samples
    std::map<std::string, std::vector<std::vector<double>>> figures;
    std::vector<std::string> order = {
        "first frame, s",    "CPU to first frame, s", "aim fps",
        "aim CPU s/frame",   "aim main ms/frame",     "roll fps",
        "roll CPU s/frame",  "roll main ms/frame",    "peak MiB window",
        "headless start, s", "headless start CPU s",  "peak MiB headless"};
    for (auto& k : order) figures[k].assign(binaries.size(), {});

    for (int r = 0; r < rounds; ++r) {
        for (size_t b = 0; b < binaries.size(); ++b) {
            fs::path dir = FreshDataDir(level);
            fs::path ws = WriteScript(dir, "window.txt", windowScript);
            fs::path ss = WriteScript(dir, "start.txt", startScript);
            fs::path ps = WriteScript(dir, "play.txt", playScript);
            std::vector<std::string> common = {binaries[b], "--data-dir", dir.string(), "--seed",
                                               "7"};
            auto with = [&](std::vector<std::string> extra) {
                auto v = common;
                v.insert(v.end(), extra.begin(), extra.end());
                return v;
            };
            RunResult w = Launch(with({"--script", ws.string()}));
            if (w.markers.size() < 5) {
                std::fprintf(stderr, "%s: window run gave %zu markers (status %d)\n",
                             binaries[b].c_str(), w.markers.size(), w.status);
            } else {
                auto& m = w.markers;
                auto& f = figures;
                f["first frame, s"][b].push_back(m[0].wall);
                f["CPU to first frame, s"][b].push_back(m[0].cpu.all);
                f["aim fps"][b].push_back(frames / (m[2].wall - m[1].wall));
                f["aim CPU s/frame"][b].push_back((m[2].cpu.all - m[1].cpu.all) / frames);
                f["aim main ms/frame"][b].push_back((m[2].cpu.main - m[1].cpu.main) * 1e3 / frames);
                f["roll fps"][b].push_back(frames / (m[4].wall - m[3].wall));
                f["roll CPU s/frame"][b].push_back((m[4].cpu.all - m[3].cpu.all) / frames);
                f["roll main ms/frame"][b].push_back((m[4].cpu.main - m[3].cpu.main) * 1e3 /
                                                     frames);
                f["peak MiB window"][b].push_back(w.peakMiB);
            }
            RunResult s = Launch(with({"--headless", "--script", ss.string()}));
            if (!s.markers.empty()) {
                figures["headless start, s"][b].push_back(s.markers[0].wall);
                figures["headless start CPU s"][b].push_back(s.markers[0].cpu.all);
            }
            RunResult p = Launch(with({"--headless", "--script", ps.string()}));
            if (!p.markers.empty()) figures["peak MiB headless"][b].push_back(p.peakMiB);
            std::error_code ec;
            fs::remove_all(dir, ec);
            std::fprintf(stderr, "round %d/%d: %s done\n", r + 1, rounds, binaries[b].c_str());
        }
    }

    std::printf("level %d, %d frames per phase, %d rounds (interleaved)\n", level, frames, rounds);
    std::printf("%-22s", "figure");
    for (size_t b = 0; b < binaries.size(); ++b) std::printf(" | %-8s %-8s", "best", "median");
    if (binaries.size() == 2) std::printf(" | ratio (median, 2nd/1st)");
    std::printf("\n");
    for (size_t b = 0; b < binaries.size(); ++b)
        std::printf("binary %zu: %s\n", b + 1, binaries[b].c_str());
    for (auto& k : order) {
        std::printf("%-22s", k.c_str());
        std::vector<double> med;
        for (size_t b = 0; b < binaries.size(); ++b) {
            auto& v = figures[k][b];
            double mn = v.empty() ? 0 : *std::min_element(v.begin(), v.end());
            // Frames per second: the best round is the highest.
            if (k.find("fps") != std::string::npos && !v.empty())
                mn = *std::max_element(v.begin(), v.end());
            med.push_back(Median(v));
            std::printf(" | %-8.4g %-8.4g", mn, med.back());
        }
        if (binaries.size() == 2 && med[0] > 0) std::printf(" | %.3fx", med[1] / med[0]);
        std::printf("\n");
    }
    return 0;
}
