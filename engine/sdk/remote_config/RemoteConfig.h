// The remote configuration client interface (values fetched from a source, kept apart until
// activated) and the scripted fake used by tests. The real client is HttpRemoteConfig.
//
// Values: a fetch stores what the source holds as the "fetched" set; ActivateAsync makes the
// fetched set the "active" one at once (before it returns) and reports its completion later on
// the main thread. GetString reads the active set only, so before the first activation every
// key reads "" and a fetch alone never changes what GetString returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wm {

// How an asynchronous operation of the client ended.
enum class TaskOutcome { Completed, Faulted, Cancelled };
// State of the latest fetch: Pending while any fetch is in flight.
enum class LastFetchStatus { Success, Failure, Pending };
// Why the latest fetch failed (meaningful when the status is Failure).
enum class FetchFailureReason { Invalid, Throttled, Error };
const char* TaskOutcomeName(TaskOutcome o);
const char* LastFetchStatusName(LastFetchStatus s);
const char* FetchFailureReasonName(FetchFailureReason r);

using SystemTime = std::chrono::system_clock::time_point;

// What the client knows about its latest fetch. Times are wall-clock; a default-constructed
// time (the epoch) means "never".
struct ConfigInfo {
    LastFetchStatus status = LastFetchStatus::Failure;
    FetchFailureReason failureReason = FetchFailureReason::Error;
    SystemTime throttledEndTime{};  // fetches fail as throttled until then
    SystemTime fetchTime{};         // time of the latest successful fetch
};

using ConfigValues = std::map<std::string, std::string>;

class IRemoteConfig {
  public:
    virtual ~IRemoteConfig() = default;
    // Starts a fetch and returns at once. A successful fetch younger than `cacheExpiration`
    // is reused without asking the source (0: always ask). `onComplete` runs once on the main
    // thread (through MainThread::Post): Completed on success, Faulted on any failure,
    // Cancelled when the client shuts down first. Fetches may overlap; each completes, in the
    // order started, and the later one's values win.
    virtual void FetchAsync(std::chrono::seconds cacheExpiration,
                            std::function<void(TaskOutcome)> onComplete) = 0;
    virtual ConfigInfo Info() = 0;
    // Activates the fetched values now; `onDone(activated)` runs later on the main thread,
    // with true when a newer fetched set became active.
    virtual void ActivateAsync(std::function<void(bool activated)> onDone) = 0;
    // The active value of `key` as text, "" when the key is not defined.
    virtual std::string GetString(std::string_view key) = 0;
};

// One scripted fetch of FakeRemoteConfig.
struct FakeFetch {
    TaskOutcome outcome = TaskOutcome::Completed;
    LastFetchStatus status = LastFetchStatus::Success;
    FetchFailureReason reason = FetchFailureReason::Error;
    SystemTime throttledEndTime{};
    // Values a successful fetch brings; unset: the fake's server values.
    std::optional<ConfigValues> values = std::nullopt;
};

// Test double. Fetches take the next scripted FakeFetch (default: success with the server
// values); completions are posted to the main thread at once, or held until
// CompleteFetches() when SetHoldCompletions(true). Thread-safe.
class FakeRemoteConfig final : public IRemoteConfig {
  public:
    void SetServerValues(ConfigValues values);
    void ScriptNextFetch(FakeFetch fetch);  // queued; used by fetches in the order started
    void SetHoldCompletions(bool hold);
    // Completes up to `n` held fetches, oldest first (posting their completions). Returns how
    // many completed.
    int CompleteFetches(int n = 1 << 30);
    // Wall clock used for fetch times (default: the system clock).
    void SetClock(std::function<SystemTime()> clock);
    int FetchesStarted() const;
    int ActivationsRequested() const;

    void FetchAsync(std::chrono::seconds cacheExpiration,
                    std::function<void(TaskOutcome)> onComplete) override;
    ConfigInfo Info() override;
    void ActivateAsync(std::function<void(bool activated)> onDone) override;
    std::string GetString(std::string_view key) override;

  private:
    struct Held {
        FakeFetch fetch;
        std::function<void(TaskOutcome)> onComplete;
    };
    void Complete(Held h);  // call with mu_ held

    mutable std::mutex mu_;
    ConfigValues server_, fetched_, active_;
    std::uint64_t fetchedGen_ = 0, activeGen_ = 0;
    std::deque<FakeFetch> script_;
    std::deque<Held> held_;
    bool hold_ = false;
    ConfigInfo info_;
    int fetches_ = 0, activations_ = 0;
    std::function<SystemTime()> clock_ = [] { return std::chrono::system_clock::now(); };
};

}  // namespace wm
