#include "engine/sdk/Http.h"

#include <httplib.h>

#include <cctype>

namespace wm {

std::optional<HttpUrl> ParseHttpUrl(std::string_view url, std::string* error) {
    std::string_view rest;
    std::string scheme;
    if (url.rfind("http://", 0) == 0) {
        scheme = "http://";
    } else if (url.rfind("https://", 0) == 0) {
        scheme = "https://";
    } else {
        *error = "the address must start with http:// or https://";
        return std::nullopt;
    }
    rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    std::string_view hostPort = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
    if (hostPort.empty()) {
        *error = "the address has no host";
        return std::nullopt;
    }
    // Bracketed IPv6 literals keep their colons; the port follows the closing bracket.
    size_t colon = hostPort.rfind(':');
    if (colon != std::string_view::npos && hostPort.find(']', colon) == std::string_view::npos) {
        std::string_view port = hostPort.substr(colon + 1);
        if (colon == 0 || port.empty() || port.size() > 5) {
            *error = "the address has a bad host or port";
            return std::nullopt;
        }
        int n = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                *error = "the port is not a number";
                return std::nullopt;
            }
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 65535) {
            *error = "the port is out of range";
            return std::nullopt;
        }
    }
    for (char c : hostPort)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '@' || c == '?' || c == '#') {
            *error = "the host contains characters that do not belong there";
            return std::nullopt;
        }
    return HttpUrl{scheme + std::string(hostPort), std::string(path)};
}

void StopHttpWorker(const HttpWorkerState& s, std::thread& worker, httplib::Client* http) {
    {
        std::lock_guard lock(s.mu);
        s.stop = true;
    }
    s.wake.notify_all();
    if (!worker.joinable()) return;
    std::unique_lock lock(s.mu);
    while (!s.exited) {
        lock.unlock();
        if (http) http->stop();
        lock.lock();
        s.exitCv.wait_for(lock, std::chrono::milliseconds(20), [&] { return s.exited; });
    }
    lock.unlock();
    worker.join();
}

}  // namespace wm
