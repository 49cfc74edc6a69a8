// Boots the real game headless in a fresh data directory and drives it as a player would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"

namespace wm::test {

// A directory removed when the object goes.
class TempDir {
  public:
    TempDir() {
        // Shared by all instances in the process and atomic, so two objects made at once still get
        // different numbers.
        static std::atomic<int> n{0};
        // The process id separates test programs running side by side, the counter separates
        // objects within one, and the random number guards against a leftover directory from an
        // earlier process with the same id.
        path_ = std::filesystem::temp_directory_path() /
                ("wm-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "-" +
                 std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code does not throw when removal fails; an exception leaving
        // a destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class Game {
  public:
    // `settings` as --set key=value would give them (ui.height=1680...).
    explicit Game(const std::filesystem::path& dataDir, uint64_t seed = 1,
                  std::function<void(Services&)> configure = {},
                  std::vector<std::string> settings = {}) {
        Debug::SetEcho(false);
        Debug::Clear();
        GameOptions o;
        o.dataDir = dataDir;
        o.seed = seed;
        o.settings = std::move(settings);
        o.configureServices = std::move(configure);
        app = std::make_unique<GameApp>(o);
        app->Start();
        driver = std::make_unique<Driver>(*app);
    }
    // Runs one driver command; fails the test when it reports an error.
    void Do(const std::string& line) {
        std::string err = driver->Execute(line);
        EXPECT_EQ(err, "") << "command: " << line;
    }
    std::string Try(const std::string& line) { return driver->Execute(line); }
    void Frames(int n) { driver->RunFrames(n); }
    void Wait(float seconds) {
        driver->RunFrames(static_cast<int>(std::lround(seconds / Driver::kFrameTime)));
    }
    nlohmann::json State() { return driver->State(); }
    bool ScreenShown(const std::string& name) {
        nlohmann::json screens = driver->Section("screens");
        for (auto& s : screens)
            if (s == name) return true;
        return false;
    }
    Engine& engine() { return app->engine(); }

    // Declared before the driver, which is built on a reference to it, so that the driver is
    // destroyed first.
    std::unique_ptr<GameApp> app;
    std::unique_ptr<Driver> driver;
};

}  // namespace wm::test
