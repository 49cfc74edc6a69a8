// HTTP for the service clients (libcurl underneath): parsing a configured address, one request
// at a time with hard limits, and stopping a client's worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace wm {

// Longest address accepted, and longest host name (DNS's own limit).
inline constexpr size_t kMaxUrlLength = 2048;
inline constexpr size_t kMaxHostLength = 253;

// A parsed "http://host[:port][/path]" (or https) address.
struct HttpUrl {
    std::string schemeHostPort;  // "http://127.0.0.1:8080"
    std::string path;            // "/config", never empty
};

// Parses a configured address; nullopt with *error set when it is not a usable http(s) URL.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url, std::string* error);

struct HttpRequest {
    std::string url;       // a whole address, checked by ParseHttpUrl
    std::string postBody;  // sent as POST when `post`, else a GET
    bool post = false;
    std::string contentType;           // of the POST body
    std::string accept;                // Accept header, when set
    size_t maxBodyBytes = 1 << 20;     // a longer answer (chunked or not) is refused
    size_t maxHeaderBytes = 64 << 10;  // status line and headers together
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds idleTimeout{5000};  // longest wait for the next byte of the answer
    std::chrono::milliseconds deadline{10000};    // the whole request, from start to last byte
};

struct HttpResponse {
    enum class Failure { None, Network, TooLarge, Deadline, Cancelled, BadUrl };
    Failure failure = Failure::None;
    int status = 0;  // HTTP status when failure is None
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case; the last one wins
    std::string error;                           // for the log when failure is not None
    bool ok() const { return failure == Failure::None; }
};

// One connection's worth of HTTP, used by one thread at a time; Cancel() from any thread.
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    // Blocks the calling (worker) thread until the answer, a limit, the deadline or Cancel().
    HttpResponse Send(const HttpRequest& request);
    // Stops the request in flight at once; every later Send fails as Cancelled.
    void Cancel();

  private:
    struct Impl;
    Impl* impl_;
    std::atomic<bool> cancelled_{false};
};

// The shared state of a client's worker thread, guarded by `mu`.
struct HttpWorkerState {
    std::mutex& mu;
    std::condition_variable& wake;    // wakes the worker
    std::condition_variable& exitCv;  // signalled when the worker leaves its loop
    bool& stop;                       // asks the worker to leave
    const bool& exited;               // the worker has left
};

// Stops the worker and joins it, cancelling the client's request in flight. `http` may be null.
void StopHttpWorker(const HttpWorkerState& s, std::thread& worker, HttpClient* http);

}  // namespace wm
