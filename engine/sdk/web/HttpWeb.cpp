// HttpClient for the browser build: the service clients' requests as synchronous
// XMLHttpRequests on the client's worker thread (never on the page's main thread, which would
// freeze). Emscripten's own fetch sets no timeout on synchronous requests; a worker's request
// takes one, which is the overall deadline. The caps are checked on the whole answer.
#include <emscripten.h>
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

// A synchronous request cannot be stopped from another thread: the one in flight ends at its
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
    const int deadlineMs = static_cast<int>(std::clamp<int64_t>(req.deadline.count(), 1, 3600000));
    const std::string accept = req.accept;
    const std::string contentType = req.post ? req.contentType : std::string();
    // The answer stays in this worker's `wmHttp` until it is copied out below: -1 no answer,
    // -2 the deadline passed, else the status.
    const int status = EM_ASM_INT(
        {
            globalThis.wmHttp = null;
            const xhr = new XMLHttpRequest();
            try {
                xhr.open($1 ? 'POST' : 'GET', UTF8ToString($0), false);
                xhr.timeout = $4;
                xhr.responseType = 'arraybuffer';
                if (HEAPU8[$5]) xhr.setRequestHeader('Accept', UTF8ToString($5));
                if (HEAPU8[$6]) xhr.setRequestHeader('Content-Type', UTF8ToString($6));
                xhr.send($1 ? HEAPU8.slice($2, $2 + $3) : null);
            } catch (e) {
                return e && e.name == 'TimeoutError' ? -2 : -1;
            }
            if (!xhr.status) return -1;
            const headers = xhr.getAllResponseHeaders() || '';
            const r = {};  // (no commas outside brackets: EM_ASM is a macro)
            r.body = new Uint8Array(xhr.response || new ArrayBuffer(0));
            r.headers = headers;
            r.headerBytes = lengthBytesUTF8(headers);
            globalThis.wmHttp = r;
            return xhr.status;
        },
        req.url.c_str(), req.post ? 1 : 0, req.postBody.data(), req.postBody.size(), deadlineMs,
        accept.c_str(), contentType.c_str());
    auto forget = [] { EM_ASM({ globalThis.wmHttp = null; }); };
    if (cancelled_) {
        forget();
        return fail(F::Cancelled, "cancelled");
    }
    if (status == -2)
        return fail(F::Deadline,
                    fmt::format("no complete answer within {} ms", req.deadline.count()));
    if (status < 0) return fail(F::Network, "no answer (unreachable, or refused by the browser)");
    const size_t headerBytes =
        static_cast<size_t>(EM_ASM_INT({ return globalThis.wmHttp.headerBytes; }));
    const size_t bodyBytes =
        static_cast<size_t>(EM_ASM_INT({ return globalThis.wmHttp.body.length; }));
    if (headerBytes > req.maxHeaderBytes) {
        forget();
        return fail(F::TooLarge, fmt::format("the answer's headers are larger than {} bytes",
                                             req.maxHeaderBytes));
    }
    if (bodyBytes > req.maxBodyBytes) {
        forget();
        return fail(F::TooLarge,
                    fmt::format("the answer is larger than {} bytes", req.maxBodyBytes));
    }
    res.status = status;
    res.body.resize(bodyBytes);
    std::string raw(headerBytes + 1, '\0');
    EM_ASM(
        {
            const r = globalThis.wmHttp;
            HEAPU8.set(r.body, $0);
            stringToUTF8(r.headers, $1, $2);
            globalThis.wmHttp = null;
        },
        res.body.data(), raw.data(), raw.size());
    raw.resize(headerBytes);
    ParseHeaders(raw, res.headers);
    return res;
}

}  // namespace wm
