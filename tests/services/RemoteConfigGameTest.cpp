/*
 * Checks how a number fetched from remote config reaches Helper::ShowIntertisilaAdsNumber. A scene
 * load starts a fetch, its completion stores the number, and the activation is reported a frame
 * later. The fake server is therefore given its values, clock or failures before the boot or
 * reload that should see them, and frames are then run to deliver the answers. The stored number
 * and the log lines are what the tests compare.
 */
#include <optional>

#include "engine/platform/Notifications.h"
#include "game/core/Helper.h"
#include "game/services/FireBaseRemort.h"
#include "tests/services/ServicesFixture.h"

namespace wm::test {
namespace {

using namespace std::chrono_literals;

class RemoteConfigGame : public ServicesGame {
  public:
    // Puts `values` on the server, reloads the scene and lets the fetch complete.
    void ReloadWith(ConfigValues values) {
        // The values go in before the key press, because the reload it causes starts the fetch.
        remote->SetServerValues(std::move(values));
        game->Do("key space");
        // Storing and the activation report take a frame each; the third frame is slack.
        game->Frames(3);
    }
    int Stored() { return Helper::ShowIntertisilaAdsNumber; }
};

TEST_F(RemoteConfigGame, FetchStoresTheFrequencyBeforeTheActivationIsReported) {
    const SystemTime fetchedAt = LocalTime(2025, 6, 1, 9, 15);
    // The clock is captured by reference, so fetchedAt has to stay in scope while the game runs
    // frames.
    remote->SetClock([&] { return fetchedAt; });
    remote->SetServerValues({{"Show_Intertisil_Ads", "3"}});
    Boot();
    // The fetch is already under way when Boot returns, before the test has run a frame.
    EXPECT_EQ(remote->FetchesStarted(), 1);

    // The fetch's completion stores at once; the activation reports a frame later.
    game->Frames(1);
    EXPECT_EQ(Stored(), 3);
    EXPECT_EQ(LogLinesWith("Fetch"), std::vector<std::string>{"Fetch completed successfully!"});
    EXPECT_TRUE(LogLinesWith("Remote data loaded").empty());
    game->Frames(1);
    EXPECT_EQ(LogLinesWith("Remote data loaded"),
              std::vector<std::string>{"Remote data loaded and ready (last fetch time " +
                                       FormatLocalTime(fetchedAt) + ")."});
    EXPECT_EQ(remote->ActivationsRequested(), 1);

    // Every scene load fetches again: "5" replaces it.
    ReloadWith({{"Show_Intertisil_Ads", "5"}});
    EXPECT_EQ(remote->FetchesStarted(), 2);
    EXPECT_EQ(Stored(), 5);
    EXPECT_EQ(game->State()["helper"]["ShowIntertisilaAdsNumber"], 5);
}

TEST_F(RemoteConfigGame, OnlyAWhole32BitNumberIsStored) {
    Boot();
    game->Frames(2);
    // Surrounding white space and a single sign directly before the digits are accepted, so " +7 "
    // gives 7 while "+ 3" and "+-3" are refused. The limits are tested on both sides: 2147483647
    // is stored and 2147483648, one more, is not.
    const struct {
        std::optional<std::string> value;  // unset: the server has no such key
        std::optional<int> stored;         // unset: the earlier number stays
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
        {" +7 ", 7},
        {"\t12\n", 12},
        {"-4", -4},
        {"0", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"+-3", std::nullopt},
        {"+ 3", std::nullopt},
        {"7 7", std::nullopt},
        {"3.0", std::nullopt},
        {"0x10", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"\xEF\xBC\x93", std::nullopt},  // a full-width digit three
    };
    for (auto& c : cases) {
        // No row stores 42, so finding it afterwards proves the number was left alone. It is set
        // again for each row, or the previous row's result would pass for an untouched number.
        Helper::ShowIntertisilaAdsNumber = 42;
        ConfigValues values;
        // An unset value leaves the key out altogether, which is a different case from the empty
        // string in the second row.
        if (c.value) values["Show_Intertisil_Ads"] = *c.value;
        ReloadWith(values);
        EXPECT_EQ(Stored(), c.stored.value_or(42))
            << "value '" << c.value.value_or("(none)") << "'";
    }
}

TEST_F(RemoteConfigGame, MalformedValueIsLoggedAsAnErrorAMissingKeyIsNot) {
    remote->SetServerValues({{"Show_Intertisil_Ads", "abc"}});
    Boot();
    game->Frames(2);
    EXPECT_EQ(Stored(), 1);  // the stored default
    auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Show_Intertisil_Ads"), std::string::npos);
    EXPECT_NE(errors[0].find("abc"), std::string::npos);

    // The first load's error has to be cleared, since ErrorLines reads everything recorded so far.
    Debug::Clear();
    ReloadWith({{"Other_Key", "3"}});
    EXPECT_EQ(Stored(), 1);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(RemoteConfigGame, EachOutcomeLogsItsLinesInOrderAndOnlySuccessStores) {
    const SystemTime until = LocalTime(2025, 6, 1, 10, 30);
    // The end time matters just for the throttled row; the others leave it at the clock's epoch.
    auto failed = [](TaskOutcome outcome, LastFetchStatus status, FetchFailureReason reason,
                     SystemTime throttledEnd = {}) {
        FakeFetch f;
        f.outcome = outcome;
        f.status = status;
        f.reason = reason;
        f.throttledEndTime = throttledEnd;
        return f;
    };
    // A faulted or cancelled fetch logs its outcome first and then a line for the client's status.
    // The Invalid reason has no second line.
    const struct {
        FakeFetch fetch;
        std::vector<std::string> lines;
    } cases[] = {
        {failed(TaskOutcome::Faulted, LastFetchStatus::Failure, FetchFailureReason::Throttled,
                until),
         {"Fetch encountered an error.", "Fetch throttled until " + FormatLocalTime(until)}},
        {failed(TaskOutcome::Faulted, LastFetchStatus::Failure, FetchFailureReason::Error),
         {"Fetch encountered an error.", "Fetch failed for unknown reason"}},
        {failed(TaskOutcome::Faulted, LastFetchStatus::Failure, FetchFailureReason::Invalid),
         {"Fetch encountered an error."}},
        {failed(TaskOutcome::Cancelled, LastFetchStatus::Pending, FetchFailureReason::Error),
         {"Fetch canceled.", "Latest Fetch call still pending."}},
    };
    // A successful load comes first, to show that storing works in this setup. After that the
    // numbers tell the results apart: 9 is the old value, 8 the one on the server and 2 the one
    // that must survive.
    remote->SetServerValues({{"Show_Intertisil_Ads", "9"}});
    Boot();
    game->Frames(3);
    ASSERT_EQ(Stored(), 9);
    for (auto& c : cases) {
        Helper::ShowIntertisilaAdsNumber = 2;
        remote->SetServerValues({{"Show_Intertisil_Ads", "8"}});
        // The script applies to the next fetch, so it has to be set before the reload that starts
        // it.
        remote->ScriptNextFetch(c.fetch);
        Debug::Clear();
        game->Do("key space");
        game->Frames(3);
        // The matching lines are collected in log order and compared as a whole, so a missing,
        // extra or swapped line fails the row.
        std::vector<std::string> lines;
        for (auto& l : Debug::PeekLines())
            if (l.text.rfind("Fetch", 0) == 0 || l.text.rfind("Latest", 0) == 0 ||
                l.text.rfind("Remote data", 0) == 0)
                lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Stored(), 2) << c.lines.back();
    }
}

TEST_F(RemoteConfigGame, FetchStartedBeforeAReloadStillCompletes) {
    // With completions held, fetches stay out until CompleteFetches releases them, which lets two
    // overlap.
    remote->SetHoldCompletions(true);
    remote->SetServerValues({{"Show_Intertisil_Ads", "3"}});
    Boot();
    game->Do("key space");  // a second load while the first fetch is out
    game->Frames(1);
    EXPECT_EQ(remote->FetchesStarted(), 2);

    // The first answer arrives while the second is still out: the client reports pending, yet
    // this fetch succeeded and stores its value.
    ASSERT_EQ(remote->CompleteFetches(1), 1);
    game->Frames(1);
    EXPECT_EQ(LogLinesWith("Latest Fetch call still pending.").size(), 1u);
    EXPECT_EQ(Stored(), 3);

    // The second fetch began while the server still held 3, yet 6 is expected: what counts is the
    // server's value when the fetch completes, not when it starts.
    remote->SetServerValues({{"Show_Intertisil_Ads", "6"}});
    ASSERT_EQ(remote->CompleteFetches(1), 1);
    game->Frames(2);
    EXPECT_EQ(Stored(), 6);
    // One line for each of the two fetches, so the reload did not cancel the first.
    EXPECT_EQ(LogLinesWith("Fetch completed successfully!").size(), 2u);
}

TEST_F(RemoteConfigGame, FatchDataFetchesOnlyForTheRegisteredInstance) {
    Boot();
    game->Frames(2);
    ASSERT_TRUE(FireBaseRemort::I);
    EXPECT_TRUE(FireBaseRemort::I->isFatchdependancy);
    // The boot made the first fetch and this call makes the second.
    FireBaseRemort::I->FatchData();
    EXPECT_EQ(remote->FetchesStarted(), 2);
    FireBaseRemort::I->isFatchdependancy = false;
    // With the flag down the call does nothing, so the count stays at 2.
    FireBaseRemort::I->FatchData();
    EXPECT_EQ(remote->FetchesStarted(), 2);
}

}  // namespace
}  // namespace wm::test
