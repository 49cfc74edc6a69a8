// The real game, headless, with the four outside services replaced by their scripted fakes
// (or, with settings, booted as the program boots it).
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/Review.h"
#include "engine/sdk/analytics/Analytics.h"
#include "engine/sdk/remote_config/RemoteConfig.h"
#include "tests/support/Harness.h"

namespace wm::test {

// A local wall-clock time (the zone the test runs in).
inline SystemTime LocalTime(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Texts of the log lines recorded so far that contain `needle`, oldest first.
inline std::vector<std::string> LogLinesWith(std::string_view needle) {
    std::vector<std::string> out;
    for (auto& l : Debug::PeekLines())
        if (l.text.find(needle) != std::string::npos) out.push_back(l.text);
    return out;
}

inline std::vector<std::string> ErrorLines() {
    std::vector<std::string> out;
    for (auto& l : Debug::PeekLines())
        if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
}

class ServicesGame : public ::testing::Test {
  public:
    // Boots once the fakes are scripted as the test needs.
    void Boot() {
        game.reset();
        game = std::make_unique<Game>(dir.path(), 1, [this](Services& s) {
            s.analytics = analytics;
            s.remoteConfig = remote;
            s.notifications = notifications;
            s.review = review;
        });
    }

    TempDir dir;
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
    std::shared_ptr<FakeRemoteConfig> remote = std::make_shared<FakeRemoteConfig>();
    std::shared_ptr<FakeNotificationService> notifications =
        std::make_shared<FakeNotificationService>();
    std::shared_ptr<FakeReviewService> review = std::make_shared<FakeReviewService>();
    std::unique_ptr<Game> game;
};

// The game booted with --set settings and the stand-ins the program uses.
class ProgramGame {
  public:
    ProgramGame(const std::filesystem::path& dataDir, std::vector<std::string> settings) {
        Debug::SetEcho(false);
        Debug::Clear();
        GameOptions o;
        o.dataDir = dataDir;
        o.settings = std::move(settings);
        app = std::make_unique<GameApp>(o);
        app->Start();
        driver = std::make_unique<Driver>(*app);
    }
    void Do(const std::string& line) { EXPECT_EQ(driver->Execute(line), "") << line; }
    void Frames(int n) { driver->RunFrames(n); }
    nlohmann::json Section(const std::string& name) { return driver->Section(name); }

    std::unique_ptr<GameApp> app;
    std::unique_ptr<Driver> driver;
};

}  // namespace wm::test
