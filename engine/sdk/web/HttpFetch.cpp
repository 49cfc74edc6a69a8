// HTTP for the browser build: the service clients' requests through emscripten's fetch, run
// synchronously on the client's worker thread (the main thread never waits on the network).
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

namespace httplib {

std::string to_string(Error error) {
    switch (error) {
        case Error::Success:
            return "Success (no error)";
        case Error::Connection:
            return "Could not establish connection";
        case Error::Read:
            return "Failed to read connection";
        case Error::Write:
            return "Failed to write connection";
        case Error::Canceled:
            return "Connection handling canceled";
        case Error::ConnectionTimeout:
            return "Connection timed out";
        case Error::Unknown:
            break;
    }
    return "Unknown";
}

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Response::get_header_value(const std::string& key, size_t id) const {
    auto [from, to] = headers.equal_range(key);
    for (auto it = from; it != to; ++it, --id)
        if (id == 0) return it->second;
    return "";
}

Client::Client(const std::string& schemeHostPort) : base_(schemeHostPort) {}

Result Client::Get(const std::string& path, const Headers& headers, Progress progress) {
    return Send("GET", path, headers, nullptr, progress);
}

Result Client::Post(const std::string& path, const std::string& body,
                    const std::string& contentType) {
    return Send("POST", path, Headers{{"Content-Type", contentType}}, &body, {});
}

Result Client::Send(const char* method, const std::string& path, const Headers& headers,
                    const std::string* body, const Progress& progress) {
    if (emscripten_is_main_browser_thread()) {
        // A synchronous request here would freeze the page; the clients call from workers.
        wm::Debug::LogError("HTTP: a request on the page's main thread was refused");
        return {nullptr, Error::Unknown};
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method, sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = static_cast<unsigned long>(
        std::clamp<int64_t>((connect_ + read_).count(), 1, int64_t(24) * 3600 * 1000));
    std::vector<const char*> list;
    for (auto& [k, v] : headers) list.push_back(k.c_str()), list.push_back(v.c_str());
    list.push_back(nullptr);
    attr.requestHeaders = list.data();
    if (body) {
        attr.requestData = body->data();
        attr.requestDataSize = body->size();
    }
    const std::string url = base_ + path;
    emscripten_fetch_t* f = emscripten_fetch(&attr, url.c_str());
    if (!f) return {nullptr, Error::Unknown};
    // Status 0: no answer at all (unreachable, refused by CORS, or the deadline passed).
    if (f->status == 0) {
        emscripten_fetch_close(f);
        return {nullptr, Error::Connection};
    }
    auto res = std::make_unique<Response>();
    res->status = f->status;
    if (f->data && f->numBytes > 0) res->body.assign(f->data, size_t(f->numBytes));
    size_t len = emscripten_fetch_get_response_headers_length(f);
    if (len > 0) {
        std::string raw(len + 1, '\0');
        emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
        raw.resize(len);
        // "name: value\r\n" lines
        size_t at = 0;
        while (at < raw.size()) {
            size_t end = raw.find('\n', at);
            if (end == std::string::npos) end = raw.size();
            std::string line = raw.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t v = line.find_first_not_of(' ', colon + 1);
                res->headers.emplace(line.substr(0, colon),
                                     v == std::string::npos ? "" : line.substr(v));
            }
            at = end + 1;
        }
    }
    emscripten_fetch_close(f);
    const uint64_t n = res->body.size();
    if (progress && !progress(n, n)) return {nullptr, Error::Canceled};
    return {std::move(res), Error::Success};
}

}  // namespace httplib
