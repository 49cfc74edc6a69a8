// The remote configuration client the game runs with. It reads a JSON object of texts
// ({"Show_Intertisil_Ads": "3"}) from an HTTP address or a local file, on its own worker
// thread, and never blocks the caller.
//
// Source answers: 2xx with a JSON object -> success; 429 -> failure Throttled until the time of
// its Retry-After (seconds or an HTTP date, at most a day; 60 s when absent or unreadable), and
// fetches before then fail as Throttled without asking; other statuses, connection errors,
// timeouts, a missing or unreadable file -> failure Error; a body that is not a JSON object ->
// failure Invalid. Values: strings are kept as they are; numbers and booleans are kept as their
// JSON text (3 -> "3", true -> "true"); null, arrays and objects are skipped with a warning, so
// their key reads as undefined.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/sdk/remote_config/RemoteConfig.h"

namespace wm {

class HttpClient;

// The values of a source's answer (a JSON object of texts); nullopt with *error when it is not
// one. `where` names the source in messages.
std::optional<ConfigValues> ParseRemoteAnswer(const std::string& body, const std::string& where,
                                              std::string* error);
// The end of a throttle from a Retry-After value (seconds or an HTTP date), at most a day after
// `now`; nullopt when unreadable.
std::optional<SystemTime> RetryAfterTime(const std::string& value, SystemTime now);

struct HttpRemoteConfigSettings {
    // "http://127.0.0.1:8080/config" or "file:/path/to/values.json".
    // Empty: "file:<dataDir>/remote_config.json".
    std::string address;
    std::filesystem::path dataDir;
    std::chrono::milliseconds timeout{
        5000};  // connect timeout, and longest silence, of one request
    std::chrono::milliseconds deadline{10000};  // one request from start to its last byte
    std::chrono::seconds defaultThrottle{60};   // a 429 without a usable Retry-After
};

class HttpRemoteConfig final : public IRemoteConfig {
  public:
    explicit HttpRemoteConfig(HttpRemoteConfigSettings settings);
    // Shutdown().
    ~HttpRemoteConfig() override;
    HttpRemoteConfig(const HttpRemoteConfig&) = delete;
    HttpRemoteConfig& operator=(const HttpRemoteConfig&) = delete;

    void FetchAsync(std::chrono::seconds cacheExpiration,
                    std::function<void(TaskOutcome)> onComplete) override;
    ConfigInfo Info() override;
    void ActivateAsync(std::function<void(bool activated)> onDone) override;
    std::string GetString(std::string_view key) override;

    // Interrupts a request in flight, completes every unfinished fetch as Cancelled and joins
    // the worker. Idempotent; fetches started afterwards complete as Cancelled.
    void Shutdown();
    // The source address in use (after the default is applied).
    const std::string& Address() const { return address_; }

  private:
    struct Job {
        std::chrono::seconds cacheExpiration;
        std::function<void(TaskOutcome)> onComplete;
    };
    struct Result {
        LastFetchStatus status = LastFetchStatus::Failure;
        FetchFailureReason reason = FetchFailureReason::Error;
        SystemTime throttledEnd{};
        ConfigValues values;
        std::string error;    // for the log
        bool cached = false;  // answered from the last fetch, the source was not asked
        static Result Fail(FetchFailureReason why, std::string error) {
            Result r;
            r.reason = why;
            r.error = std::move(error);
            return r;
        }
    };
    void Run();
    Result Fetch();
    Result FetchHttp();
    Result FetchFile();
    Result Parse(const std::string& body);
    void Finish(Job& job, Result r);

    HttpRemoteConfigSettings settings_;
    std::string address_;
    std::filesystem::path file_;        // set for a file: source
    std::unique_ptr<HttpClient> http_;  // set for an http(s) source
    std::string badAddress_;            // why the address is unusable, if it is

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    int inFlight_ = 0;  // queued plus running
    bool stop_ = false;
    bool exited_ = false;
    ConfigInfo info_;
    ConfigValues fetched_, active_;
    std::uint64_t fetchedGen_ = 0, activeGen_ = 0;
    std::string lastError_;  // the latest failure logged, so a repeated one is logged once
    std::thread worker_;
};

}  // namespace wm
