// funnel: how real players fare per level, from the analytics of one or more data folders.
//   funnel [--markdown FILE] DIR_OR_FILE...
// Counts the "Level_Win" and "Level_Faild" events (parameter "Level") of each folder's
// analytics.jsonl and prints per level the tries, the win share, the wins and the fails, as a
// table in docs/levels.md's format (--markdown writes it to FILE as well; `level_bot --old FILE`
// then draws it beside the bot's curve). A broken line is named on standard error and skipped;
// an event seen twice (the same id) counts once. Exit code 1 when nothing could be read.
#include "tools/funnel.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    std::string markdown;
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--markdown" && i + 1 < a.size()) {
            markdown = a[++i];
        } else if (!a[i].empty() && a[i][0] == '-') {
            paths.clear();
            break;
        } else {
            paths.emplace_back(a[i]);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: funnel [--markdown FILE] DATA_DIR_OR_FILE...\n");
        return 2;
    }
    wm::funnel::Counts c = wm::funnel::Read(paths);
    for (auto& p : c.problems) std::fprintf(stderr, "funnel: %s\n", p.c_str());
    std::string table = wm::funnel::Table(c.rows);
    std::printf("%s", table.c_str());
    std::printf(
        "%d level events from %zu source(s); %d copies and %d other events not counted; "
        "%zu problem(s)\n",
        c.events, paths.size(), c.copies, c.others, c.problems.size());
    if (!markdown.empty()) {
        std::ofstream md(markdown);
        md << "# Levels as players play them\n\nWritten by `build/release/tools/funnel`: the "
              "\"Level_Win\" and \"Level_Faild\" events of players' analytics, per level.\n\n"
           << table;
        if (!md) {
            std::fprintf(stderr, "funnel: cannot write %s\n", markdown.c_str());
            return 1;
        }
    }
    return c.events == 0 && !c.problems.empty() ? 1 : 0;
}
