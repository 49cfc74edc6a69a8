/*
 * Checks the reminder that is scheduled when the game loses focus and cancelled when it gains
 * focus again. The fixture tests set the clock by hand and inspect the service directly; the last
 * test runs the program twice on one data directory and reads the stored notifications between and
 * after the runs. Reloading a scene must neither cancel a reminder nor duplicate the channel.
 */
#include "engine/platform/Notifications.h"
#include "tests/services/ServicesFixture.h"

namespace wm::test {
namespace {

using namespace std::chrono_literals;

class NotificationsGame : public ServicesGame {
  public:
    // The clock reads the member each time it is called, so a later SetNow moves the time for a
    // game that is already running.
    void SetNow(SystemTime t) {
        now = t;
        notifications->SetClock([this] { return now; });
    }
    SystemTime now{};
};

TEST_F(NotificationsGame, LeavingAt1800SchedulesTheDailyReminderForTomorrowAt1800) {
    SetNow(LocalTime(2025, 3, 14, 18, 0));
    Boot();
    game->Frames(2);
    const NotificationChannel channel{"channel_id", "Default Channel", "Generic notifications",
                                      NotificationImportance::Default};
    EXPECT_EQ(notifications->Channels(), std::vector<NotificationChannel>{channel});

    game->Do("focus off");
    auto list = notifications->List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].channelId, "channel_id");
    const Notification& n = list[0].notification;
    EXPECT_EQ(n.title, "Wobblemoor");
    EXPECT_EQ(n.text, "Hey YOU, Let's Play and Relax");
    EXPECT_EQ(n.smallIcon, "icon_1");
    EXPECT_EQ(n.largeIcon, "icon_0");
    // One day after leaving: 14 March 18:00 becomes 15 March 18:00. The 24 h repeat shows up as
    // 86400 seconds in the state below.
    EXPECT_EQ(FormatLocalTime(n.fireTime), "2025-03-15 18:00:00");
    EXPECT_EQ(n.repeatInterval, 24h);
    // Not coming back: it shows again at 18:00 every day after.
    EXPECT_EQ(FormatLocalTime(NextFireTime(n, LocalTime(2025, 3, 15, 18, 1))),
              "2025-03-16 18:00:00");
    EXPECT_EQ(FormatLocalTime(NextFireTime(n, LocalTime(2025, 3, 20, 7, 0))),
              "2025-03-20 18:00:00");

    auto section = game->State()["notifications"];
    ASSERT_EQ(section["scheduled"].size(), 1u);
    EXPECT_EQ(section["scheduled"][0]["fire_time"], "2025-03-15 18:00:00");
    EXPECT_EQ(section["scheduled"][0]["repeat_seconds"], 86400);
}

TEST_F(NotificationsGame, ComingBackCancelsAndEachDepartureSchedulesItsOwn) {
    SetNow(LocalTime(2025, 3, 14, 18, 0));
    Boot();
    EXPECT_EQ(notifications->CancelCalls(), 1);  // starting with focus counts as gaining it
    game->Frames(2);

    game->Do("focus off");
    SetNow(LocalTime(2025, 3, 14, 21, 30));
    game->Do("focus on");
    EXPECT_TRUE(notifications->List().empty());
    // One call came from starting and one from this return; losing focus adds none.
    EXPECT_EQ(notifications->CancelCalls(), 2);

    game->Do("focus off");
    SetNow(LocalTime(2025, 3, 14, 22, 45));
    game->Do("focus off");  // a second loss without a return in between
    auto list = notifications->List();
    // Losing focus does not replace an earlier reminder, so the departures at 21:30 and 22:45 each
    // leave one for the next day.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(FormatLocalTime(list[0].notification.fireTime), "2025-03-15 21:30:00");
    EXPECT_EQ(FormatLocalTime(list[1].notification.fireTime), "2025-03-15 22:45:00");

    // A reload registers the channel again but does not count as coming back.
    game->Do("key space");
    game->Frames(2);
    EXPECT_EQ(notifications->List().size(), 2u);
    EXPECT_EQ(notifications->Channels().size(), 1u);
}

// With the desktop service: a reminder left by the last run is gone once the game starts.
TEST(NotificationsProgram, StartingTheGameCancelsWhatTheLastRunLeft) {
    TempDir dir;
    {
        // The block ends the first run before the second starts; its reminder must outlive it in
        // the shared directory.
        ProgramGame first(dir.path(), {});
        first.Frames(2);
        first.Do("focus off");
        ASSERT_EQ(first.Section("notifications")["scheduled"].size(), 1u);
    }
    std::string error;
    ASSERT_EQ(ReadNotifications(dir.path(), &error).scheduled.size(), 1u);
    EXPECT_EQ(error, "");

    ProgramGame second(dir.path(), {});
    second.Frames(1);
    EXPECT_TRUE(ReadNotifications(dir.path(), &error).scheduled.empty());
    // Only the reminder goes; the channel is still there, and just once although both runs used
    // it.
    EXPECT_EQ(ReadNotifications(dir.path(), &error).channels.size(), 1u);
}

}  // namespace
}  // namespace wm::test
