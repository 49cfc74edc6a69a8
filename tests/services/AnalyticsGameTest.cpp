/*
 * Plays the game through the services fixture and checks which analytics events reach the client
 * and how the start-up dependency check behaves. Events go through the current scene's events
 * manager, while the object that runs the check survives scene reloads. The last test uses the
 * whole program instead and reads the events back from its JSON state.
 */
#include "game/services/FireBaseAnalytics.h"
#include "game/services/FireBaseEventsManager.h"
#include "tests/services/ServicesFixture.h"

namespace wm::test {
namespace {

// Builds an expected event whose Level is a 64-bit integer, for comparison with what the client
// logged.
AnalyticsEvent LevelEvent(const char* name, int level) {
    return {name, {{"Level", static_cast<std::int64_t>(level)}}};
}

using AnalyticsGame = ServicesGame;

TEST_F(AnalyticsGame, LevelEventsReachTheClientWithTheIntegerLevel) {
    Boot();
    game->Frames(2);
    FireBaseEventsManager::I->LevelComplete(7);
    for (int i = 0; i < 3; ++i) {
        // The instance is looked up again on each pass because the reload below replaces it. One
        // win and three losses give the four events expected.
        FireBaseEventsManager::I->GameOver(8);
        game->Do("key space");  // each scene load has its own events manager
        game->Frames(2);
    }
    EXPECT_EQ(
        analytics->EventsLogged(),
        (std::vector<AnalyticsEvent>{LevelEvent("Level_Win", 7), LevelEvent("Level_Faild", 8),
                                     LevelEvent("Level_Faild", 8), LevelEvent("Level_Faild", 8)}));
}

TEST_F(AnalyticsGame, DependencyCheckRunsOnceAndContinuesOnTheClientsWorker) {
    // Holds the check open, so the test can see the app still unset before completing it by hand.
    analytics->SetCompleteChecksAtOnce(false);
    Boot();
    game->Frames(2);
    ASSERT_TRUE(FireBaseAnalytics::I);
    // Kept as a raw pointer so that identity can be compared after the reloads.
    FireBaseAnalytics* first = FireBaseAnalytics::I.Get();
    EXPECT_FALSE(first->app);

    // No frame runs in between: the continuation did not wait for the main thread.
    ASSERT_EQ(analytics->CompletePendingChecks(), 1);
    EXPECT_EQ(first->app.get(), analytics->DefaultApp());

    // Reloads keep the one start-up object and do not check again.
    for (int i = 0; i < 2; ++i) {
        game->Do("key space");
        game->Frames(2);
    }
    EXPECT_EQ(FireBaseAnalytics::I.Get(), first);
    EXPECT_EQ(analytics->ChecksRequested(), 1);
    EXPECT_EQ(game->engine().FindObjectsOfType<FireBaseAnalytics>().size(), 1u);
}

TEST_F(AnalyticsGame, UnresolvedDependenciesAreLoggedAndEventsStillGo) {
    analytics->SetDependencyStatus(DependencyStatus::UnavailableMissing);
    Boot();
    game->Frames(2);
    // A failed check leaves the app unset, yet the event below is still logged, so sending does
    // not depend on it.
    EXPECT_FALSE(FireBaseAnalytics::I->app);
    EXPECT_EQ(ErrorLines(),
              std::vector<std::string>{"Could not resolve all analytics dependencies: "
                                       "UnavailableMissing"});
    FireBaseEventsManager::I->LevelComplete(1);
    EXPECT_EQ(analytics->EventsLogged().size(), 1u);
}

// The stand-in the program runs with, end to end through the driver's state.
TEST(AnalyticsProgram, StateShowsTheEventsSent) {
    TempDir dir;
    ProgramGame g(dir.path(), {});
    g.Frames(3);
    FireBaseEventsManager::I->LevelComplete(3);
    FireBaseEventsManager::I->GameOver(4);
    // The section carries both the list of events and a separate count, and the two have to agree.
    auto s = g.Section("analytics");
    ASSERT_EQ(s["events"].size(), 2u);
    EXPECT_EQ(s["events"][0], (nlohmann::json{{"name", "Level_Win"}, {"params", {{"Level", 3}}}}));
    EXPECT_EQ(s["events"][1],
              (nlohmann::json{{"name", "Level_Faild"}, {"params", {{"Level", 4}}}}));
    EXPECT_EQ(s["logged"], 2);
}

}  // namespace
}  // namespace wm::test
