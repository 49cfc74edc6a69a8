// Small pieces shared by the service clients that talk HTTP: parsing a configured address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm {

// A parsed "http://host[:port][/path]" (or https) address.
struct HttpUrl {
    std::string schemeHostPort;  // "http://127.0.0.1:8080", what the HTTP client is built with
    std::string path;            // "/config", never empty
};

// Parses a configured address; nullopt with *error set when it is not a usable http(s) URL.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url, std::string* error);

}  // namespace wm
