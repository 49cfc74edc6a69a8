// The headless game the player bot and the fairness check play in, and the forked tries they
// make in it (tools only).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "tools/level_bot.h"

namespace wm::bot {

// A fresh game on `level` with the store in memory and no ad networks: their worker threads
// would be missing (or caught holding a lock) in a forked copy, and neither touches the ball.
class Session {
  public:
    Session(int level, const std::filesystem::path& assetsDir);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Driver& d() { return *driver_; }
    GameApp& app() { return *app_; }

    bool Lost();
    bool Won();
    float Time();
    void Ball(Vec3& pos, float& speed);
    int Collected();
    // The built level's root object (null before the level is placed).
    GameObject* LevelRoot();

  private:
    std::filesystem::path dir_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Driver> driver_;
};

// Fires `aim` and plays on until the ball rests (and a moment more, while the player looks
// for the next shot), the level is won or lost.
ShotResult ShootAndSettle(Session& s, Aim aim, float startTime);

// Runs `fn` in a forked copy of this process and hands back its result (a value-initialised
// T, whose `ok` is false, when the copy died or hung). T must be plain data.
template <typename T, typename Fn>
T InFork(Fn&& fn, unsigned seconds) {
    T out{};
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds);  // a copy that hangs (a lock held by a thread left behind) just dies
        T r = fn();
        ssize_t w = write(fds[1], &r, sizeof r);
        _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = T{};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

}  // namespace wm::bot
