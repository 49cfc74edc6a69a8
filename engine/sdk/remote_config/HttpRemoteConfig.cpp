/*
 * Queues fetches from callers and serves them one at a time on a worker thread. For each job, Run
 * reuses the last success, refuses while a throttle lasts, or reads the source with the lock
 * released; Finish then records the result under mu_. New values wait in fetched_ until
 * ActivateAsync copies them to active_, which is what GetString reads. Callbacks go through
 * MainThread::Post, and a fetch cut short by shutdown gets Cancelled.
 */
#include "engine/sdk/remote_config/HttpRemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/Http.h"

namespace wm {
namespace {
constexpr size_t kMaxBodyBytes = 1 << 20;  // a configuration larger than this is not ours
constexpr long kMaxThrottleSeconds = 24 * 3600;

}  // namespace

std::optional<SystemTime> RetryAfterTime(const std::string& v, SystemTime now) {
    if (v.empty() || v.size() > 64) return std::nullopt;
    if (std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit((unsigned char)c); })) {
        // Seven or more digits skip std::stol, which throws on a number too large for long. "120"
        // gives now plus 120 seconds, and "9999999" gives now plus a day.
        long secs = v.size() > 6 ? kMaxThrottleSeconds : std::stol(v);
        return now + std::chrono::seconds(std::min(secs, kMaxThrottleSeconds));
    }
    std::tm tm{};
    const char* end = strptime(v.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    // strptime returns the first character it did not use, so text left after the date also makes
    // the value unreadable.
    if (!end || *end) return std::nullopt;
    // Compared in seconds before any conversion: a date in the year 9999 would overflow the
    // clock's nanoseconds.
    const std::time_t at = timegm(&tm);
    const std::time_t nowSecs = std::chrono::system_clock::to_time_t(now);
    // timegm's error value -1 is treated like a date too far ahead, and both end up a day from
    // now.
    if (at == static_cast<std::time_t>(-1) || at - nowSecs > kMaxThrottleSeconds)
        return now + std::chrono::seconds(kMaxThrottleSeconds);
    // A date already past ends the throttle at once, so the next fetch is not refused by Run.
    if (at <= nowSecs) return now;
    return now + std::chrono::seconds(at - nowSecs);
}

HttpRemoteConfig::HttpRemoteConfig(HttpRemoteConfigSettings settings)
    : settings_(std::move(settings)) {
    address_ = settings_.address.empty()
                   ? "file:" + (settings_.dataDir / "remote_config.json").string()
                   : settings_.address;
    if (address_.rfind("file:", 0) == 0) {
        std::string p = address_.substr(5);
        if (p.rfind("//", 0) == 0) p = p.substr(2);  // file:///abs/path
        if (p.empty())
            badAddress_ = "the file address names no file";
        else
            file_ = p;
    } else if (ParseHttpUrl(address_, &badAddress_)) {
        http_ = std::make_unique<HttpClient>();
    }
    // A bad address does not stop construction. The worker still runs, so every fetch gets its
    // callback, through the failure that Fetch returns.
    if (!badAddress_.empty())
        Debug::LogErrorf("Remote config: address '{}' is not usable ({}); every fetch will fail",
                         Excerpt(address_, 200), badAddress_);
    // Started last, since Run uses the address, file_ and http_ set above without taking a lock
    // for them.
    worker_ = std::thread([this] { Run(); });
}

HttpRemoteConfig::~HttpRemoteConfig() { Shutdown(); }

void HttpRemoteConfig::Shutdown() {
    // cv_ fills both condition variable places: Run waits on it for jobs and notifies it after
    // setting exited_.
    StopHttpWorker({mu_, cv_, cv_, stop_, exited_}, worker_, http_.get());
}

void HttpRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration,
                                  std::function<void(TaskOutcome)> onComplete) {
    {
        std::lock_guard lock(mu_);
        // Tested under the same lock as the push. A job added after Run has drained the queue
        // would never complete.
        if (!stop_) {
            jobs_.push_back({cacheExpiration, std::move(onComplete)});
            ++inFlight_;
            cv_.notify_all();
            return;
        }
    }
    MainThread::Post([cb = std::move(onComplete)] {
        if (cb) cb(TaskOutcome::Cancelled);
    });
}

ConfigInfo HttpRemoteConfig::Info() {
    std::lock_guard lock(mu_);
    ConfigInfo i = info_;
    // Pending is put on the copy only. info_.status keeps the last finished result, which Run
    // needs for its cache test.
    if (inFlight_ > 0) i.status = LastFetchStatus::Pending;
    return i;
}

void HttpRemoteConfig::ActivateAsync(std::function<void(bool)> onDone) {
    bool activated;
    {
        std::lock_guard lock(mu_);
        // After two successful fetches without an activation the counters are 2 and 0, so this
        // call reports true and sets both to 2. A second call then reports false.
        activated = fetchedGen_ > activeGen_;
        if (activated) {
            active_ = fetched_;
            activeGen_ = fetchedGen_;
        }
    }
    MainThread::Post([cb = std::move(onDone), activated] {
        if (cb) cb(activated);
    });
}

std::string HttpRemoteConfig::GetString(std::string_view key) {
    std::lock_guard lock(mu_);
    auto it = active_.find(std::string(key));
    return it == active_.end() ? std::string() : it->second;
}

void HttpRemoteConfig::Run() {
    std::unique_lock lock(mu_);
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        // Stopping wins over queued jobs; they are cancelled after the loop.
        if (stop_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const SystemTime now = std::chrono::system_clock::now();
        Result r;
        // Reuse needs the latest result to be a success. After a failure the source is asked
        // again, even if fetchTime is recent.
        if (info_.status == LastFetchStatus::Success && job.cacheExpiration.count() > 0 &&
            now < info_.fetchTime + job.cacheExpiration) {
            // Fresh enough: the fetched set stands as it is.
            Result cached;
            cached.status = LastFetchStatus::Success;
            cached.cached = true;
            Finish(job, std::move(cached));
            continue;
        }
        if (now < info_.throttledEndTime) {
            r.reason = FetchFailureReason::Throttled;
            // Finish writes this value back to info_, so passing on the current end keeps a
            // refused fetch from moving it.
            r.throttledEnd = info_.throttledEndTime;
            Finish(job, std::move(r));
            continue;
        }
        // Released for the whole request, so FetchAsync, Info and GetString do not wait for the
        // network or the disk. The job is already out of the queue and belongs to this thread.
        lock.unlock();
        r = Fetch();
        lock.lock();
        // stop_ may have been set while the lock was free, so it is tested again before the result
        // reaches info_ or fetched_.
        if (stop_) {
            // Interrupted by Shutdown: the answer (if any) is not trusted.
            --inFlight_;
            MainThread::Post([cb = std::move(job.onComplete)] {
                if (cb) cb(TaskOutcome::Cancelled);
            });
            break;
        }
        Finish(job, std::move(r));
    }
    for (Job& job : jobs_) {
        --inFlight_;
        MainThread::Post([cb = std::move(job.onComplete)] {
            if (cb) cb(TaskOutcome::Cancelled);
        });
    }
    jobs_.clear();
    exited_ = true;
    cv_.notify_all();
}

void HttpRemoteConfig::Finish(Job& job, Result r) {
    // Called with mu_ held.
    info_.status = r.status;
    if (r.status == LastFetchStatus::Success) {
        // A cached result carries no values, so storing it would empty fetched_. fetchTime stays
        // too: reuse does not make the set younger.
        if (!r.cached) {
            fetched_ = std::move(r.values);
            ++fetchedGen_;
            info_.fetchTime = std::chrono::system_clock::now();
        }
        // After a success, the same error counts as new and is logged again.
        lastError_.clear();
    } else {
        info_.failureReason = r.reason;
        // Written for throttling only, so another kind of failure leaves the recorded end alone.
        if (r.reason == FetchFailureReason::Throttled) info_.throttledEndTime = r.throttledEnd;
        if (!r.error.empty() && r.error != lastError_) {
            Debug::LogErrorf("Remote config: {}", r.error);
            lastError_ = r.error;
        }
    }
    --inFlight_;
    TaskOutcome outcome =
        r.status == LastFetchStatus::Success ? TaskOutcome::Completed : TaskOutcome::Faulted;
    MainThread::Post([cb = std::move(job.onComplete), outcome] {
        if (cb) cb(outcome);
    });
}

HttpRemoteConfig::Result HttpRemoteConfig::Fetch() {
    if (!badAddress_.empty())
        return Result::Fail(FetchFailureReason::Error, "address '" + Excerpt(address_, 200) +
                                                           "' is not usable (" + badAddress_ + ")");
    return http_ ? FetchHttp() : FetchFile();
}

HttpRemoteConfig::Result HttpRemoteConfig::FetchHttp() {
    // Starts as Failure with reason Error, so the returns below set a reason only where it
    // differs.
    Result r;
    HttpRequest req;
    req.url = address_;
    req.accept = "application/json";
    req.maxBodyBytes = kMaxBodyBytes;
    req.connectTimeout = settings_.timeout;
    req.idleTimeout = settings_.timeout;
    req.deadline = settings_.deadline;
    HttpResponse res = http_->Send(req);
    const std::string where = Excerpt(address_, 200);
    // Tested before the general failure, so that an oversized answer is reported as Invalid and
    // not as Error.
    if (res.failure == HttpResponse::Failure::TooLarge) {
        r.reason = FetchFailureReason::Invalid;
        r.error = fmt::format("answer of {}: {}", where, res.error);
        return r;
    }
    if (!res.ok()) {
        r.error = fmt::format("cannot fetch {}: {}", where, res.error);
        return r;
    }
    if (res.status == 429) {
        const SystemTime now = std::chrono::system_clock::now();
        auto h = res.headers.find("retry-after");
        r.reason = FetchFailureReason::Throttled;
        // A missing header is passed as empty text, which RetryAfterTime rejects like an
        // unreadable one. Both then get defaultThrottle.
        r.throttledEnd = RetryAfterTime(h == res.headers.end() ? "" : h->second, now)
                             .value_or(now + settings_.defaultThrottle);
        return r;
    }
    if (res.status < 200 || res.status > 299) {
        r.error = fmt::format("{} answered HTTP {}", where, res.status);
        return r;
    }
    return Parse(res.body);
}

HttpRemoteConfig::Result HttpRemoteConfig::FetchFile() {
    Result r;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) {
        r.error = fmt::format("{} is missing (or not a file); no remote values until it exists",
                              Excerpt(file_.string(), 200));
        return r;
    }
    auto size = std::filesystem::file_size(file_, ec);
    // The size is tested before reading, so a huge file is not loaded into memory. An error from
    // file_size is left in ec and handled after the open.
    if (!ec && size > kMaxBodyBytes) {
        r.reason = FetchFailureReason::Invalid;
        r.error =
            fmt::format("{} is larger than {} bytes", Excerpt(file_.string(), 200), kMaxBodyBytes);
        return r;
    }
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream body;
    if (in.is_open()) body << in.rdbuf();
    // An empty file passes this test, because only the stream being read is examined; Parse then
    // judges the empty text.
    if (ec || !in.is_open() || in.bad()) {
        r.error = fmt::format("cannot read {}", Excerpt(file_.string(), 200));
        return r;
    }
    return Parse(body.str());
}

HttpRemoteConfig::Result HttpRemoteConfig::Parse(const std::string& body) {
    Result r = Result::Fail(FetchFailureReason::Invalid, "");
    std::string error;
    std::optional<ConfigValues> values = ParseRemoteAnswer(body, address_, &error);
    if (!values) {
        r.error = error;
        return r;
    }
    r.status = LastFetchStatus::Success;
    r.values = std::move(*values);
    return r;
}

std::optional<ConfigValues> ParseRemoteAnswer(const std::string& body, const std::string& where,
                                              std::string* error) {
    // Nesting is refused before parsing: the values are flat, and a deep document costs stack.
    if (JsonTooDeepAt(body, 16) != std::string_view::npos) {
        *error = fmt::format("answer of {} nests deeper than 16 levels", Excerpt(where, 200));
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value instead of a throw, which would
    // end the process if it left the worker thread.
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        *error = fmt::format("answer of {} is not a JSON object", Excerpt(where, 200));
        return std::nullopt;
    }
    ConfigValues values;
    for (auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            // dump writes the parsed value, not the original spelling: 1.50 becomes "1.5". Strings
            // avoid dump because it would add quotes.
            values[key] = value.dump();
        } else {
            Debug::LogWarningf("Remote config: value of '{}' from {} is not a text; ignored",
                               Excerpt(key, 64), Excerpt(where, 200));
        }
    }
    // An empty object is a success with no values. Activating it removes the keys that were active
    // before.
    return values;
}

}  // namespace wm
