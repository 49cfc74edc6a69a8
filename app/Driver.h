// The headless driver: runs a script of commands against the game, one per line, and
// prints one JSON line per `state`. Tests, bots and QA drive the game through it.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameApp.h"

namespace wm {

class Driver {
  public:
    // A command handler gets the words after the command name; it returns an error text,
    // empty on success.
    using Command = std::function<std::string(const std::vector<std::string>& args)>;

    explicit Driver(GameApp& app);

    // Runs every line of `script`. Returns the process exit code: 0, or 2 after a malformed
    // command (reported on `err` with its line number).
    int Run(std::istream& script, std::ostream& out, std::ostream& err);
    // Runs one line; returns an error text, empty on success. Sets quit() on `quit`.
    std::string Execute(const std::string& line);
    bool quit() const { return quit_; }

    // The JSON of `state`; the log lines are those since the previous call.
    nlohmann::json State();
    // One section of `state` (null when there is none), without touching the log.
    nlohmann::json Section(const std::string& name);

    // Game parts register their own commands and state sections (ads, services...).
    void AddCommand(std::string name, Command c) { commands_[std::move(name)] = std::move(c); }
    void AddStateSection(std::string name, std::function<nlohmann::json()> s) {
        sections_.emplace_back(std::move(name), std::move(s));
    }

    // Advances the game by whole frames of 1/60 s of real time.
    void RunFrames(int n);
    // Runs after every frame the driver advances (the window build draws it).
    std::function<void()> afterFrame;
    static constexpr float kFrameTime = 1.f / 60.f;
    // The longest `frames` and `wait` a script may ask for.
    static constexpr long long kMaxFrames = 10'000'000;
    static constexpr int kMaxWaitSeconds = 1'000'000;

  private:
    // The commands of time, keys, focus, taps and the pointer; the state's own sections (the
    // other layers add theirs, Setup.h).
    void AddPlayCommands();
    void AddStateSections();
    GameApp& app_;
    std::map<std::string, Command> commands_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> sections_;
    bool quit_ = false;
};

}  // namespace wm
