/*
 * Runs the rate-us coroutine through real game frames and checks what it leaves behind: request
 * and launch counts, log lines and whether its handle is still valid. The RateUsGame tests script
 * a FakeReviewService first and then boot, because Boot hands the service to the new game. The
 * RateUsProgram tests boot from settings instead, and the simulated store there puts up a rating
 * card that must be tapped away. Nothing advances by itself: a flow moves on only while a test
 * runs frames.
 */
#include "engine/platform/Review.h"
#include "game/services/RateUs.h"
#include "game/services/ReviewCard.h"
#include "tests/services/ServicesFixture.h"

namespace wm::test {
namespace {

class RateUsGame : public ServicesGame {
  public:
    // Routines the game itself still has running after three frames go into baseline, so a test
    // can expect baseline + 2 without knowing how many there are.
    void BootAndSettle() {
        Boot();
        game->Frames(3);
        baseline = game->engine().routines().Count();
    }
    RoutineHandle Start() { return RateUs::I->StartCoroutine(RateUs::I->RateUsNow()); }
    size_t baseline = 0;
};

TEST_F(RateUsGame, RequestErrorEndsTheFlowSilently) {
    review->SetRequestError(ReviewErrorCode::StoreNotFound);
    BootAndSettle();
    // Drops the lines logged while booting, so the empty log checked at the end speaks for the
    // flow alone.
    Debug::Clear();
    RoutineHandle h = Start();
    EXPECT_TRUE(h.IsValid());  // waiting for the answer
    game->Frames(2);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(review->Counts().requests, 1);
    EXPECT_EQ(review->Counts().launches, 0);
    EXPECT_TRUE(Debug::PeekLines().empty());
}

TEST_F(RateUsGame, SuccessfulRequestIsLaunchedAndTheLaunchOutcomeIgnored) {
    for (ReviewErrorCode launchError : {ReviewErrorCode::NoError, ReviewErrorCode::Internal}) {
        // A new fake starts its counts at zero, which lets the second round expect one launch
        // again. It has to be in place before the boot, which replaces the previous round's game.
        review = std::make_shared<FakeReviewService>();
        review->SetLaunchError(launchError);
        BootAndSettle();
        Debug::Clear();
        RoutineHandle h = Start();
        game->Frames(1);
        EXPECT_TRUE(h.IsValid());  // the launch is out
        EXPECT_EQ(review->Counts().launches, 1);
        game->Frames(1);
        EXPECT_FALSE(h.IsValid());
        EXPECT_TRUE(Debug::PeekLines().empty()) << ReviewErrorCodeName(launchError);
    }
}

TEST_F(RateUsGame, TwoStartsRunSideBySideWithTheirOwnRequests) {
    BootAndSettle();
    Start();
    // Starts a flow of its own without returning a handle, so the routine count is what shows that
    // both are running.
    RateUs::I->ShowRateUs();
    EXPECT_EQ(game->engine().routines().Count(), baseline + 2);
    game->Frames(3);
    EXPECT_EQ(review->Counts().requests, 2);
    EXPECT_EQ(review->Counts().launches, 2);
    EXPECT_EQ(game->engine().routines().Count(), baseline);
    auto s = game->State()["review"];
    EXPECT_EQ(s["requests"], 2);
    EXPECT_EQ(s["launches"], 2);
}

TEST_F(RateUsGame, ReloadEndsARunningFlowAndTheNewSceneHasItsOwnPrompt) {
    BootAndSettle();
    // By id: the new prompt may well be allocated where the old one was.
    ObjectId first = RateUs::I.id();
    RoutineHandle h = Start();
    game->Do("key space");
    game->Frames(2);
    EXPECT_FALSE(h.IsValid());
    ASSERT_TRUE(RateUs::I);
    EXPECT_FALSE(RateUs::I.id() == first);
}

// The desktop service with a simulated store shows the rating card; closing it ends the flow.
TEST(RateUsProgram, SimulatedStoreShowsTheCardUntilThePlayerClosesIt) {
    TempDir dir;
    ProgramGame g(dir.path(), {"review.store=simulated"});
    g.Frames(3);
    RoutineHandle h = RateUs::I->StartCoroutine(RateUs::I->RateUsNow());
    g.Frames(3);
    auto s = g.Section("review");
    EXPECT_EQ(s["cardUp"], true);
    EXPECT_EQ(s["cardsShown"], 1);
    // The fake's flow is over after two frames; here the open card keeps it alive past three.
    EXPECT_TRUE(h.IsValid());

    g.Do("tap ReviewStar4");
    // A star only sets the rating. The card stays up until it is submitted.
    ASSERT_TRUE(ReviewCard::Shown);
    EXPECT_EQ(ReviewCard::Shown->rating, 4);
    g.Do("tap ReviewSubmitButton");
    g.Frames(2);
    EXPECT_EQ(g.Section("review")["cardUp"], false);
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(Debug::Contains("Review card: 4 star(s) given"));

    // "Not now" ends it the same way; without a store setting the request simply fails.
    h = RateUs::I->StartCoroutine(RateUs::I->RateUsNow());
    g.Frames(3);
    g.Do("tap ReviewNotNowButton");
    g.Frames(2);
    EXPECT_FALSE(h.IsValid());
    // The count runs on through the whole game: one launch for the submitted card, one for the
    // declined one.
    EXPECT_EQ(g.Section("review")["launches"], 2);
}

TEST(RateUsProgram, WithoutAStoreNothingIsLaunched) {
    TempDir dir;
    ProgramGame g(dir.path(), {"review.bogus=1"});
    g.Frames(3);
    EXPECT_TRUE(Debug::Contains("--set review.bogus: unknown setting"));
    RoutineHandle h = RateUs::I->StartCoroutine(RateUs::I->RateUsNow());
    g.Frames(3);
    EXPECT_FALSE(h.IsValid());
    auto s = g.Section("review");
    // The failed request still counts as made; it just never leads to a launch.
    EXPECT_EQ(s["requests"], 1);
    EXPECT_EQ(s["launches"], 0);
    EXPECT_EQ(s["cardUp"], false);
}

}  // namespace
}  // namespace wm::test
