#include <gtest/gtest.h>

#include "game/content/Assets.h"
#include "game/content/LevelChecks.h"

using namespace wm;

namespace {

TEST(ShippedLevels, EveryLevelLoadsWithoutErrors) {
    std::vector<LevelError> errors;
    auto files = LevelFilesIn(AssetsDir() / "Levels", errors);
    EXPECT_GE(files.size(), 12u);
    for (auto& f : files) {
        auto e = CheckLevel(f);
        errors.insert(errors.end(), e.begin(), e.end());
    }
    for (auto& e : errors) ADD_FAILURE() << e.Text();
}

}  // namespace
