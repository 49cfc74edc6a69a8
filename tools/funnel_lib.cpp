/*
 * Turns analytics files into win and fail totals per level and formats them as a Markdown table.
 * Read passes each line through a chain of tests, where the first one that fails either names the
 * line as a problem or counts it as another event or a copy. The map of rows and the set of ids
 * are shared by all paths of one call, so totals and duplicate checks span folders. Table works on
 * the finished rows alone.
 */
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "tools/funnel.h"

namespace wm::funnel {

namespace fs = std::filesystem;

namespace {

// Also makes the narrowing from 64 bits to int in Read lossless.
constexpr int kMaxLevel = 1000000;

// A line as the message shows it: short, printable.
std::string Excerpt(const std::string& line) {
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 letter shows as two question marks.
    for (char c : line.substr(0, 60)) out += (c >= 32 && c < 127) ? c : '?';
    return line.size() > 60 ? out + "..." : out;
}

}  // namespace

Counts Read(const std::vector<fs::path>& paths) {
    Counts out;
    // Ordered by key, which is what puts the rows in level order at the end.
    std::map<int, Row> rows;
    std::unordered_set<std::string> ids;
    for (const fs::path& given : paths) {
        // With an error code the test does not throw; a path that does not exist counts as a file
        // and fails at the open below.
        std::error_code ec;
        bool folder = fs::is_directory(given, ec);
        fs::path file = folder ? given / "analytics.jsonl" : given;
        std::ifstream in(file);
        if (!in) {
            out.problems.push_back(folder ? fmt::format("{}: cannot read it", file.string())
                                          : fmt::format("{}: no such file or folder, or it "
                                                        "cannot be read",
                                                        given.string()));
            continue;
        }
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            // Blank lines are counted too, so the number in a message matches the line in the
            // file.
            ++n;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            auto bad = [&](const std::string& why) {
                out.problems.push_back(
                    fmt::format("{}:{}: {} ({}); skipped", file.string(), n, why, Excerpt(line)));
            };
            // The last argument turns exceptions off; a syntax error comes back as a discarded
            // value instead.
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) {
                bad("not JSON");
                continue;
            }
            if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
                bad("not an event (no \"name\")");
                continue;
            }
            const std::string name = j["name"].get<std::string>();
            bool win = name == "Level_Win", fail = name == "Level_Faild";
            if (!win && !fail) {
                ++out.others;
                continue;
            }
            auto params = j.find("params");
            if (params == j.end() || !params->is_object() || !params->contains("Level") ||
                !(*params)["Level"].is_number_integer()) {
                bad(fmt::format("{} without an integer \"Level\"", name));
                continue;
            }
            // Range is tested on 64 bits before the cast: 4294967297 cut to a 32-bit int would
            // pass as level 1.
            auto level = (*params)["Level"].get<std::int64_t>();
            if (level < 1 || level > kMaxLevel) {
                bad(fmt::format("{} with \"Level\" {} out of range", name, level));
                continue;
            }
            // A copy of an event already counted (the same id, in another folder or gathered
            // twice) is one event.
            if (auto id = j.find("id");
                id != j.end() && id->is_string() && !ids.insert(id->get<std::string>()).second) {
                // Ids enter the set only after the level has passed its checks, so a broken line
                // never claims one. An event without a string id cannot be matched and counts each
                // time.
                ++out.copies;
                continue;
            }
            Row& r = rows[static_cast<int>(level)];
            r.level = static_cast<int>(level);
            (win ? r.wins : r.fails) += 1;
            ++out.events;
        }
    }
    for (auto& [level, r] : rows) out.rows.push_back(r);
    return out;
}

std::string Table(const std::vector<Row>& rows) {
    std::string md = "| level | tries | won | wins | fails |\n|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        int tries = r.wins + r.fails;
        // 3 wins and 1 fail give 4 tries and "75 %"; a row without tries shows 0 instead of
        // dividing by zero.
        md += fmt::format("| {} | {} | {:.0f} % | {} | {} |\n", r.level, tries,
                          tries ? 100.0 * r.wins / tries : 0.0, r.wins, r.fails);
    }
    return md;
}

}  // namespace wm::funnel
