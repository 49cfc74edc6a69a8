// Driver scripts: one headless game for the whole run, each input a script of commands. Long
// waits are cut short so every input runs in a fraction of a second.
#include <unistd.h>

#include <cstdint>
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

std::string Capped(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg;
    in >> cmd >> arg;
    if (cmd == "frames") {
        long long n = std::atoll(arg.c_str());
        if (n > 90 || arg.size() > 6) return "frames 90";
    } else if (cmd == "wait") {
        double s = std::atof(arg.c_str());
        if (!(s <= 1.5) || arg.size() > 8) return "wait 1.5";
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
        driver.Execute(Capped(line));
        if (line.rfind("state", 0) == 0) (void)driver.State().dump();
    }
    wm::Debug::Clear();
    return 0;
}
