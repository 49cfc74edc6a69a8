// The browser build's HTTP client: the part of cpp-httplib's client interface the service
// clients use, carried out by the browser's fetch (engine/sdk/web/HttpFetch.cpp). Requests
// block the calling worker thread, as cpp-httplib's do; they are refused on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace httplib {

enum class Error { Success = 0, Unknown, Connection, Read, Write, Canceled, ConnectionTimeout };
std::string to_string(Error error);

// Header names compare without case, as in HTTP.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
// Download progress: bytes so far and in all; false stops the request (Error::Canceled).
using Progress = std::function<bool(uint64_t current, uint64_t total)>;

struct Response {
    int status = -1;
    Headers headers;
    std::string body;
    bool has_header(const std::string& key) const { return headers.count(key) > 0; }
    std::string get_header_value(const std::string& key, size_t id = 0) const;
};

class Result {
  public:
    Result(std::unique_ptr<Response> res, Error err) : res_(std::move(res)), err_(err) {}
    explicit operator bool() const { return res_ != nullptr; }
    const Response& operator*() const { return *res_; }
    const Response* operator->() const { return res_.get(); }
    Error error() const { return err_; }

  private:
    std::unique_ptr<Response> res_;
    Error err_;
};

class Client {
  public:
    explicit Client(const std::string& schemeHostPort);

    // A request gives up after the connection and read timeouts together (fetch has one
    // deadline); the write timeout has no counterpart.
    template <class Rep, class Period>
    void set_connection_timeout(const std::chrono::duration<Rep, Period>& d) {
        connect_ = std::chrono::duration_cast<std::chrono::milliseconds>(d);
    }
    template <class Rep, class Period>
    void set_read_timeout(const std::chrono::duration<Rep, Period>& d) {
        read_ = std::chrono::duration_cast<std::chrono::milliseconds>(d);
    }
    template <class Rep, class Period>
    void set_write_timeout(const std::chrono::duration<Rep, Period>&) {}
    void set_keep_alive(bool) {}  // the browser keeps connections alive itself

    Result Get(const std::string& path, const Headers& headers = {}, Progress progress = {});
    Result Post(const std::string& path, const std::string& body, const std::string& contentType);
    // A running fetch cannot be interrupted from another thread; it ends at its deadline.
    void stop() {}

  private:
    Result Send(const char* method, const std::string& path, const Headers& headers,
                const std::string* body, const Progress& progress);

    std::string base_;
    std::chrono::milliseconds connect_{300000}, read_{300000};
};

}  // namespace httplib
