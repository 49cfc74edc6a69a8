/*
 * Checks http and https addresses and sends one blocking request at a time through libcurl, with
 * limits on size and time. Send validates the address, sets up the reused easy handle and lets
 * Perform drive it, while OnHeader and OnBody fill the response through a shared Transfer. Perform
 * reports how the transfer ended, and Conclude turns that into a failure with its message or an
 * HTTP status. Cancel may come from another thread: it sets a flag that Perform polls and wakes
 * its wait, and StopHttpWorker uses it to end a worker thread. The browser build compiles just the
 * address parser and StopHttpWorker from here.
 */
#include "engine/sdk/Http.h"

#include <fmt/format.h>

#ifndef __EMSCRIPTEN__  // the browser build sends through the browser (engine/sdk/web/HttpWeb.cpp)
#include <curl/curl.h>
#endif

#include <cctype>

namespace wm {

std::optional<HttpUrl> ParseHttpUrl(std::string_view url, std::string* error) {
    if (url.size() > kMaxUrlLength) {
        *error = fmt::format("the address is longer than {} characters", kMaxUrlLength);
        return std::nullopt;
    }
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
    // A query stays part of the path. An address without a slash after the host gets "/".
    std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
    if (hostPort.empty()) {
        *error = "the address has no host";
        return std::nullopt;
    }
    // Bracketed IPv6 literals keep their colons; the port follows the closing bracket.
    size_t colon = hostPort.rfind(':');
    std::string_view host = hostPort;
    // A colon followed later by ']' lies inside an IPv6 literal. In "[::1]:8080" the last colon
    // starts the port; in "[::1]" it does not, and the address has no port.
    if (colon != std::string_view::npos && hostPort.find(']', colon) == std::string_view::npos) {
        std::string_view port = hostPort.substr(colon + 1);
        host = hostPort.substr(0, colon);
        // Five digits at most keep `n` below 100000, so the sum in the loop cannot overflow before
        // the range check.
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
    if (host.size() > kMaxHostLength) {
        *error = fmt::format("the host is longer than {} characters", kMaxHostLength);
        return std::nullopt;
    }
    // Runs over host and port together. Refusing '@' rules out user names and passwords in the
    // address; '?' and '#' would mean a query or fragment without a path.
    for (char c : hostPort)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '@' || c == '?' || c == '#' ||
            static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            *error = "the host contains characters that do not belong there";
            return std::nullopt;
        }
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            *error = "the path contains spaces or characters that are not plain ASCII";
            return std::nullopt;
        }
    return HttpUrl{scheme + std::string(hostPort), std::string(path)};
}

#ifndef __EMSCRIPTEN__
namespace {
// Runs curl's global set-up from its constructor, so that a static instance does it once for the
// process.
struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// What the curl callbacks share with Perform and Conclude during one Send. The callbacks run
// inside curl_multi_perform on the sending thread, so no lock is needed.
struct Transfer {
    const HttpRequest* req = nullptr;
    HttpResponse* res = nullptr;
    size_t headerBytes = 0;
    // Starts at construction, so the time spent connecting counts towards the idle limit too.
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    // Needed because curl reports a callback's refusal as a mere write error, which Conclude would
    // otherwise present as a network failure.
    bool tooLarge = false;
    std::string tooLargeWhat;
};

size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    t->lastByte = std::chrono::steady_clock::now();
    // Tested before appending, so the body never grows past the limit: with a limit of 10 and 8
    // bytes held, 3 more make 11 and end the transfer.
    if (t->res->body.size() + len > t->req->maxBodyBytes) {
        t->tooLarge = true;
        t->tooLargeWhat = fmt::format("the answer is larger than {} bytes", t->req->maxBodyBytes);
        return 0;  // aborts the transfer
    }
    t->res->body.append(data, len);
    return len;
}

// curl calls this once for each complete header line, status lines and the closing blank line
// included.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    t->lastByte = std::chrono::steady_clock::now();
    // Not reset when a new status line arrives, so interim answers count towards the same limit.
    t->headerBytes += len;
    if (t->headerBytes > t->req->maxHeaderBytes) {
        t->tooLarge = true;
        t->tooLargeWhat =
            fmt::format("the answer's headers are larger than {} bytes", t->req->maxHeaderBytes);
        return 0;
    }
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        t->res->headers.clear();  // a new answer (after 100 Continue)
        return len;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;
    std::string name(line.substr(0, colon));
    // Header names are case-insensitive; storing them in lower case lets callers look them up in
    // one spelling.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    // A repeated header replaces the earlier value, so the last one wins.
    t->res->headers[name] = std::string(value);
    return len;
}

// The request's options on the easy handle; `headers` is its header list (freed by the caller
// once the transfer is over).
void SetOptions(CURL* e, const HttpRequest& req, Transfer& t, curl_slist* headers) {
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; its 3xx status goes back to the caller.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which matters when the transfer runs on a
    // worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // the configured address, never a proxy from the env
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.deadline.count()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    // Lets curl refuse an answer whose announced length is too large before reading it. OnBody
    // still counts, since the length may not be announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBodyBytes));
    if (req.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying the data, so the request has to outlive the
        // transfer. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.postBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(req.postBody.size()));
    }
}

// How a transfer ended.
struct Ending {
    CURLcode result = CURLE_OK;  // curl's, when it finished
    bool cancelled = false;      // the client was cancelled meanwhile
    bool late = false;           // past the request's deadline
    bool idle = false;           // no byte for the request's idle time
};

// Runs the transfer on `multi` until curl finishes it or it is cancelled, late or idle.
Ending Perform(CURLM* multi, const HttpRequest& req, const Transfer& t,
               const std::atomic<bool>& cancelled) {
    Ending end;
    const auto deadline = std::chrono::steady_clock::now() + req.deadline;
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        bool done = false;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE) {
                end.result = m->data.result;
                done = true;
            }
        // Looked at before cancellation and the time limits, so a transfer that has just finished
        // keeps its result.
        if (done) return end;
        if (cancelled) {
            end.cancelled = true;
            return end;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            end.late = true;  // curl's own timeout normally fires first
            return end;
        }
        // Received bytes alone move lastByte; time spent sending a body counts as idle.
        if (now - t.lastByte > req.idleTimeout) {
            end.idle = true;
            return end;
        }
        // Waits for socket activity for at most 20 ms, which bounds how late the limits above are
        // noticed. curl_multi_wakeup from Cancel ends the wait early.
        curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    }
}

// The answer's failure (and its words) from how the transfer ended, or its status.
void Conclude(CURL* e, const HttpRequest& req, const Transfer& t, const Ending& end,
              HttpResponse& res) {
    using F = HttpResponse::Failure;
    // The order matters, as several causes can hold at once: cancellation comes before everything,
    // and the size limits before curl's own code, which for them is just an aborted write.
    if (end.cancelled) {
        res.failure = F::Cancelled;
        res.error = "cancelled";
    } else if (t.tooLarge) {
        res.failure = F::TooLarge;
        res.error = t.tooLargeWhat;
    } else if (end.result == CURLE_OUT_OF_MEMORY && res.body.empty()) {
        // libcurl's answer to one header line past its own limit (100 KB), before any body.
        res.failure = F::TooLarge;
        res.error = fmt::format(
            "the answer's headers are larger than {} bytes (one line is longer than the HTTP "
            "library takes)",
            req.maxHeaderBytes);
    } else if (end.result == CURLE_FILESIZE_EXCEEDED) {
        res.failure = F::TooLarge;
        res.error = fmt::format("the answer is larger than {} bytes", req.maxBodyBytes);
    } else if (end.idle) {
        res.failure = F::Deadline;
        res.error = fmt::format("no answer for {} ms", req.idleTimeout.count());
    } else if (end.late || end.result == CURLE_OPERATION_TIMEDOUT) {
        res.failure = F::Deadline;
        res.error = fmt::format("no complete answer within {} ms", req.deadline.count());
    } else if (end.result != CURLE_OK) {
        res.failure = F::Network;
        res.error = curl_easy_strerror(end.result);
    } else {
        // An HTTP error such as 404 is a completed transfer here: the status is stored and
        // `failure` is not set.
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        res.status = static_cast<int>(status);
    }
    // A partial answer is not passed on along with an error.
    if (!res.ok()) {
        res.body.clear();
        res.headers.clear();
    }
}
}  // namespace

// Both handles live as long as the client, so curl can keep connections open between requests.
struct HttpClient::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
};

HttpClient::HttpClient() : impl_(new Impl) {
    // A function-local static: the first client triggers the set-up, even if several threads
    // create clients at once, and it is done before any handle is made.
    static CurlInit init;
    impl_->easy = curl_easy_init();
    impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    if (impl_->easy) curl_easy_cleanup(impl_->easy);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
    delete impl_;
}

void HttpClient::Cancel() {
    // Set before the wake-up, so that the woken loop sees it. It is not cleared here or in Send,
    // so later requests on this client end as cancelled as well.
    cancelled_ = true;
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

// Reports each problem through the returned response. The handles and the options set on them
// belong to one request at a time, so calls on the same client must not overlap.
HttpResponse HttpClient::Send(const HttpRequest& req) {
    HttpResponse res;
    std::string why;
    if (!ParseHttpUrl(req.url, &why)) {
        res.failure = HttpResponse::Failure::BadUrl;
        res.error = why;
        return res;
    }
    if (!impl_->easy || !impl_->multi) {
        res.failure = HttpResponse::Failure::Network;
        res.error = "the HTTP library cannot start";
        return res;
    }
    if (cancelled_) {
        res.failure = HttpResponse::Failure::Cancelled;
        res.error = "cancelled";
        return res;
    }
    CURL* e = impl_->easy;
    // Drops the previous request's options, including pointers to its Transfer and headers, but
    // keeps open connections.
    curl_easy_reset(e);
    Transfer t;
    t.req = &req;
    t.res = &res;
    curl_slist* headers = nullptr;
    if (!req.accept.empty())
        headers = curl_slist_append(headers, ("Accept: " + req.accept).c_str());
    if (req.post && !req.contentType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + req.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    SetOptions(e, req, t, headers);
    curl_multi_add_handle(impl_->multi, e);
    Ending end = Perform(impl_->multi, req, t, cancelled_);
    // Detached before the header list is freed and before `t` goes out of scope, because the
    // handle points to both. The easy handle still holds the status that Conclude reads.
    curl_multi_remove_handle(impl_->multi, e);
    curl_slist_free_all(headers);
    Conclude(e, req, t, end, res);
    return res;
}
#endif  // __EMSCRIPTEN__

// Ends a worker thread and waits for it. `http` may be null, and a second call finds nothing to
// join. The caller must not hold s.mu.
void StopHttpWorker(const HttpWorkerState& s, std::thread& worker, HttpClient* http) {
    {
        // Changing the flag under the mutex means that a worker testing it under the same lock
        // cannot miss the notification between its test and its wait.
        std::lock_guard lock(s.mu);
        s.stop = true;
    }
    s.wake.notify_all();
    // Comes before the join: a worker in the middle of a transfer would otherwise hold up the join
    // until that request ends by itself.
    if (http) http->Cancel();
    if (worker.joinable()) worker.join();
}

}  // namespace wm
