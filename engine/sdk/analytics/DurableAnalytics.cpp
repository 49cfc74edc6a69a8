#include "engine/sdk/analytics/DurableAnalytics.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/sdk/Http.h"

namespace wm {
namespace {
constexpr size_t kMaxNameBytes = 100;
constexpr size_t kMaxLoggedKept = 10000;  // the in-memory list of this run's events is bounded

std::string UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03}Z", buf, ms);
}

nlohmann::json ToJson(std::string_view name, const std::vector<AnalyticsParam>& params) {
    nlohmann::json p = nlohmann::json::object();
    for (const AnalyticsParam& a : params) {
        if (auto* i = std::get_if<std::int64_t>(&a.value)) {
            p[a.name] = *i;
        } else if (auto* d = std::get_if<double>(&a.value)) {
            if (std::isfinite(*d)) {
                p[a.name] = *d;
            } else {
                Debug::LogWarningf(
                    "Analytics: parameter '{}' of '{}' is not a finite number; "
                    "sent as null",
                    a.name, name);
                p[a.name] = nullptr;
            }
        } else {
            p[a.name] = std::get<std::string>(a.value);
        }
    }
    return {{"name", name}, {"params", std::move(p)}, {"time", UtcNow()}};
}
}  // namespace

DurableAnalytics::DurableAnalytics(DurableAnalyticsConfig config)
    : config_(std::move(config)),
      queue_(config_.dataDir / "analytics.sqlite3"),
      backoff_(config_.initialBackoff) {
    if (config_.batchSize < 1) config_.batchSize = 1;
    if (config_.initialBackoff.count() < 1) config_.initialBackoff = std::chrono::milliseconds(1);
    if (config_.maxBackoff < config_.initialBackoff) config_.maxBackoff = config_.initialBackoff;
    backoff_ = config_.initialBackoff;
    if (!config_.endpoint.empty()) {
        std::string why;
        if (auto url = ParseHttpUrl(config_.endpoint, &why)) {
            http_ = std::make_unique<httplib::Client>(url->schemeHostPort);
            path_ = url->path;
            auto t = config_.timeout;
            http_->set_connection_timeout(t);
            http_->set_read_timeout(t);
            http_->set_write_timeout(t);
            http_->set_keep_alive(true);
        } else {
            endpointInvalid_ = true;
            Debug::LogErrorf("Analytics: endpoint '{}' is not usable ({}); events go to {} instead",
                             config_.endpoint, why, (config_.dataDir / "analytics.jsonl").string());
        }
    }
    worker_ = std::thread([this] { Run(); });
}

DurableAnalytics::~DurableAnalytics() { Shutdown(); }

void DurableAnalytics::Shutdown() {
    StopHttpWorker({mu_, cv_, drained_, stop_, exited_}, worker_, http_.get());
}

void DurableAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    {
        std::lock_guard lock(mu_);
        checks_.push_back(std::move(done));
    }
    cv_.notify_all();
}

void DurableAnalytics::LogEvent(std::string_view name, std::vector<AnalyticsParam> params) {
    if (name.empty() || name.size() > kMaxNameBytes) {
        Debug::LogErrorf("Analytics: event name '{}' is empty or too long; event dropped", name);
        return;
    }
    std::string body =
        ToJson(name, params).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    bool queued = queue_.Push(body);
    {
        std::lock_guard lock(mu_);
        ++stats_.logged;
        if (logged_.size() >= kMaxLoggedKept) logged_.erase(logged_.begin());
        logged_.push_back({std::string(name), std::move(params)});
        if (queued) {
            ++pushes_;
            work_ = true;
        }
    }
    cv_.notify_all();
}

std::vector<AnalyticsEvent> DurableAnalytics::EventsLogged() {
    std::lock_guard lock(mu_);
    return logged_;
}

AnalyticsStats DurableAnalytics::Stats() {
    AnalyticsStats s;
    {
        std::lock_guard lock(mu_);
        s = stats_;
    }
    s.queued = queue_.Count();
    return s;
}

bool DurableAnalytics::WaitUntilDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    return drained_.wait_for(lock, timeout, [&] { return !work_; });
}

void DurableAnalytics::Run() {
    std::unique_lock lock(mu_);
    for (;;) {
        if (!checks_.empty()) {
            std::vector<std::function<void(DependencyStatus)>> run;
            run.swap(checks_);
            lock.unlock();
            DependencyStatus status = !queue_.IsPersistent() ? DependencyStatus::UnavailableOther
                                      : endpointInvalid_     ? DependencyStatus::UnavailableInvalid
                                                             : DependencyStatus::Available;
            for (auto& fn : run)
                if (fn) fn(status);
            lock.lock();
            continue;
        }
        if (stop_) break;
        auto now = std::chrono::steady_clock::now();
        if (work_ && now >= nextAttempt_) {
            std::uint64_t seen = pushes_;
            lock.unlock();
            Delivery d = DeliverBatch();
            lock.lock();
            if (d == Delivery::Empty) {
                if (seen == pushes_) {
                    work_ = false;
                    drained_.notify_all();
                }
            } else if (d == Delivery::Sent) {
                backoff_ = config_.initialBackoff;
            } else {
                nextAttempt_ = std::chrono::steady_clock::now() + backoff_;
                backoff_ = std::min(backoff_ * 2, config_.maxBackoff);
            }
            continue;
        }
        if (work_)
            cv_.wait_until(lock, nextAttempt_);
        else
            cv_.wait(lock);
    }
    exited_ = true;
    drained_.notify_all();
}

DurableAnalytics::Delivery DurableAnalytics::DeliverBatch() {
    std::vector<SqliteQueue::Item> batch = queue_.Peek(config_.batchSize);
    if (batch.empty()) return Delivery::Empty;
    std::string why;
    bool ok;
    if (http_) {
        std::string body = "{\"events\":[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i) body += ',';
            body += batch[i].body;
        }
        body += "]}";
        ok = Upload(body, &why);
    } else {
        std::string lines;
        for (auto& item : batch) lines += item.body + '\n';
        ok = AppendToFile(lines, &why);
    }
    std::lock_guard lock(mu_);
    if (!ok) {
        if (!failing_ && !stop_)
            Debug::LogErrorf("Analytics: delivery failed ({}); {} event(s) kept, retrying", why,
                             batch.size());
        failing_ = true;
        return Delivery::Failed;
    }
    queue_.Remove(batch.front().id, batch.back().id);
    if (failing_) Debug::Log("Analytics: delivery works again");
    failing_ = false;
    stats_.delivered += static_cast<std::int64_t>(batch.size());
    return Delivery::Sent;
}

bool DurableAnalytics::Upload(const std::string& body, std::string* why) {
    httplib::Result res = http_->Post(path_.c_str(), body, "application/json");
    if (!res) {
        *why = httplib::to_string(res.error());
        return false;
    }
    if (res->status < 200 || res->status > 299) {
        *why = fmt::format("HTTP {}", res->status);
        return false;
    }
    return true;
}

bool DurableAnalytics::AppendToFile(const std::string& lines, std::string* why) {
    const std::filesystem::path file = config_.dataDir / "analytics.jsonl";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = fmt::format("cannot open {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < lines.size()) {
        ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = fmt::format("cannot write {}: {}", file.string(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) *why = fmt::format("cannot sync {}", file.string());
    return synced;
}

}  // namespace wm
