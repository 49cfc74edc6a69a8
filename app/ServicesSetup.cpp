// The outside services the game runs with (analytics, remote configuration, notifications,
// review), their --set keys, and what the driver's state shows of them.
#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/GameApp.h"
#include "app/Setup.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/Review.h"
#include "engine/sdk/analytics/DurableAnalytics.h"
#include "engine/sdk/remote_config/HttpRemoteConfig.h"
#include "game/services/FireBaseAnalytics.h"
#include "game/services/FireBaseRemort.h"
#include "game/services/ReviewCard.h"

namespace wm {

namespace {

// The prefix is passed with its dot, so the message shows the key as it was typed. An unknown key
// is only logged and the boot goes on.
void ReportUnknown(const std::string& prefix, const std::string& key) {
    Debug::LogErrorf("--set {}{}: unknown setting; ignored", prefix, key);
}

// visit hands over each value in its own type, so a number stays a number in the JSON and is not
// turned into text. If two parameters share a name, the later one is kept.
nlohmann::json ParamsToJson(const std::vector<AnalyticsParam>& params) {
    nlohmann::json out = nlohmann::json::object();
    for (const AnalyticsParam& p : params)
        std::visit([&](const auto& v) { out[p.name] = v; }, p.value);
    return out;
}

nlohmann::json AnalyticsSection(IAnalytics* client) {
    if (!client) return nullptr;
    nlohmann::json events = nlohmann::json::array();
    // Event ids exist only on the durable client. With another client, such as a test's fake, the
    // cast gives null and "eventIds" is an empty list while the events are still listed.
    auto* durable = dynamic_cast<DurableAnalytics*>(client);
    std::vector<std::string> ids = durable ? durable->EventIdsLogged() : std::vector<std::string>{};
    for (const AnalyticsEvent& e : client->EventsLogged())
        events.push_back({{"name", e.name}, {"params", ParamsToJson(e.params)}});
    AnalyticsStats stats = client->Stats();
    // "available" comes from the game's side and not from the client: it needs both a
    // FireBaseAnalytics object and its app to be set.
    return {{"events", std::move(events)},
            {"eventIds", ids},  // the id of each event, in the same order
            {"logged", stats.logged},
            {"delivered", stats.delivered},
            {"queued", stats.queued},
            {"available", FireBaseAnalytics::I && static_cast<bool>(FireBaseAnalytics::I->app)}};
}

nlohmann::json RemoteConfigSection(IRemoteConfig* client) {
    if (!client) return nullptr;
    ConfigInfo info = client->Info();
    // The frequency is stored under the configuration key itself, so changing that constant also
    // renames the entry in the state.
    nlohmann::json j{
        {"status", LastFetchStatusName(info.status)},
        {FireBaseRemort::kAdsFrequencyKey, client->GetString(FireBaseRemort::kAdsFrequencyKey)}};
    // The reason is added only after a failed fetch; in other states the key is missing.
    if (info.status == LastFetchStatus::Failure)
        j["failureReason"] = FetchFailureReasonName(info.failureReason);
    return j;
}

nlohmann::json NotificationsSection(INotificationService* service) {
    if (!service) return nullptr;
    nlohmann::json channels = nlohmann::json::array();
    for (const NotificationChannel& c : service->Channels()) channels.push_back(c.id);
    nlohmann::json scheduled = nlohmann::json::array();
    // Read once, so that all the notifications are described against the same moment.
    SystemTime now = service->Now();
    for (const ScheduledNotification& n : service->List())
        scheduled.push_back(NotificationToJson(n, now));
    return {{"channels", std::move(channels)}, {"scheduled", std::move(scheduled)}};
}

nlohmann::json ReviewSection(IReviewService* service) {
    if (!service) return nullptr;
    ReviewCounts counts;
    // The counts are read from the two concrete classes, not through the interface, so the type
    // has to be found out here. Any other service leaves the counts as default-constructed; a new
    // kind needs its own branch to show its numbers.
    if (auto* d = dynamic_cast<DesktopReviewService*>(service))
        counts = d->Counts();
    else if (auto* f = dynamic_cast<FakeReviewService*>(service))
        counts = f->Counts();
    return {{"requests", counts.requests},
            {"launches", counts.launches},
            {"cardsShown", counts.cardsShown},
            {"cardUp", static_cast<bool>(ReviewCard::Shown)}};
}

}  // namespace

// Settings are gathered before each service is made, because the services take them in their
// constructors. Options are applied in the order given, so when a key is repeated the last one
// counts. GameApp calls configureServices after this, which lets a test replace what is put in
// here.
void InstallOutsideServices(Services& s, const GameOptions& o) {
    DurableAnalyticsConfig analytics;
    analytics.dataDir = o.dataDir;
    for (auto& [key, value] : SettingsWithPrefix(o, "analytics.")) {
        if (key == "endpoint")
            analytics.endpoint = value;
        else
            ReportUnknown("analytics.", key);
    }

    HttpRemoteConfigSettings remote;
    remote.dataDir = o.dataDir;
    for (auto& [key, value] : SettingsWithPrefix(o, "remote_config.")) {
        if (key == "address")
            remote.address = value;
        else
            ReportUnknown("remote_config.", key);
    }

    DesktopReviewSettings review;
    for (auto& [key, value] : SettingsWithPrefix(o, "review.")) {
        // The key is checked before the value, so a wrong key and a wrong value get different
        // messages. A value other than the two words is logged and changes nothing.
        if (key != "store") {
            ReportUnknown("review.", key);
        } else if (value == "simulated" || value == "none") {
            review.simulatedStore = value == "simulated";
        } else {
            Debug::LogErrorf("--set review.store={}: expected simulated or none; no store", value);
        }
    }

    s.analytics = std::make_shared<DurableAnalytics>(analytics);
    s.remoteConfig = std::make_shared<HttpRemoteConfig>(remote);
    s.notifications = std::make_shared<DesktopNotificationService>(o.dataDir);
    auto reviewService = std::make_shared<DesktopReviewService>(review);
    // A function of the game that finds the active scene when called, so it never outlives
    // what it uses.
    if (review.simulatedStore) reviewService->SetPresenter(PresentReviewCard);
    s.review = std::move(reviewService);
}

void AddServicesToDriver(Driver& d, GameApp& app) {
    // The lambdas keep a reference to the engine's services object, so the app must outlive the
    // driver. Each section function copes with an empty slot by returning null.
    Services& s = app.engine().services();
    // Read through the services object each time: tests swap in fakes after boot.
    d.AddStateSection("analytics", [&s] { return AnalyticsSection(s.analytics.get()); });
    d.AddStateSection("remoteConfig", [&s] { return RemoteConfigSection(s.remoteConfig.get()); });
    d.AddStateSection("notifications",
                      [&s] { return NotificationsSection(s.notifications.get()); });
    d.AddStateSection("review", [&s] { return ReviewSection(s.review.get()); });
}

}  // namespace wm
