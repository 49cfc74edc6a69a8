// The debug log: every line goes to standard error (through spdlog) and into an
// in-memory record that tests and the headless driver read. Safe from any thread.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace wm {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

// Text as it may reach the log or a JSON document: bytes that are not UTF-8 become "\xE9",
// control characters other than tab become "\x01". Valid UTF-8 passes unchanged.
std::string EscapeNonUtf8(std::string_view text);
// At most `maxChars` characters of `text` (escaped as above), with "..." when cut. For quoting
// outside input in messages.
std::string Excerpt(std::string_view text, size_t maxChars);
// Where a JSON text first nests arrays and objects deeper than `maxDepth` (strings skipped),
// without parsing it; npos when it never does. For refusing deep documents before a recursive
// reader sees them.
size_t JsonTooDeepAt(std::string_view json, int maxDepth);

namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

template <class... A>
void Logf(fmt::format_string<A...> f, A&&... a) {
    Log(fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void LogWarningf(fmt::format_string<A...> f, A&&... a) {
    LogWarning(fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void LogErrorf(fmt::format_string<A...> f, A&&... a) {
    LogError(fmt::format(f, std::forward<A>(a)...));
}

// Lines logged since the previous call (the record is then emptied).
std::vector<LogLine> TakeLines();
// Every line still in the record, oldest first, without emptying it.
std::vector<LogLine> PeekLines();
// True when some line in the record contains `needle`.
bool Contains(std::string_view needle);
void Clear();
// Echo to standard error (on by default; tests and the driver turn it down).
void SetEcho(bool on);
}  // namespace Debug

}  // namespace wm
