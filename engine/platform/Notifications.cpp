/*
 * Keeps notification channels and scheduled notifications, in a JSON file for the desktop service
 * and in memory for the fake one. Both take ids through IdForNew, which refuses unregistered
 * channels. The desktop constructor loads the file through Parse, and a change to its lists
 * rewrites the whole file through Save and WriteFileDurably. ReadNotifications and
 * FormatNotificationList give a view of the same file without a service. A record holds the first
 * fire time and the repeat; NextFireTime works out the next showing on demand. The services' lists
 * are shared state guarded by mu_.
 */
#include "engine/platform/Notifications.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace wm {
namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

namespace {
constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kMaxRepeat = 3650 * kDay;  // longer repeats are treated as one-offs
// Fire times outside 1970..2223 are not ours. The clock counts nanoseconds in 64 bits (up to
// 2262), so this bound, with a repeat added, keeps every conversion clear of overflow.
constexpr std::int64_t kMaxEpochSeconds = 8'000'000'000;

// Rounds towards zero, so 1.9 s gives 1 and -0.5 s gives 0.
std::int64_t EpochSeconds(SystemTime t) {
    return std::chrono::duration_cast<seconds>(t.time_since_epoch()).count();
}

// Digits and one dash only, so the text can go into a file name. Two calls within the same second
// give the same text.
std::string Timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// The inverse of NotificationImportanceName. An unknown name reads as Default instead of failing
// the load, unlike a missing key or a wrong type, which throws.
NotificationImportance ImportanceFromName(const std::string& s) {
    for (auto i :
         {NotificationImportance::None, NotificationImportance::Min, NotificationImportance::Low,
          NotificationImportance::Default, NotificationImportance::High})
        if (s == NotificationImportanceName(i)) return i;
    return NotificationImportance::Default;
}

// Only whole days are worded as days: 172800 s gives "every 2 days", 90000 s gives "every 90000
// s".
std::string RepeatText(seconds r) {
    std::int64_t s = r.count();
    if (s <= 0) return "once";
    if (s % kDay == 0) return s == kDay ? "every day" : fmt::format("every {} days", s / kDay);
    return fmt::format("every {} s", s);
}

json ChannelToJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"description", c.description},
            {"importance", NotificationImportanceName(c.importance)}};
}

// Reads the file's document; throws json::exception or std::runtime_error when malformed.
NotificationSnapshot Parse(const json& doc, int* nextId) {
    if (!doc.is_object()) throw std::runtime_error("not a JSON object");
    NotificationSnapshot s;
    // at() throws on a missing key, so a document without "channels" is malformed as a whole. The
    // result is built in a local, so the caller never sees half of it.
    for (const json& c : doc.at("channels"))
        s.channels.push_back({c.at("id").get<std::string>(), c.at("name").get<std::string>(),
                              c.at("description").get<std::string>(),
                              ImportanceFromName(c.at("importance").get<std::string>())});
    int maxId = 0;
    for (const json& n : doc.at("notifications")) {
        ScheduledNotification sn;
        const json& id = n.at("id");
        // The type test comes first because get would silently cut a fraction off. The range is
        // checked in 64 bits, before the cast to int could change the value.
        if (!id.is_number_integer() || id.get<std::int64_t>() < 1 ||
            id.get<std::int64_t>() > std::numeric_limits<int>::max())
            throw std::runtime_error("a notification id is not a whole number from 1");
        sn.id = static_cast<int>(id.get<std::int64_t>());
        sn.channelId = n.at("channel").get<std::string>();
        Notification& x = sn.notification;
        x.title = n.at("title").get<std::string>();
        x.text = n.at("text").get<std::string>();
        x.smallIcon = n.at("small_icon").get<std::string>();
        x.largeIcon = n.at("large_icon").get<std::string>();
        // Whole numbers only: a float such as 1e300 cannot become an integer safely.
        auto whole = [&](const char* key) {
            const json& v = n.at(key);
            if (!v.is_number_integer())
                throw std::runtime_error(fmt::format("\"{}\" is not a whole number", key));
            return v.get<std::int64_t>();
        };
        std::int64_t fire = whole("fire_time_unix");
        std::int64_t repeat = whole("repeat_seconds");
        // A repeat of 0 is valid and means once. One entry out of range rejects the whole
        // document, which is why Sanitized repairs times before they are stored.
        if (fire < 0 || fire > kMaxEpochSeconds || repeat < 0 || repeat > kMaxRepeat)
            throw std::runtime_error(fmt::format("notification {} has an impossible time", sn.id));
        x.fireTime = SystemTime(seconds(fire));
        x.repeatInterval = seconds(repeat);
        maxId = std::max(maxId, sn.id);
        s.scheduled.push_back(std::move(sn));
    }
    // Ids are positive ints; the file may hold any number, so the next one is taken in 64 bits
    // and wraps to 1 past the largest int (TakeId skips ids still in use).
    std::int64_t next = std::max<std::int64_t>(std::int64_t{maxId} + 1, 1);
    // "next_id" is optional and can only raise the result: with 7 as the highest id, a stored 5
    // gives 8 and a stored 12 gives 12. Keeping the larger one stops the ids of cancelled
    // notifications from being handed out again right after a restart.
    if (auto it = doc.find("next_id"); it != doc.end() && it->is_number_integer())
        next = std::max(next, it->get<std::int64_t>());
    if (nextId) *nextId = next > std::numeric_limits<int>::max() ? 1 : static_cast<int>(next);
    return s;
}

// The next free id from `next` (at least 1), advancing it; never overflows.
int TakeId(int& next, const std::vector<ScheduledNotification>& scheduled) {
    auto used = [&](int id) {
        for (auto& s : scheduled)
            if (s.id == id) return true;
        return false;
    };
    if (next < 1) next = 1;
    // One more try than there are notifications: the tries cover different ids, so at least one is
    // free. With next at 5 and ids 5 and 6 in use, the third try returns 7 and leaves next at 8.
    for (size_t tries = 0; tries <= scheduled.size(); ++tries) {
        int id = next;
        next = id == std::numeric_limits<int>::max() ? 1 : id + 1;
        if (!used(id)) return id;
    }
    return next;  // unreachable: more ids than notifications
}

// What every service does before it keeps a notification: the channel must be registered,
// then the next free id. The id, or -1 (logged) for an unknown channel.
int IdForNew(const std::vector<NotificationChannel>& channels, int& next,
             const std::vector<ScheduledNotification>& scheduled, const Notification& n,
             std::string_view channelId) {
    bool known = false;
    for (auto& c : channels) known |= c.id == channelId;
    if (!known) {
        Debug::LogErrorf("Notifications: channel '{}' is not registered; \"{}\" not scheduled",
                         channelId, n.title);
        // Leaves before TakeId, so a refused notification uses up no id.
        return -1;
    }
    return TakeId(next, scheduled);
}

// Writes a side file, flushes it and renames it over the target, so a reader finds either the old
// content or the new, never a part. The flush has to come before the rename, or a crash could
// leave the final name on incomplete data. On false, *why holds the system's message; it must not
// be null.
bool WriteFileDurably(const fs::path& file, const std::string& content, std::string* why) {
    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than asked, so each round goes on from what is done; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // The rename itself must reach the disk too.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new content already stands under its final name, so a directory that cannot
    // be opened or flushed does not turn the result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
}  // namespace

// These names are stored in the file and read back by ImportanceFromName, so renaming one makes
// existing files load that channel as Default.
const char* NotificationImportanceName(NotificationImportance i) {
    switch (i) {
        case NotificationImportance::None:
            return "None";
        case NotificationImportance::Min:
            return "Min";
        case NotificationImportance::Low:
            return "Low";
        case NotificationImportance::Default:
            return "Default";
        case NotificationImportance::High:
            return "High";
    }
    return "Default";
}

// Moves by calendar days, not by 24 hours, so the time on the clock stays the same: 09:00 plus one
// day is 09:00 even when the clocks go forward in between and only 23 hours pass.
SystemTime AddLocalDays(SystemTime t, int days) {
    const std::int64_t secs = EpochSeconds(t);
    // time_t is handled in whole seconds here, so the fraction is set aside and added back at the
    // end.
    const auto rest = t - SystemTime(seconds(secs));
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (localtime_r(&tt, &tm)) {
        // The day may run past the end of the month; mktime carries it over, so the 31st plus 1
        // becomes the 1st of the next month.
        tm.tm_mday += days;
        tm.tm_isdst = -1;  // let the zone decide for the new date
        std::time_t moved = std::mktime(&tm);
        if (moved != static_cast<std::time_t>(-1)) return SystemTime(seconds(moved)) + rest;
    }
    // Without a usable local time, a day counts as a plain 24 hours.
    return t + seconds(static_cast<std::int64_t>(days) * kDay);
}

// A one-off, or a fire time still ahead, comes back unchanged, so for a one-off the result can lie
// in the past.
SystemTime NextFireTime(const Notification& n, SystemTime now) {
    const std::int64_t repeat = n.repeatInterval.count();
    const std::int64_t fire = EpochSeconds(n.fireTime), at = EpochSeconds(now);
    // The bounds also protect the arithmetic below: the two times are at most 16,000,000,000 s
    // apart, about 185,000 days, so the day counts fit an int.
    if (repeat <= 0 || repeat > kMaxRepeat || n.fireTime >= now || fire < -kMaxEpochSeconds ||
        fire > kMaxEpochSeconds || at > kMaxEpochSeconds || at < -kMaxEpochSeconds)
        return n.fireTime;
    // The division rounds up: fire 1000, now 1250 and repeat 100 give (250 + 99) / 100 = 3, so the
    // showing at 1300.
    std::int64_t k = (at - fire + repeat - 1) / repeat;  // repeats needed to reach now
    // Other repeats are plain elapsed time and do not follow clock changes: one of 90000 s moves
    // on by 25 hours each time.
    if (repeat % kDay != 0) return n.fireTime + seconds(k * repeat);
    const std::int64_t stepDays = repeat / kDay;
    // Local days can be 23 or 25 hours long; settle on the first showing not before now.
    SystemTime t = AddLocalDays(n.fireTime, static_cast<int>(k * stepDays));
    // k was estimated with 24-hour days and can be off by one. If the clocks went back, 08:30 two
    // days after a 09:00 start is 48.5 hours later and gives k = 3, though showing 2 at 09:00 is
    // enough; this loop steps back. If they went forward, 09:30 two days later is only 47.5 hours
    // and gives k = 2, already past; the last loop steps on to 3.
    while (k > 0 && AddLocalDays(n.fireTime, static_cast<int>((k - 1) * stepDays)) >= now) {
        --k;
        // Counted from the first fire time, not from t, so a showing shifted by a skipped hour
        // does not shift the later ones.
        t = AddLocalDays(n.fireTime, static_cast<int>(k * stepDays));
    }
    while (t < now) t = AddLocalDays(n.fireTime, static_cast<int>(++k * stepDays));
    return t;
}

std::string FormatLocalTime(SystemTime t) {
    std::time_t tt = static_cast<std::time_t>(EpochSeconds(t));
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return "?";
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Of the four time fields, Parse reads only "fire_time_unix" and "repeat_seconds"; the two
// formatted ones are for people, and "next_fire_time" holds as of `now`. The other keys must match
// those in Parse.
json NotificationToJson(const ScheduledNotification& s, SystemTime now) {
    const Notification& n = s.notification;
    return {{"id", s.id},
            {"channel", s.channelId},
            {"title", n.title},
            {"text", n.text},
            {"small_icon", n.smallIcon},
            {"large_icon", n.largeIcon},
            {"fire_time", FormatLocalTime(n.fireTime)},
            {"fire_time_unix", EpochSeconds(n.fireTime)},
            {"repeat_seconds", n.repeatInterval.count()},
            {"next_fire_time", FormatLocalTime(NextFireTime(n, now))}};
}

// A missing file is an empty snapshot without an error; a malformed one is empty with *error set,
// when given. The file is left where it is, unlike in the service's constructor.
NotificationSnapshot ReadNotifications(const fs::path& dataDir, std::string* error) {
    const fs::path file = dataDir / "notifications.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // An empty file leaves the text empty, which json::parse rejects, so it counts as malformed
    // and not as an empty list.
    text << in.rdbuf();
    try {
        json doc = json::parse(text.str());
        return Parse(doc, nullptr);
    } catch (const std::exception& e) {
        if (error) *error = fmt::format("{} is malformed: {}", file.string(), e.what());
        return {};
    }
}

std::string FormatNotificationList(const NotificationSnapshot& s, SystemTime now) {
    std::string out;
    for (const NotificationChannel& c : s.channels)
        out += fmt::format("channel {}: \"{}\" ({}), {}\n", c.id, c.name,
                           NotificationImportanceName(c.importance), c.description);
    if (s.scheduled.empty()) return out + "No scheduled notifications.\n";
    out += fmt::format("{} scheduled notification(s):\n", s.scheduled.size());
    for (const ScheduledNotification& sn : s.scheduled) {
        const Notification& n = sn.notification;
        out += fmt::format("#{} on {}: \"{}\" - \"{}\"\n", sn.id, sn.channelId, n.title, n.text);
        out += fmt::format("    first {}, {}, next {} (icons {}, {})\n",
                           FormatLocalTime(n.fireTime), RepeatText(n.repeatInterval),
                           FormatLocalTime(NextFireTime(n, now)), n.smallIcon, n.largeIcon);
    }
    return out;
}

// ---- DesktopNotificationService ----

DesktopNotificationService::DesktopNotificationService(const fs::path& dataDir)
    : file_(dataDir / "notifications.json") {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        // Parse writes nextId_ as its last step, and the lists are moved in only after it returns,
        // so a malformed file leaves all three members as they were.
        NotificationSnapshot s = Parse(json::parse(text.str()), &nextId_);
        channels_ = std::move(s.channels);
        scheduled_ = std::move(s.scheduled);
    } catch (const std::exception& e) {
        // Moved away because the next Save would otherwise overwrite the unreadable file and
        // whatever could still be recovered from it.
        fs::path aside = file_;
        aside += ".corrupt-" + Timestamp();
        fs::rename(file_, aside, ec);
        Debug::LogErrorf("Notifications: {} is malformed ({}); {} and starting with none",
                         file_.string(), e.what(),
                         ec ? "it could not be moved aside" : "moved it to " + aside.string());
    }
}

// Takes no lock itself: callers hold mu_. A failed write is only logged; the lists in memory stay
// changed, and the next Save writes them in full again.
void DesktopNotificationService::Save() {
    json doc = {{"version", 1}, {"next_id", nextId_}};
    doc["channels"] = json::array();
    for (auto& c : channels_) doc["channels"].push_back(ChannelToJson(c));
    doc["notifications"] = json::array();
    const SystemTime now = Now();
    for (auto& s : scheduled_) doc["notifications"].push_back(NotificationToJson(s, now));
    std::string why;
    // With its default handler dump throws on text that is not valid UTF-8; `replace` puts a
    // replacement character there, so one odd title cannot stop the save.
    if (!WriteFileDurably(file_, doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                          &why))
        Debug::LogErrorf("Notifications: cannot save {}: {}", file_.string(), why);
}

void DesktopNotificationService::RegisterChannel(const NotificationChannel& channel) {
    std::lock_guard lock(mu_);
    // A known id is updated in place, so the channel keeps its position in the list and
    // notifications that refer to it stay valid.
    for (auto& c : channels_)
        if (c.id == channel.id) {
            if (c == channel) return;  // registered again with the same values at every load
            c = channel;
            Save();
            return;
        }
    channels_.push_back(channel);
    Save();
}

namespace {
// Keeps stored times inside what the file format accepts.
Notification Sanitized(const Notification& n) {
    // Bad values are repaired and logged, not refused, so the caller still gets an id.
    Notification x = n;
    std::int64_t fire = EpochSeconds(x.fireTime);
    if (fire < 0 || fire > kMaxEpochSeconds) {
        Debug::LogErrorf("Notifications: fire time of \"{}\" is out of range; set to now", x.title);
        x.fireTime = std::chrono::system_clock::now();
    }
    if (x.repeatInterval.count() < 0 || x.repeatInterval.count() > kMaxRepeat) {
        Debug::LogErrorf("Notifications: repeat interval of \"{}\" is out of range; sent once",
                         x.title);
        x.repeatInterval = seconds(0);
    }
    // Whole seconds only: that is what the file keeps.
    x.fireTime = SystemTime(seconds(EpochSeconds(x.fireTime)));
    return x;
}
}  // namespace

int DesktopNotificationService::SendNotification(const Notification& n,
                                                 std::string_view channelId) {
    std::lock_guard lock(mu_);
    int id = IdForNew(channels_, nextId_, scheduled_, n, channelId);
    if (id < 0) return -1;
    // IdForNew has already advanced nextId_, so the Save below stores a counter past this id. The
    // id is returned even when that save fails, as the notification is then still in memory.
    scheduled_.push_back({id, std::string(channelId), Sanitized(n)});
    Save();
    return id;
}

void DesktopNotificationService::CancelAllNotifications() {
    std::lock_guard lock(mu_);
    // With nothing to cancel, the write is skipped unless the file is missing; then Save creates
    // it with an empty list.
    if (scheduled_.empty() && std::filesystem::exists(file_)) return;
    scheduled_.clear();
    Save();
}

// Returns a copy made under the lock, so the caller can walk it freely but does not see later
// changes.
std::vector<ScheduledNotification> DesktopNotificationService::List() {
    std::lock_guard lock(mu_);
    return scheduled_;
}

std::vector<NotificationChannel> DesktopNotificationService::Channels() {
    std::lock_guard lock(mu_);
    return channels_;
}

// ---- FakeNotificationService ----

void FakeNotificationService::SetClock(std::function<SystemTime()> clock) {
    std::lock_guard lock(mu_);
    clock_ = std::move(clock);
}

int FakeNotificationService::CancelCalls() const {
    std::lock_guard lock(mu_);
    return cancels_;
}

void FakeNotificationService::RegisterChannel(const NotificationChannel& channel) {
    std::lock_guard lock(mu_);
    for (auto& c : channels_)
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    channels_.push_back(channel);
}

int FakeNotificationService::SendNotification(const Notification& n, std::string_view channelId) {
    std::lock_guard lock(mu_);
    int id = IdForNew(channels_, nextId_, scheduled_, n, channelId);
    if (id < 0) return -1;
    // Stores the notification as given, without Sanitized, so fractions of a second and
    // out-of-range times show up in List unchanged.
    scheduled_.push_back({id, std::string(channelId), n});
    return id;
}

void FakeNotificationService::CancelAllNotifications() {
    std::lock_guard lock(mu_);
    // Counts calls, not cancelled notifications: a call with nothing scheduled counts too.
    ++cancels_;
    scheduled_.clear();
}

std::vector<ScheduledNotification> FakeNotificationService::List() {
    std::lock_guard lock(mu_);
    return scheduled_;
}

std::vector<NotificationChannel> FakeNotificationService::Channels() {
    std::lock_guard lock(mu_);
    return channels_;
}

SystemTime FakeNotificationService::Now() {
    std::lock_guard lock(mu_);
    // The clock function runs while mu_ is held. Without one, or after SetClock with an empty
    // function, the system clock is used.
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

}  // namespace wm
