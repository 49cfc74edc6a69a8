// Boots the game on an engine: services (store, stand-ins), engine systems, the scene.
// Used by the program (window or headless) and by the tests, so both run the same game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace wm {

class EventSystem;

struct GameOptions {
    std::filesystem::path dataDir;    // progress and settings; must be set
    std::filesystem::path assetsDir;  // empty: found next to the program or in the tree
    uint64_t seed = 1;                // random numbers are reproducible from it
    bool headless = true;
    std::vector<std::string> settings;  // --set key=value overrides
    // Lets a test swap services for fakes before the first scene is built.
    std::function<void(Services&)> configureServices;
};

class GameApp {
  public:
    explicit GameApp(GameOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Loads the first scene. Separate from construction so callers can add systems first.
    void Start();
    // One frame of `dt` seconds of real time.
    void Frame(float dt);
    // The player leaves (the window closes): the game loses focus once more, so the reminder
    // is scheduled. Called by the destructor of a windowed game; once only.
    void Quit();

    Engine& engine() { return engine_; }
    // The interface's event system: pointer input goes in here.
    EventSystem& events();
    const GameOptions& options() const { return options_; }

  private:
    GameOptions options_;
    std::future<double> warmUp_;  // synthesizes every clip off the main thread at boot
    Engine engine_;
    struct Systems;
    std::unique_ptr<Systems> systems_;
    bool started_ = false;
    bool quit_ = false;
    int trimmedAtLoad_ = 0;  // the scene load after which free memory was last returned
};

}  // namespace wm
