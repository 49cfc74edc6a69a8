// Driver scripts: one headless game for the whole run, each input a script of commands. Long
// waits the driver takes are cut short so every input runs in a fraction of a second; numbers
// past its limits go through, and must be refused with the limit named.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"

namespace {
// Never destroyed: the game outlives the process-wide tables it would tidy at exit.
wm::GameApp* gApp = nullptr;

// How the driver reads its numbers, to tell a number it takes from one it must refuse.
bool WholeNumber(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
bool FiniteNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// A `frames` or `wait` the driver takes and that would run long is cut short; every other
// number, huge, negative or odd, goes to the driver as it is. `mustRefuse` is set for one
// the driver has to refuse (beyond its limits).
std::string Capped(const std::string& line, bool& mustRefuse) {
    mustRefuse = false;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string cmd, arg, extra;
    in >> cmd >> arg >> extra;
    if (!extra.empty() || arg.empty()) return line;
    if (cmd == "frames") {
        long long n = 0;
        if (WholeNumber(arg, n)) {
            if (n < 0 || n > wm::Driver::kMaxFrames)
                mustRefuse = true;
            else if (n > 90)
                return "frames 90";
        }
    } else if (cmd == "wait") {
        double s = 0;
        if (FiniteNumber(arg, s)) {
            if (s < 0 || s > wm::Driver::kMaxWaitSeconds)
                mustRefuse = true;
            else if (s > 1.5)
                return "wait 1.5";
        }
    }
    return line;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wm::Debug::SetEcho(false);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wm-fuzz-driver-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    wm::GameOptions o;
    o.dataDir = dir;
    o.seed = 1;
    gApp = new wm::GameApp(o);
    gApp->Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gApp) LLVMFuzzerInitialize(nullptr, nullptr);
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    wm::Driver driver(*gApp);
    int lines = 0;
    for (std::string line; std::getline(in, line) && lines < 200 && !driver.quit(); ++lines) {
        bool mustRefuse = false;
        std::string error = driver.Execute(Capped(line, mustRefuse));
        if (mustRefuse && error.find("from 0 to") == std::string::npos) {
            std::fprintf(stderr, "fuzz_driver: '%s' was not refused with its limit (%s)\n",
                         wm::Excerpt(line, 80).c_str(), error.c_str());
            std::abort();
        }
        if (line.rfind("state", 0) == 0) (void)driver.State().dump();
    }
    wm::Debug::Clear();
    return 0;
}
