/*
 * Turns arbitrary bytes into valid UTF-8 text and keeps the process-wide debug log. The three log
 * functions funnel into Add, which escapes the message, stores it in a mutex-guarded record and,
 * while echo is on, writes it to standard error. Reading, clearing and switching the echo take the
 * same mutex. Excerpt does the escaping for both halves, while JsonTooDeepAt is a separate scan
 * that shares no state with them.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace wm {

namespace {
// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
size_t Utf8Length(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads s[0], so the view must not be empty; Excerpt ensures that by looping only while i <
    // text.size().
    unsigned char c = b(0);
    size_t n = c < 0x80                   ? 1
               : (c >= 0xC2 && c <= 0xDF) ? 2
               : (c >= 0xE0 && c <= 0xEF) ? 3
               : (c >= 0xF0 && c <= 0xF4) ? 4
                                          : 0;
    // A sequence cut off by the end of the text is refused: a final byte E9 announces three bytes,
    // gets 0 and is escaped.
    if (n == 0 || n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (n == 3 && c == 0xE0 && b(1) < 0xA0) return 0;
    if (n == 3 && c == 0xED && b(1) >= 0xA0) return 0;
    if (n == 4 && c == 0xF0 && b(1) < 0x90) return 0;
    if (n == 4 && c == 0xF4 && b(1) >= 0x90) return 0;
    return n;
}

void AppendHex(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
}
}  // namespace

std::string EscapeNonUtf8(std::string_view text) { return Excerpt(text, std::string::npos); }

std::string Excerpt(std::string_view text, size_t maxChars) {
    std::string out;
    size_t chars = 0, i = 0;
    while (i < text.size()) {
        // Tested only while input remains, so text of exactly maxChars characters gets no dots:
        // "hello" with 3 gives "hel...", with 5 it stays whole. An escaped byte counts as one
        // character although it writes four.
        if (chars == maxChars) return out + "...";
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text.substr(i));
        if (n == 0 || (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
            AppendHex(out, c);
            // Step over one byte only, so that a valid character right after a bad byte is still
            // recognised.
            i += 1;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
        ++chars;
    }
    return out;
}

// Both bracket kinds share one counter and are not matched against each other. For "[[1]]" with
// maxDepth 1 the second bracket raises depth to 2 and index 1 is returned.
size_t JsonTooDeepAt(std::string_view json, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            // Skip the escaped character, or an escaped quote would seem to end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

namespace Debug {
namespace {
// The record is bounded so a long run cannot grow it without limit.
constexpr size_t kMaxLines = 20000;

struct Record {
    std::mutex mu;
    std::deque<LogLine> lines;
    bool echo = true;
    std::shared_ptr<spdlog::logger> logger;
    Record() {
        logger = spdlog::stderr_color_mt("wobblemoor");
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    }
};

// Built on first use, so logging works even during static initialisation, and only once, as spdlog
// refuses a second logger of the same name.
Record& R() {
    static Record r;
    return r;
}

void Add(LogLevel level, std::string_view msg) {
    Record& r = R();
    bool echo;
    {
        std::lock_guard lock(r.mu);
        r.lines.push_back({level, EscapeNonUtf8(msg)});
        if (r.lines.size() > kMaxLines) r.lines.pop_front();
        // Copied under the lock so that the write to standard error happens outside it; lines from
        // two threads may therefore echo in a different order than they were recorded.
        echo = r.echo;
    }
    if (!echo) return;
    const std::string safe = EscapeNonUtf8(msg);
    switch (level) {
        case LogLevel::Info:
            r.logger->info("{}", safe);
            break;
        case LogLevel::Warning:
            r.logger->warn("{}", safe);
            break;
        case LogLevel::Error:
            r.logger->error("{}", safe);
            break;
    }
}
}  // namespace

void Log(std::string_view m) { Add(LogLevel::Info, m); }
void LogWarning(std::string_view m) { Add(LogLevel::Warning, m); }
void LogError(std::string_view m) { Add(LogLevel::Error, m); }

std::vector<LogLine> TakeLines() {
    std::lock_guard lock(R().mu);
    std::vector<LogLine> out(R().lines.begin(), R().lines.end());
    R().lines.clear();
    return out;
}

std::vector<LogLine> PeekLines() {
    std::lock_guard lock(R().mu);
    return {R().lines.begin(), R().lines.end()};
}

bool Contains(std::string_view needle) {
    std::lock_guard lock(R().mu);
    for (auto& l : R().lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

void Clear() {
    std::lock_guard lock(R().mu);
    R().lines.clear();
}

void SetEcho(bool on) {
    std::lock_guard lock(R().mu);
    R().echo = on;
}

}  // namespace Debug
}  // namespace wm
