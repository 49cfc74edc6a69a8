// HttpClient for the browser build: the service clients' requests through emscripten's fetch, run
// synchronously on the client's worker thread (never on the page's main thread, which would
// freeze). The browser keeps the connection details; the deadline and the caps are ours.
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/sdk/Http.h"

namespace wm {

struct HttpClient::Impl {};

HttpClient::HttpClient() : impl_(new Impl) {}

HttpClient::~HttpClient() { delete impl_; }

// A synchronous fetch cannot be stopped from another thread: the one in flight ends at its
// deadline at the latest, and every later Send fails at once.
void HttpClient::Cancel() { cancelled_ = true; }

namespace {
void ParseHeaders(const std::string& raw, std::map<std::string, std::string>& out) {
    size_t at = 0;
    while (at < raw.size()) {
        size_t end = raw.find('\n', at);
        if (end == std::string::npos) end = raw.size();
        std::string_view line(raw.data() + at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        out[name] = std::string(value);
    }
}
}  // namespace

HttpResponse HttpClient::Send(const HttpRequest& req) {
    using F = HttpResponse::Failure;
    HttpResponse res;
    auto fail = [&res](F failure, std::string why) {
        res.failure = failure;
        res.error = std::move(why);
        res.status = 0;
        res.body.clear();
        res.headers.clear();
        return res;
    };
    std::string why;
    if (!ParseHttpUrl(req.url, &why)) return fail(F::BadUrl, why);
    if (cancelled_) return fail(F::Cancelled, "cancelled");
    if (emscripten_is_main_browser_thread()) {
        Debug::LogError("HTTP: a request on the page's main thread was refused");
        return fail(F::Network, "requests are sent from a worker thread only");
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, req.post ? "POST" : "GET", sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    // The browser's timeout covers connecting and the whole answer: the overall deadline.
    attr.timeoutMSecs = static_cast<unsigned long>(
        std::clamp<int64_t>(req.deadline.count(), 1, int64_t(24) * 3600 * 1000));
    std::vector<const char*> headers;
    if (!req.accept.empty()) headers.insert(headers.end(), {"Accept", req.accept.c_str()});
    if (req.post && !req.contentType.empty())
        headers.insert(headers.end(), {"Content-Type", req.contentType.c_str()});
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (req.post) {
        attr.requestData = req.postBody.data();
        attr.requestDataSize = req.postBody.size();
    }
    const auto start = std::chrono::steady_clock::now();
    emscripten_fetch_t* f = emscripten_fetch(&attr, req.url.c_str());
    if (!f) return fail(F::Network, "the browser refused to start the request");
    const auto took = std::chrono::steady_clock::now() - start;
    if (cancelled_) {
        emscripten_fetch_close(f);
        return fail(F::Cancelled, "cancelled");
    }
    // Status 0: no answer at all (unreachable, refused by CORS, or the deadline passed).
    if (f->status == 0) {
        emscripten_fetch_close(f);
        if (took >= req.deadline)
            return fail(F::Deadline,
                        fmt::format("no complete answer within {} ms", req.deadline.count()));
        return fail(F::Network, "no answer (unreachable, or refused by the browser)");
    }
    const size_t headerLength = emscripten_fetch_get_response_headers_length(f);
    if (headerLength > req.maxHeaderBytes) {
        emscripten_fetch_close(f);
        return fail(F::TooLarge, fmt::format("the answer's headers are larger than {} bytes",
                                             req.maxHeaderBytes));
    }
    if (f->numBytes > req.maxBodyBytes) {
        emscripten_fetch_close(f);
        return fail(F::TooLarge,
                    fmt::format("the answer is larger than {} bytes", req.maxBodyBytes));
    }
    res.status = f->status;
    if (f->data && f->numBytes > 0) res.body.assign(f->data, static_cast<size_t>(f->numBytes));
    if (headerLength > 0) {
        std::string raw(headerLength + 1, '\0');
        emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
        raw.resize(headerLength);
        ParseHeaders(raw, res.headers);
    }
    emscripten_fetch_close(f);
    return res;
}

}  // namespace wm
