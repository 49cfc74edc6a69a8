#include "engine/sdk/analytics/DurableAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/sdk/Http.h"

namespace wm {
namespace {
constexpr size_t kMaxNameBytes = 100;
// The in-memory list of this run's events (for the driver's state) keeps the latest ones only:
// a long session neither holds every event nor prints them all in each state.
constexpr size_t kMaxLoggedKept = 1000;

std::string UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts agree; 7 ms is written as
    // ".007Z".
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03}Z", buf, ms);
}

// 128 random bits as 32 hex digits: unique enough that a receiver may drop copies by it.
// Not the engine's Rng: that one is seeded for repeatable runs, so two players (or two runs)
// with one seed would send the same ids and the receiver would drop real events as copies;
// and it belongs to the main thread, while events are logged from any. So a generator of
// its own, seeded from the system's entropy, behind a lock.
std::string NewEventId() {
    // The generator is seeded once and shared by all callers; drawing from it changes its state,
    // hence the mutex.
    static std::mutex mu;
    static std::mt19937_64 rng = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    std::lock_guard lock(mu);
    return fmt::format("{:016x}{:016x}", rng(), rng());
}

// The "id" of a queued or written event line, "" when it has none.
std::string IdOf(std::string_view line) {
    // Parsing with exceptions off turns malformed text into a discarded value, which is not an
    // object and so gives "".
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return "";
    auto it = j.find("id");
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

nlohmann::json ToJson(std::string_view name, const std::vector<AnalyticsParam>& params) {
    // Starts as an object so that an event without parameters has {} and not null. When two
    // parameters share a name, the later one wins.
    nlohmann::json p = nlohmann::json::object();
    for (const AnalyticsParam& a : params) {
        if (auto* i = std::get_if<std::int64_t>(&a.value)) {
            p[EscapeNonUtf8(a.name)] = *i;
        } else if (auto* d = std::get_if<double>(&a.value)) {
            // JSON has no way to write NaN or infinity.
            if (std::isfinite(*d)) {
                p[EscapeNonUtf8(a.name)] = *d;
            } else {
                Debug::LogWarningf(
                    "Analytics: parameter '{}' of '{}' is not a finite number; "
                    "sent as null",
                    a.name, name);
                p[EscapeNonUtf8(a.name)] = nullptr;
            }
        } else {
            p[EscapeNonUtf8(a.name)] = EscapeNonUtf8(std::get<std::string>(a.value));
        }
    }
    return {{"id", NewEventId()},
            {"name", EscapeNonUtf8(name)},
            {"params", std::move(p)},
            {"time", UtcNow()}};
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
        if (ParseHttpUrl(config_.endpoint, &why)) {
            http_ = std::make_unique<HttpClient>();
        } else {
            endpointInvalid_ = true;
            Debug::LogErrorf("Analytics: endpoint '{}' is not usable ({}); events go to {} instead",
                             Excerpt(config_.endpoint, 200), why,
                             (config_.dataDir / "analytics.jsonl").string());
        }
    }
    worker_ = std::thread([this] {
        // The file is read on the worker: a long one never holds up the game's start.
        if (!http_) PrepareLocalFile();
        Run();
    });
}

DurableAnalytics::~DurableAnalytics() { Shutdown(); }

// Waits at most shutdownGrace, and only for the batch in flight, not for the whole queue; stored
// events remain for the next run. Run does its part by leaving on stop_, setting exited_ and
// notifying drained_.
void DurableAnalytics::Shutdown() {
    {
        // An upload in flight may finish first: its answer spares the next run a resend.
        std::unique_lock lock(mu_);
        drained_.wait_for(lock, config_.shutdownGrace, [&] { return !uploading_; });
    }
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
    nlohmann::json event = ToJson(name, params);
    std::string id = event["id"];
    std::string body = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Held in memory when the disk refuses it, and stored by the worker once it can be.
    queue_.Push(body);
    {
        std::lock_guard lock(mu_);
        ++stats_.logged;
        if (logged_.size() >= kMaxLoggedKept) {
            logged_.pop_front();
            loggedIds_.pop_front();
        }
        logged_.push_back({std::string(name), std::move(params)});
        loggedIds_.push_back(std::move(id));
        ++pushes_;
        work_ = true;
    }
    cv_.notify_all();
}

std::vector<AnalyticsEvent> DurableAnalytics::EventsLogged() {
    std::lock_guard lock(mu_);
    return {logged_.begin(), logged_.end()};
}

std::vector<std::string> DurableAnalytics::EventIdsLogged() {
    std::lock_guard lock(mu_);
    return {loggedIds_.begin(), loggedIds_.end()};
}

AnalyticsStats DurableAnalytics::Stats() {
    AnalyticsStats s;
    {
        std::lock_guard lock(mu_);
        s = stats_;
    }
    // Counted after mu_ is released, so it can be slightly out of step with the other two numbers
    // while events are moving.
    s.queued = queue_.Count();
    return s;
}

// Waits for the worker to find the queue empty with no push since. Returns false on timeout, for
// instance while deliveries keep failing.
bool DurableAnalytics::WaitUntilDelivered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    return drained_.wait_for(lock, timeout, [&] { return !work_; });
}

void DurableAnalytics::Run() {
    std::unique_lock lock(mu_);
    for (;;) {
        // Checks come before the stop test, so those already waiting are still answered at
        // shutdown. The lock is dropped for the callbacks, which may therefore call LogEvent.
        if (!checks_.empty()) {
            std::vector<std::function<void(DependencyStatus)>> run;
            run.swap(checks_);
            lock.unlock();
            // A queue that cannot persist outranks a bad endpoint: with both, the status is
            // UnavailableOther.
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
        // A new event during a backoff wakes the worker but does not bring the attempt forward;
        // the loop goes back to waiting for nextAttempt_.
        if (work_ && now >= nextAttempt_) {
            std::uint64_t seen = pushes_;
            uploading_ = true;
            lock.unlock();
            queue_.Retry();
            Delivery d = DeliverBatch();
            lock.lock();
            uploading_ = false;
            // Wakes Shutdown, which may be waiting for the upload to end.
            drained_.notify_all();
            if (d == Delivery::Empty) {
                // Detects events logged while the lock was free. If seen is 4 and LogEvent has
                // made pushes_ 5, work_ stays set and the queue is read again, so the new event is
                // not left waiting.
                if (seen == pushes_) {
                    work_ = false;
                    drained_.notify_all();
                }
            } else if (d == Delivery::Sent) {
                backoff_ = config_.initialBackoff;
            } else {
                // The wait doubles up to the limit: starting at 1 s with a limit of 5 s, it is 1,
                // 2, 4, 5, 5 s. A batch that gets through resets it.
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
    // A batch delivered but not yet removed is removed before anything else is sent: it is
    // never sent again, and nothing new goes out while the queue cannot be written.
    std::int64_t removedNow = 0;
    if (!queue_.RemovePending(&removedNow)) {
        std::lock_guard lock(mu_);
        failing_ = true;  // logged when the removal was first refused
        return Delivery::Failed;
    }
    if (removedNow > 0) {
        std::lock_guard lock(mu_);
        stats_.delivered += removedNow;
        for (const std::string& id : unremoved_) inFile_.erase(id);  // out of the queue now
        unremoved_.clear();
        if (failing_) Debug::Log("Analytics: delivery works again");
        failing_ = false;
    }
    std::vector<SqliteQueue::Item> batch = queue_.Peek(config_.batchSize);
    if (batch.empty()) return queue_.Count() > 0 ? Delivery::Failed : Delivery::Empty;
    std::string why;
    bool ok;
    std::vector<std::string> written;
    if (http_) {
        std::string body = "{\"events\":[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i) body += ',';
            body += batch[i].body;
        }
        body += "]}";
        ok = Upload(body, &why);
    } else {
        // A kill between writing the file and emptying the queue leaves the batch in both:
        // the ids already in the file are skipped, so the file never holds a copy.
        std::string lines;
        for (auto& item : batch) {
            std::string id = IdOf(item.body);
            if (!id.empty() && inFile_.count(id)) continue;
            lines += item.body + '\n';
            if (!id.empty()) written.push_back(std::move(id));
        }
        ok = lines.empty() || AppendToFile(lines, &why);
    }
    if (!ok) {
        std::lock_guard lock(mu_);
        if (!failing_ && !stop_)
            Debug::LogErrorf("Analytics: delivery failed ({}); {} event(s) kept, retrying", why,
                             batch.size());
        failing_ = true;
        return Delivery::Failed;
    }
    for (const std::string& id : written) inFile_.insert(id);
    // The removal's disk work is done without mu_, so LogEvent never waits for it.
    bool removed = queue_.Remove(batch.front().id, batch.back().id);
    std::lock_guard lock(mu_);
    if (!removed) {
        // Delivered all the same: the queue keeps them as removed and retries, with back-off.
        for (auto& item : batch) unremoved_.push_back(IdOf(item.body));
        if (!failing_ && !stop_)
            Debug::LogErrorf(
                "Analytics: {} event(s) delivered but the queue cannot remove them; they are not "
                "sent again, the removal is retried",
                batch.size());
        failing_ = true;
        return Delivery::Failed;
    }
    for (auto& item : batch) inFile_.erase(IdOf(item.body));
    if (failing_) Debug::Log("Analytics: delivery works again");
    failing_ = false;
    stats_.delivered += static_cast<std::int64_t>(batch.size());
    return Delivery::Sent;
}

bool DurableAnalytics::Upload(const std::string& body, std::string* why) {
    HttpRequest req;
    req.url = config_.endpoint;
    req.post = true;
    req.postBody = body;
    req.contentType = "application/json";
    req.maxBodyBytes = 64 << 10;  // an answer says yes or no; more than this is not ours
    req.connectTimeout = config_.timeout;
    req.idleTimeout = config_.timeout;
    req.deadline = config_.deadline;
    HttpResponse res = http_->Send(req);
    if (!res.ok()) {
        *why = res.error;
        return false;
    }
    // Only a 2xx status confirms delivery; with any other the batch stays queued and is retried.
    if (res.status < 200 || res.status > 299) {
        *why = fmt::format("HTTP {}", res.status);
        return false;
    }
    return true;
}

void DurableAnalytics::PrepareLocalFile() {
    // A line cut short by a kill is dropped so the next one starts on its own line.
    const std::filesystem::path file = config_.dataDir / "analytics.jsonl";
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
        const off_t kTail = 1 << 16;
        off_t from = size > kTail ? size - kTail : 0;
        std::string tail(static_cast<size_t>(size - from), '\0');
        if (::pread(fd, tail.data(), tail.size(), from) == static_cast<ssize_t>(tail.size())) {
            size_t lastNewline = tail.rfind('\n');
            off_t keep = lastNewline == std::string::npos ? from : from + off_t(lastNewline) + 1;
            if (keep < size && (lastNewline != std::string::npos || from == 0) &&
                ::ftruncate(fd, keep) == 0)
                Debug::LogWarningf("Analytics: dropped an unfinished last line of {}",
                                   file.string());
        }
    }
    // Only the oldest records can be in the file already (a batch written, then a kill or a
    // refused removal before the queue let go of it): their ids are looked for in the whole
    // file, however long ago it was written.
    std::unordered_set<std::string> queued;
    for (const SqliteQueue::Item& item : queue_.Peek(std::max(config_.batchSize, 1000))) {
        std::string id = IdOf(item.body);
        if (!id.empty()) queued.insert(std::move(id));
    }
    std::unordered_set<std::string> found;
    if (!queued.empty() && ::lseek(fd, 0, SEEK_SET) == 0) {
        std::string line;
        char buf[1 << 16];
        ssize_t n;
        auto take = [&] {
            std::string id = IdOf(line);
            if (!id.empty() && queued.count(id)) found.insert(std::move(id));
            line.clear();
        };
        while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\n')
                    take();
                else if (line.size() < (1 << 20))  // no line of ours is this long
                    line += buf[i];
            }
        }
        if (!line.empty()) take();
    }
    ::close(fd);
    std::lock_guard lock(mu_);
    inFile_ = std::move(found);
}

// Returns true only when all the lines are written and synced, since DeliverBatch then deletes the
// events from the queue.
bool DurableAnalytics::AppendToFile(const std::string& lines, std::string* why) {
    const std::filesystem::path file = config_.dataDir / "analytics.jsonl";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = fmt::format("cannot open {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < lines.size()) {
        // write may take only part of the data, so the loop goes on from done; an interrupted call
        // is simply repeated.
        ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = fmt::format("cannot write {}: {}", file.string(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Without the sync, a power cut could lose lines whose events have already left the queue.
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) *why = fmt::format("cannot sync {}", file.string());
    return synced;
}

}  // namespace wm
