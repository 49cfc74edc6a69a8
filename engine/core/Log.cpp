#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <mutex>

namespace wm::Debug {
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

Record& R() {
    static Record r;
    return r;
}

void Add(LogLevel level, std::string_view msg) {
    Record& r = R();
    bool echo;
    {
        std::lock_guard lock(r.mu);
        r.lines.push_back({level, std::string(msg)});
        if (r.lines.size() > kMaxLines) r.lines.pop_front();
        echo = r.echo;
    }
    if (!echo) return;
    switch (level) {
        case LogLevel::Info:
            r.logger->info("{}", msg);
            break;
        case LogLevel::Warning:
            r.logger->warn("{}", msg);
            break;
        case LogLevel::Error:
            r.logger->error("{}", msg);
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

}  // namespace wm::Debug
