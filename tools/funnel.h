// funnel: real players' results per level, from the analytics files of data folders (each event a
// JSON line of <data dir>/analytics.jsonl, engine/sdk/analytics/DurableAnalytics.h), in the
// table format of docs/levels.md, so they can be laid next to the player bot's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wm::funnel {

struct Row {
    int level = 0;
    int wins = 0, fails = 0;  // "Level_Win" and "Level_Faild" events
};

struct Counts {
    std::vector<Row> rows;              // by level
    std::vector<std::string> problems;  // one per bad line or unreadable file, "file:line: why"
    int events = 0;                     // level events counted
    int copies = 0;                     // events seen before (the same id), not counted again
    int others = 0;                     // other events, not counted
};

// Reads each path's analytics.jsonl (a folder) or the file itself. A broken line is named in
// `problems` and skipped.
Counts Read(const std::vector<std::filesystem::path>& paths);

// The table: level, tries (wins + fails), won (the win share), wins, fails.
std::string Table(const std::vector<Row>& rows);

}  // namespace wm::funnel
