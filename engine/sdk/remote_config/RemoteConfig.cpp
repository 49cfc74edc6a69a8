/*
 * Gives the status enums printable names and implements the scripted fake client, which has no
 * thread of its own. FetchAsync pairs the next scripted result with its callback and either
 * completes it at once or leaves it in held_ for CompleteFetches. Complete applies the result to
 * info_ and fetched_, and ActivateAsync copies that set to active_ for GetString. All of the
 * fake's state is guarded by mu_.
 */
#include "engine/sdk/remote_config/RemoteConfig.h"

#include "engine/core/MainThread.h"

namespace wm {

const char* TaskOutcomeName(TaskOutcome o) {
    switch (o) {
        case TaskOutcome::Completed:
            return "Completed";
        case TaskOutcome::Faulted:
            return "Faulted";
        case TaskOutcome::Cancelled:
            return "Cancelled";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "Faulted";
}

const char* LastFetchStatusName(LastFetchStatus s) {
    switch (s) {
        case LastFetchStatus::Success:
            return "Success";
        case LastFetchStatus::Failure:
            return "Failure";
        case LastFetchStatus::Pending:
            return "Pending";
    }
    return "Failure";
}

const char* FetchFailureReasonName(FetchFailureReason r) {
    switch (r) {
        case FetchFailureReason::Invalid:
            return "Invalid";
        case FetchFailureReason::Throttled:
            return "Throttled";
        case FetchFailureReason::Error:
            return "Error";
    }
    return "Error";
}

void FakeRemoteConfig::SetServerValues(ConfigValues values) {
    std::lock_guard lock(mu_);
    // Read when a fetch completes, not when it starts, so a held fetch brings the values set last.
    server_ = std::move(values);
}

void FakeRemoteConfig::ScriptNextFetch(FakeFetch fetch) {
    std::lock_guard lock(mu_);
    script_.push_back(std::move(fetch));
}

void FakeRemoteConfig::SetHoldCompletions(bool hold) {
    std::lock_guard lock(mu_);
    // Turning holding off does not release fetches already held; they still wait for
    // CompleteFetches.
    hold_ = hold;
}

void FakeRemoteConfig::SetClock(std::function<SystemTime()> clock) {
    std::lock_guard lock(mu_);
    // Complete calls the clock with mu_ held, so it must not be empty or call back into this
    // object.
    clock_ = std::move(clock);
}

int FakeRemoteConfig::FetchesStarted() const {
    std::lock_guard lock(mu_);
    return fetches_;
}

int FakeRemoteConfig::ActivationsRequested() const {
    std::lock_guard lock(mu_);
    return activations_;
}

void FakeRemoteConfig::FetchAsync(std::chrono::seconds, std::function<void(TaskOutcome)> done) {
    std::lock_guard lock(mu_);
    ++fetches_;
    FakeFetch f;
    if (!script_.empty()) {
        // Taken at the start of the fetch, so results follow the order of the calls even if
        // completion is held back.
        f = std::move(script_.front());
        script_.pop_front();
    }
    held_.push_back({std::move(f), std::move(done)});
    if (!hold_) {
        // Takes back the entry just pushed. Older held fetches stay in the queue, and this one
        // completes ahead of them.
        Held h = std::move(held_.back());
        held_.pop_back();
        Complete(std::move(h));
    }
}

int FakeRemoteConfig::CompleteFetches(int n) {
    std::lock_guard lock(mu_);
    int done = 0;
    // With three held and n = 2, the two oldest complete and 2 is returned; zero or a negative n
    // completes none.
    while (done < n && !held_.empty()) {
        Held h = std::move(held_.front());
        held_.pop_front();
        Complete(std::move(h));
        ++done;
    }
    return done;
}

void FakeRemoteConfig::Complete(Held h) {
    const FakeFetch& f = h.fetch;
    // Status and outcome are copied separately from the script, so a test can combine them freely,
    // such as Completed with Failure.
    info_.status = f.status;
    info_.failureReason = f.reason;
    info_.throttledEndTime = f.throttledEndTime;
    if (f.status == LastFetchStatus::Success) {
        // A set but empty map counts as values and empties fetched_; only an unset one falls back
        // to server_.
        fetched_ = f.values ? *f.values : server_;
        ++fetchedGen_;
        info_.fetchTime = clock_();
    }
    TaskOutcome outcome = f.outcome;
    MainThread::Post([cb = std::move(h.onComplete), outcome] {
        if (cb) cb(outcome);
    });
}

ConfigInfo FakeRemoteConfig::Info() {
    std::lock_guard lock(mu_);
    ConfigInfo i = info_;
    // One held fetch is enough for Pending, whatever the last completed one left in info_.
    if (!held_.empty()) i.status = LastFetchStatus::Pending;
    return i;
}

void FakeRemoteConfig::ActivateAsync(std::function<void(bool)> onDone) {
    std::lock_guard lock(mu_);
    ++activations_;
    // True only if a fetch has succeeded since the last activation, even when its values are the
    // same.
    bool activated = fetchedGen_ > activeGen_;
    if (activated) {
        active_ = fetched_;
        activeGen_ = fetchedGen_;
    }
    MainThread::Post([cb = std::move(onDone), activated] {
        if (cb) cb(activated);
    });
}

std::string FakeRemoteConfig::GetString(std::string_view key) {
    std::lock_guard lock(mu_);
    auto it = active_.find(std::string(key));
    return it == active_.end() ? std::string() : it->second;
}

}  // namespace wm
