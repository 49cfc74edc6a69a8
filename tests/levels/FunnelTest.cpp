// tools/funnel on two phones' analytics (tests/levels/fixtures/funnel): the level events of
// both counted once each, every broken line named and skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/funnel.h"
#include "tools/level_bot.h"

namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(WM_SOURCE_ASSETS_DIR).parent_path() / "tests/levels/fixtures/funnel";

TEST(Funnel, CountsWinsAndFailsPerLevelAndSkipsBadLines) {
    auto c = wm::funnel::Read(
        {kFixtures / "phone1", kFixtures / "phone2" / "analytics.jsonl", kFixtures / "phone3"});
    ASSERT_EQ(c.rows.size(), 3u);
    EXPECT_EQ(c.rows[0].level, 1);
    EXPECT_EQ(c.rows[0].wins, 2);
    EXPECT_EQ(c.rows[0].fails, 0);
    EXPECT_EQ(c.rows[1].level, 2);
    EXPECT_EQ(c.rows[1].wins, 1);  // the second phone's copy of the same event counts once
    EXPECT_EQ(c.rows[1].fails, 2);
    EXPECT_EQ(c.rows[2].level, 10);
    EXPECT_EQ(c.rows[2].fails, 1);
    EXPECT_EQ(c.events, 6);
    EXPECT_EQ(c.copies, 1);
    EXPECT_EQ(c.others, 1);
    // One message per bad line, naming the file and line, and the missing folder.
    const char* expected[] = {
        "phone1/analytics.jsonl:5: not JSON",
        "phone1/analytics.jsonl:6: not JSON",
        "phone1/analytics.jsonl:8: Level_Win without an integer",
        "phone1/analytics.jsonl:9: Level_Faild without an integer",
        "phone1/analytics.jsonl:10: Level_Faild with \"Level\" 0 out of range",
        "phone1/analytics.jsonl:12: not an event",
        "phone2/analytics.jsonl:4: Level_Win without an integer",
        "phone3: no such file or folder"};
    ASSERT_EQ(c.problems.size(), std::size(expected));
    for (size_t i = 0; i < c.problems.size(); ++i)
        EXPECT_NE(c.problems[i].find(expected[i]), std::string::npos) << c.problems[i];

    // The table lines up with docs/levels.md's first columns, so it reads as an old curve.
    std::string md = wm::funnel::Table(c.rows);
    EXPECT_NE(md.find("| 2 | 3 | 33 % | 1 | 2 |"), std::string::npos) << md;
    EXPECT_NE(md.find("| 10 | 1 | 0 % | 0 | 1 |"), std::string::npos) << md;
    auto file = std::filesystem::temp_directory_path() / "wm-funnel-test.md";
    std::ofstream(file) << md;
    auto rates = wm::bot::ReadWinRates(file);
    std::filesystem::remove(file);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_FLOAT_EQ(rates[1], 1.f);
}

}  // namespace
