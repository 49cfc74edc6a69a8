/*
 * Keeps events and dependency checks in memory so that tests can decide when a check completes and
 * with what status. Requested checks wait in a list that CompletePendingChecks empties, either at
 * once or when the test calls it. One mutex guards all the changing state and is released before
 * callbacks run.
 */
#include "engine/sdk/analytics/Analytics.h"

#include <thread>

namespace wm {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enum.
    return "UnavailableOther";
}

void FakeAnalytics::SetDependencyStatus(DependencyStatus s) {
    std::lock_guard lock(mu_);
    status_ = s;
}

void FakeAnalytics::SetCompleteChecksAtOnce(bool atOnce) {
    std::lock_guard lock(mu_);
    atOnce_ = atOnce;
}

int FakeAnalytics::ChecksRequested() const {
    std::lock_guard lock(mu_);
    return checks_;
}

void FakeAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    bool atOnce;
    {
        std::lock_guard lock(mu_);
        ++checks_;
        pending_.push_back(std::move(done));
        atOnce = atOnce_;
    }
    // Called after the lock is released, because CompletePendingChecks takes the same mutex.
    if (atOnce) CompletePendingChecks();
}

// Uses the status set at this moment, not the one at request time. Empty callbacks are skipped but
// counted in the result.
int FakeAnalytics::CompletePendingChecks() {
    std::vector<std::function<void(DependencyStatus)>> run;
    DependencyStatus status;
    {
        std::lock_guard lock(mu_);
        run.swap(pending_);
        status = status_;
    }
    std::thread worker([&] {
        for (auto& fn : run)
            if (fn) fn(status);
    });
    // mu_ is free during the join, so a callback may log events or request another check; a check
    // left waiting by it runs in a later call.
    worker.join();
    return static_cast<int>(run.size());
}

void FakeAnalytics::LogEvent(std::string_view name, std::vector<AnalyticsParam> params) {
    std::lock_guard lock(mu_);
    events_.push_back({std::string(name), std::move(params)});
}

std::vector<AnalyticsEvent> FakeAnalytics::EventsLogged() {
    std::lock_guard lock(mu_);
    return events_;
}

// An event counts as delivered once logged: three events give 3, 3 and 0. Clear takes the counts
// back to zero.
AnalyticsStats FakeAnalytics::Stats() {
    std::lock_guard lock(mu_);
    auto n = static_cast<std::int64_t>(events_.size());
    return {n, n, 0};
}

void FakeAnalytics::Clear() {
    std::lock_guard lock(mu_);
    events_.clear();
}

}  // namespace wm
