/*
 * Checks reminders from three sides: the local-time arithmetic of a daily repeat, the JSON file
 * that keeps them between runs, and the text and JSON listings. The repeat test uses the fake
 * service with a fixed clock, while the file tests open DesktopNotificationService on a temporary
 * directory and reopen it to see what was kept. Tests that compare wall-clock text hold a
 * LocalZone, which must exist before a local time is built or formatted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "tests/platform/TempDir.h"

namespace wm {
namespace {
using namespace std::chrono_literals;

// Central European time, spelled out so the test needs no zone database. Summer time in 2025
// starts on 30 March at 02:00.
class LocalZone {
  public:
    explicit LocalZone(const char* tz) {
        // The text is copied because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", tz, 1);
        // The C library's time functions work from zone data that tzset loads, so it has to follow
        // each change of TZ.
        tzset();
    }
    ~LocalZone() {
        // A variable that was not set is removed again rather than set to an empty string, which
        // the C library treats differently from no TZ at all.
        had_ ? setenv("TZ", saved_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

// Reads the fields as wall-clock time in the zone now in force. Years count from 1900 and months
// from 0 in std::tm, and tm_isdst = -1 lets mktime work out whether summer time applies on that
// date.
SystemTime Local(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

const NotificationChannel kChannel{"channel_id", "Default Channel", "Generic notifications",
                                   NotificationImportance::Default};

Notification Reminder(SystemTime fire) {
    return {"Wobblemoor", "Hey YOU, Let's Play and Relax", "icon_1", "icon_0", fire, 24h};
}

TEST(Notifications, LeavingAt1800FiresAt1800EveryFollowingDay) {
    // POSIX zone strings count westward, so CET-1 is one hour ahead of UTC. M3.5.0 and M10.5.0 are
    // the last Sundays of March and October; the change back is at 03:00.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FakeNotificationService fake;
    const SystemTime leaving = Local(2025, 3, 29, 18, 0);  // the evening before summer time
    fake.SetClock([&] { return leaving; });
    fake.RegisterChannel(kChannel);

    // 18:00 on the 29th is 17:00 UTC and 18:00 on the 30th is 16:00 UTC, hence the 23 hours below.
    // Adding a flat 24 hours would give 19:00.
    const SystemTime fire = AddLocalDays(fake.Now(), 1);
    EXPECT_EQ(FormatLocalTime(fire), "2025-03-30 18:00:00");
    EXPECT_EQ(fire - leaving, 23h);  // the short day keeps the wall-clock time
    ASSERT_EQ(fake.SendNotification(Reminder(fire), "channel_id"), 1);

    const Notification n = fake.List().at(0).notification;
    EXPECT_EQ(n.repeatInterval, 24h);
    // A reminder due exactly now still counts as next; one second later the following day's is
    // next. The October case shows why the repeat must follow the calendar: steps of 24 hours from
    // a summer 18:00 would land on 17:00 in winter.
    const struct {
        SystemTime now;
        const char* next;
    } cases[] = {
        {leaving, "2025-03-30 18:00:00"},
        {fire, "2025-03-30 18:00:00"},
        {fire + 1s, "2025-03-31 18:00:00"},
        {Local(2025, 4, 2, 9, 30), "2025-04-02 18:00:00"},
        {Local(2025, 10, 26, 18, 1), "2025-10-27 18:00:00"},  // across the end of summer time
    };
    for (auto& c : cases) EXPECT_EQ(FormatLocalTime(NextFireTime(n, c.now)), c.next);
}

TEST(Notifications, DesktopServiceSchedulesCancelsAndPersists) {
    Debug::SetEcho(false);
    test::TempDir dir;
    const SystemTime fire = std::chrono::system_clock::from_time_t(1767290400);
    {
        DesktopNotificationService a(dir.path());
        a.RegisterChannel(kChannel);
        EXPECT_EQ(a.SendNotification(Reminder(fire), "channel_id"), 1);
        EXPECT_EQ(a.SendNotification(Reminder(fire + 1h), "channel_id"), 2);  // two departures
        ASSERT_EQ(a.List().size(), 2u);
        // An unregistered channel gives -1 and leaves the list as it was.
        EXPECT_EQ(a.SendNotification(Reminder(fire), "unknown"), -1);
        EXPECT_EQ(a.List().size(), 2u);
    }
    std::string error;
    // The first service is gone by now, so this can come only from the file.
    NotificationSnapshot other = ReadNotifications(dir.path(), &error);  // as another process
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(other.scheduled.size(), 2u);
    EXPECT_EQ(other.channels, std::vector<NotificationChannel>{kChannel});
    // The file keeps the fire time as Unix seconds. The times used here are whole seconds, so they
    // compare equal after the round trip.
    EXPECT_EQ(other.scheduled[1].notification, Reminder(fire + 1h));

    DesktopNotificationService b(dir.path());
    EXPECT_EQ(b.List(), other.scheduled);
    b.CancelAllNotifications();
    EXPECT_TRUE(b.List().empty());
    EXPECT_TRUE(ReadNotifications(dir.path(), &error).scheduled.empty());
    EXPECT_EQ(b.SendNotification(Reminder(fire), "channel_id"), 3);  // ids are never reused
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "notifications.json.tmp"));
}

TEST(Notifications, IdsPastTheLargestIntStartAgainFromOne) {
    Debug::SetEcho(false);
    test::TempDir dir;
    const SystemTime fire = std::chrono::system_clock::from_time_t(1767290400);
    {
        DesktopNotificationService a(dir.path());
        a.RegisterChannel(kChannel);
        a.SendNotification(Reminder(fire), "channel_id");
    }
    // A file whose last reminder holds the largest id.
    const auto file = dir.path() / "notifications.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(file));
    // Both the stored id and the counter are put at the largest int, so the next id can be neither
    // that value, already taken, nor one above it.
    doc["notifications"][0]["id"] = 2147483647;
    doc["next_id"] = 2147483647;
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the service reads it.
    std::ofstream(file) << doc.dump();

    DesktopNotificationService b(dir.path());
    ASSERT_EQ(b.List().size(), 1u);
    const int first = b.SendNotification(Reminder(fire + 1h), "channel_id");
    const int second = b.SendNotification(Reminder(fire + 2h), "channel_id");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(b.List().size(), 3u);
}

TEST(Notifications, MalformedFileIsMovedAsideAndTheServiceStartsEmpty) {
    Debug::SetEcho(false);
    test::TempDir dir;
    // In order: broken syntax, an entry without its fields, a negative repeat, and two times the
    // clock cannot hold. 17672904000 s is about 1.77e19 ns, above the signed 64-bit limit of about
    // 9.22e18.
    const char* files[] = {
        "{not json",
        R"({"channels": [], "notifications": [{"id": 1}]})",
        R"({"channels": [], "notifications": [{"id": 1, "channel": "c", "title": "", "text": "",
            "small_icon": "", "large_icon": "", "fire_time_unix": 1, "repeat_seconds": -5}]})",
        // Found by the store fuzzer: past 2262 the clock's nanoseconds overflow.
        R"({"channels": [], "notifications": [{"id": 1, "channel": "c", "title": "", "text": "",
            "small_icon": "", "large_icon": "", "fire_time_unix": 17672904000,
            "repeat_seconds": 86400}]})",
        R"({"channels": [], "notifications": [{"id": 1, "channel": "c", "title": "", "text": "",
            "small_icon": "", "large_icon": "", "fire_time_unix": 1e300, "repeat_seconds": 1}]})",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        // Each case starts from an empty directory, so a file moved aside in the previous round
        // cannot affect it.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::ofstream(dir.path() / "notifications.json") << content;
        std::string error;
        // Reading alone reports the error and leaves the file in place; the service opened below
        // still finds it and moves it aside.
        ReadNotifications(dir.path(), &error);
        EXPECT_FALSE(error.empty());
        Debug::Clear();
        DesktopNotificationService s(dir.path());
        EXPECT_TRUE(s.List().empty());
        EXPECT_TRUE(Debug::Contains("notifications.json.corrupt-"));
        s.RegisterChannel(kChannel);
        // Id 1 shows that nothing from the bad file, its ids included, was carried over.
        EXPECT_EQ(s.SendNotification(Reminder(std::chrono::system_clock::now()), "channel_id"), 1);
    }
}

TEST(Notifications, ListingNamesEachReminderAndItsNextShowing) {
    LocalZone zone("UTC0");
    NotificationSnapshot s;
    s.channels = {kChannel};
    EXPECT_NE(FormatNotificationList(s, {}).find("No scheduled notifications."), std::string::npos);
    // First shown on 1 June at 18:00 and asked about on 3 June at 12:00, so the next showing is
    // later that same day.
    s.scheduled = {{7, "channel_id", Reminder(Local(2025, 6, 1, 18, 0))}};
    std::string text = FormatNotificationList(s, Local(2025, 6, 3, 12, 0));
    // Looks for fragments instead of the whole text, so the layout can change without breaking the
    // test.
    for (const char* part : {"channel_id", "\"Default Channel\"", "#7", "\"Wobblemoor\"",
                             "Hey YOU, Let's Play and Relax", "first 2025-06-01 18:00:00",
                             "every day", "next 2025-06-03 18:00:00"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    auto j = NotificationToJson(s.scheduled[0], Local(2025, 6, 3, 12, 0));
    EXPECT_EQ(j["next_fire_time"], "2025-06-03 18:00:00");
    EXPECT_EQ(j["repeat_seconds"], 86400);
}

}  // namespace
}  // namespace wm
