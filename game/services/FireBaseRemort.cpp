#include "game/services/FireBaseRemort.h"

#include <chrono>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/sdk/remote_config/RemoteConfig.h"
#include "game/core/Helper.h"

namespace wm {

namespace {

std::shared_ptr<IRemoteConfig> CurrentClient() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().services().remoteConfig;
}

// A completion belongs to the game that asked for it: the main-thread queue outlives a game,
// so an answer for a client that has since been replaced is dropped.
std::shared_ptr<IRemoteConfig> StillCurrent(const std::weak_ptr<IRemoteConfig>& asked) {
    std::shared_ptr<IRemoteConfig> client = asked.lock();
    return client && client == CurrentClient() ? client : nullptr;
}

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A remote text as it may appear in one log line: short, control characters replaced.
std::string ForLog(std::string_view text) {
    std::string out(text.substr(0, 64));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text.size() > 64 ? out + "..." : out;
}

}  // namespace

std::optional<std::int32_t> FireBaseRemort::ParseInt32(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a magnitude in 64 bits and checked per digit, so nothing overflows.
    constexpr std::int64_t kMaxMagnitude =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kMaxMagnitude) return std::nullopt;
    }
    if (!negative && magnitude == kMaxMagnitude) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void FireBaseRemort::Awake() {
    if (!I) {
        I = this;
        isFatchdependancy = true;
        FetchDataAsync();
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void FireBaseRemort::FatchData() {
    if (isFatchdependancy) FetchDataAsync();
}

void FireBaseRemort::FetchDataAsync() {
    std::shared_ptr<IRemoteConfig> client = CurrentClient();
    if (!client) {
        Debug::LogError("FireBaseRemort: no remote configuration client is installed");
        return;
    }
    // Not tied to this object: the answer is handled even when the scene has been reloaded
    // in the meantime (each load's fetch stores the value).
    std::weak_ptr<IRemoteConfig> asked = client;
    client->FetchAsync(std::chrono::seconds(0), [asked](TaskOutcome outcome) {
        if (auto c = StillCurrent(asked)) FetchComplete(outcome, c);
    });
}

void FireBaseRemort::FetchComplete(TaskOutcome fetchTask,
                                   const std::shared_ptr<IRemoteConfig>& client) {
    switch (fetchTask) {
        case TaskOutcome::Cancelled:
            Debug::Log("Fetch canceled.");
            break;
        case TaskOutcome::Faulted:
            Debug::Log("Fetch encountered an error.");
            break;
        case TaskOutcome::Completed:
            Debug::Log("Fetch completed successfully!");
            break;
    }

    const ConfigInfo info = client->Info();
    // A later fetch still queued makes the client report Pending, yet this one succeeded and
    // its values are there: each fetch that succeeds stores the value.
    const bool succeeded =
        info.status == LastFetchStatus::Success ||
        (info.status == LastFetchStatus::Pending && fetchTask == TaskOutcome::Completed);
    if (info.status == LastFetchStatus::Pending) Debug::Log("Latest Fetch call still pending.");
    if (succeeded) {
        std::weak_ptr<IRemoteConfig> asked = client;
        client->ActivateAsync([asked, fetchTime = info.fetchTime](bool) {
            if (!StillCurrent(asked)) return;
            Debug::Logf("Remote data loaded and ready (last fetch time {}).",
                        FormatLocalTime(fetchTime));
        });
        // The activation swaps the values in at once; its completion is only reported later.
        SetData();
    } else if (info.status == LastFetchStatus::Failure) {
        switch (info.failureReason) {
            case FetchFailureReason::Throttled:
                Debug::Log("Fetch throttled until " + FormatLocalTime(info.throttledEndTime));
                break;
            case FetchFailureReason::Error:
                Debug::Log("Fetch failed for unknown reason");
                break;
            case FetchFailureReason::Invalid:
                break;
        }
    }
}

void FireBaseRemort::SetData() {
    std::shared_ptr<IRemoteConfig> client = CurrentClient();
    if (!client) return;
    const std::string text = client->GetString(kAdsFrequencyKey);
    std::optional<std::int32_t> number = ParseInt32(text);
    if (!number) {
        // An undefined key reads as "": the stored frequency simply stays as it is.
        if (!text.empty())
            Debug::LogErrorf("Remote config: {} is '{}', not a whole number; keeping {}",
                             kAdsFrequencyKey, ForLog(text),
                             static_cast<int>(Helper::ShowIntertisilaAdsNumber));
        return;
    }
    Helper::ShowIntertisilaAdsNumber = *number;
}

}  // namespace wm
