// The analytics client interface the game logs its events through, and the scripted fake used
// by tests. The real client is DurableAnalytics (DurableAnalytics.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wm {

// Outcome of the dependency check. Stored nowhere: values may be added at the end only.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
// The status's name as written in logs ("Available", "UnavailableMissing", ...).
const char* DependencyStatusName(DependencyStatus s);

using AnalyticsValue = std::variant<std::int64_t, double, std::string>;

// One named value of an event.
struct AnalyticsParam {
    std::string name;
    AnalyticsValue value;
    bool operator==(const AnalyticsParam&) const = default;
};

// An event as logged by the game.
struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParam> params;
    bool operator==(const AnalyticsEvent&) const = default;
};

// The client's application object: what the game keeps once the dependencies are available.
// Owned by the client; lives as long as it does.
struct AnalyticsApp {
    std::string name;
};

// Counters of one run.
struct AnalyticsStats {
    std::int64_t logged = 0;     // events accepted by LogEvent in this run
    std::int64_t delivered = 0;  // events uploaded (2xx) or written to the local file in this run
    std::int64_t queued = 0;     // events waiting in the durable queue now (any run)
};

class IAnalytics {
  public:
    virtual ~IAnalytics() = default;
    // Checks (and where it can, repairs) what the client needs. `done` runs once, on a worker
    // thread of the client, never on the caller's thread; it must only touch thread-safe state.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    // The default application object; valid for the client's lifetime.
    virtual AnalyticsApp* DefaultApp() = 0;
    // Records an event. Returns quickly (never waits on the network); the event is kept until
    // the client has delivered it, across runs if need be.
    virtual void LogEvent(std::string_view name, std::vector<AnalyticsParam> params) = 0;
    // Events accepted by LogEvent in this run, oldest first.
    virtual std::vector<AnalyticsEvent> EventsLogged() = 0;
    virtual AnalyticsStats Stats() = 0;
};

// Test double: records events, completes dependency checks with a scripted status on a
// separate (joined) thread so callers see a real thread hop. Thread-safe.
class FakeAnalytics final : public IAnalytics {
  public:
    // The status the next checks complete with (default Available).
    void SetDependencyStatus(DependencyStatus s);
    // When false, checks wait for CompletePendingChecks() (default true: complete at once).
    void SetCompleteChecksAtOnce(bool atOnce);
    // Completes every waiting check on a new thread and joins it. Returns how many ran.
    int CompletePendingChecks();
    int ChecksRequested() const;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    AnalyticsApp* DefaultApp() override { return &app_; }
    void LogEvent(std::string_view name, std::vector<AnalyticsParam> params) override;
    std::vector<AnalyticsEvent> EventsLogged() override;
    AnalyticsStats Stats() override;
    void Clear();

  private:
    mutable std::mutex mu_;
    AnalyticsApp app_{"fake"};
    DependencyStatus status_ = DependencyStatus::Available;
    bool atOnce_ = true;
    int checks_ = 0;
    std::vector<std::function<void(DependencyStatus)>> pending_;
    std::vector<AnalyticsEvent> events_;
};

}  // namespace wm
