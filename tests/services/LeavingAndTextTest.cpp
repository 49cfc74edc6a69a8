// Closing the window as a way of leaving, and text that is not UTF-8 on its way to the state.
#include <gtest/gtest.h>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "tests/services/ServicesFixture.h"

namespace wm::test {
namespace {

TEST(Leaving, ClosingTheWindowSchedulesTheReminderAsLosingFocusDoes) {
    Debug::SetEcho(false);
    TempDir dir;
    for (bool headless : {true, false}) {
        {
            GameOptions o;
            o.dataDir = dir.path();
            o.headless = headless;
            GameApp app(o);
            app.Start();
            Driver driver(app);
            driver.RunFrames(3);
            std::string error;
            EXPECT_TRUE(ReadNotifications(dir.path(), &error).scheduled.empty());
        }  // the window closes (or the script ends)
        std::string error;
        EXPECT_EQ(ReadNotifications(dir.path(), &error).scheduled.size(), headless ? 0u : 1u)
            << (headless ? "headless" : "windowed");
    }
}

TEST(TextOnItsWayToJson, BytesThatAreNotUtf8AreEscapedInTheStateAndTheLog) {
    TempDir dir;
    const auto odd = dir.path() / "caf\xe9";
    ProgramGame g(odd, {"analytics.caf\xe9=1", "remote_config.l\xff\xfe=2"});
    g.Frames(2);
    Debug::LogError("level \"Lev\xc3\x28l\" is missing");
    nlohmann::json state;
    ASSERT_NO_THROW(state = g.driver->State());
    std::string text;
    ASSERT_NO_THROW(text = state.dump());  // strict: no replacement handler
    EXPECT_NE(text.find("caf\\\\xE9"), std::string::npos);
    EXPECT_NE(text.find("l\\\\xFF\\\\xFE"), std::string::npos);
    EXPECT_NE(text.find("Lev\\\\xC3(l"), std::string::npos);
}

}  // namespace
}  // namespace wm::test
