// Small pieces shared by the service clients that talk HTTP: parsing a configured address.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Client;
}

namespace wm {

// A parsed "http://host[:port][/path]" (or https) address.
struct HttpUrl {
    std::string schemeHostPort;  // "http://127.0.0.1:8080", what the HTTP client is built with
    std::string path;            // "/config", never empty
};

// Parses a configured address; nullopt with *error set when it is not a usable http(s) URL.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url, std::string* error);

// The shared state of a client's worker thread, guarded by `mu`.
struct HttpWorkerState {
    std::mutex& mu;
    std::condition_variable& wake;    // wakes the worker
    std::condition_variable& exitCv;  // signalled when the worker leaves its loop
    bool& stop;                       // asks the worker to leave
    const bool& exited;               // the worker has left
};

// Stops the worker and joins it. A request may be starting just as we stop, so the client is
// interrupted again until the worker is out. `http` may be null (no HTTP source).
void StopHttpWorker(const HttpWorkerState& s, std::thread& worker, httplib::Client* http);

}  // namespace wm
