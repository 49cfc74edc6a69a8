// Local notifications: channels and scheduled (optionally repeating) reminders. The desktop
// service keeps them in <data dir>/notifications.json so another process can list them
// (`wobblemoor --notifications`); the fake keeps them in memory and runs on a settable clock.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace wm {

using SystemTime = std::chrono::system_clock::time_point;

// How insistently the platform presents a channel's notifications. Stored by name.
enum class NotificationImportance { None, Min, Low, Default, High };
const char* NotificationImportanceName(NotificationImportance i);

struct NotificationChannel {
    std::string id;
    std::string name;         // shown to the player
    std::string description;  // shown to the player
    NotificationImportance importance = NotificationImportance::Default;
    bool operator==(const NotificationChannel&) const = default;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;  // icon resource names ("icon_1")
    std::string largeIcon;
    SystemTime fireTime{};                   // first showing (an instant; shown in local time)
    std::chrono::seconds repeatInterval{0};  // 0: once; else repeats at that interval
    bool operator==(const Notification&) const = default;
};

struct ScheduledNotification {
    int id = 0;  // given by SendNotification, unique within a data directory
    std::string channelId;
    Notification notification;
    bool operator==(const ScheduledNotification&) const = default;
};

class INotificationService {
  public:
    virtual ~INotificationService() = default;
    // Adds or replaces the channel with this id.
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Schedules `n` on a registered channel; its id, or -1 (logged) for an unknown channel.
    virtual int SendNotification(const Notification& n, std::string_view channelId) = 0;
    // Removes every notification of the game, scheduled or shown.
    virtual void CancelAllNotifications() = 0;
    // Scheduled notifications in the order they were sent.
    virtual std::vector<ScheduledNotification> List() = 0;
    virtual std::vector<NotificationChannel> Channels() = 0;
    // The service's wall clock: what "now" means when scheduling.
    virtual SystemTime Now() = 0;
};

// `t` moved by `days` calendar days in local time, keeping the wall-clock time of day across
// daylight-saving changes (18:00 stays 18:00).
SystemTime AddLocalDays(SystemTime t, int days);
// The first showing of `n` at or after `now`: its fire time when later, else the next repeat
// (whole days step in local calendar days). A past one-off returns its fire time.
SystemTime NextFireTime(const Notification& n, SystemTime now);
// "2025-03-14 18:00:00" in local time.
std::string FormatLocalTime(SystemTime t);

// Keeps channels and notifications in <dataDir>/notifications.json, rewritten atomically
// (temporary file, fsync, rename) on every change. A malformed file is moved aside to
// notifications.json.corrupt-<timestamp> with an error line, and the service starts empty.
class DesktopNotificationService final : public INotificationService {
  public:
    explicit DesktopNotificationService(const std::filesystem::path& dataDir);

    void RegisterChannel(const NotificationChannel& channel) override;
    int SendNotification(const Notification& n, std::string_view channelId) override;
    void CancelAllNotifications() override;
    std::vector<ScheduledNotification> List() override;
    std::vector<NotificationChannel> Channels() override;
    SystemTime Now() override { return std::chrono::system_clock::now(); }

    const std::filesystem::path& FilePath() const { return file_; }

  private:
    void Save();  // call with mu_ held

    std::mutex mu_;
    std::filesystem::path file_;
    int nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
};

// In-memory service for tests; Now() is the injected clock (default: the system clock).
class FakeNotificationService final : public INotificationService {
  public:
    void SetClock(std::function<SystemTime()> clock);
    int CancelCalls() const;

    void RegisterChannel(const NotificationChannel& channel) override;
    int SendNotification(const Notification& n, std::string_view channelId) override;
    void CancelAllNotifications() override;
    std::vector<ScheduledNotification> List() override;
    std::vector<NotificationChannel> Channels() override;
    SystemTime Now() override;

  private:
    mutable std::mutex mu_;
    std::function<SystemTime()> clock_;
    int nextId_ = 1;
    int cancels_ = 0;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
};

// What the data directory holds, read without taking it over (for another process).
// A missing file reads as empty; a malformed one as empty with *error set.
struct NotificationSnapshot {
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> scheduled;
};
NotificationSnapshot ReadNotifications(const std::filesystem::path& dataDir, std::string* error);
// Human-readable list for `wobblemoor --notifications`, with each one's next showing after `now`.
std::string FormatNotificationList(const NotificationSnapshot& s, SystemTime now);
// One scheduled notification as a JSON object (for the driver's state line).
nlohmann::json NotificationToJson(const ScheduledNotification& n, SystemTime now);

}  // namespace wm
