/*
 * Drives a review service through its two asynchronous steps, request then launch, and checks
 * which code each step reports and when it arrives. Start chains the steps and stores the results
 * in a Flow, whose fields stay empty until MainThread::Drain has run the matching completion. The
 * tests therefore call the service, drain, and only then read the codes. The desktop service is
 * run without a store, with a simulated one and with no presenter set; the fake is run with
 * scripted errors.
 */
#include <gtest/gtest.h>

#include "engine/core/MainThread.h"
#include "engine/platform/Review.h"

namespace wm {
namespace {

struct Flow {
    std::optional<ReviewErrorCode> requestCode, launchCode;
    std::optional<ReviewInfo> info;
};

// Request, then launch on success, the way the game's review routine does.
void Start(IReviewService& s, Flow& f) {
    // The callbacks keep references to both arguments, so the service and the Flow must live until
    // the drain that runs them.
    s.RequestReviewFlow([&s, &f](ReviewErrorCode e, std::optional<ReviewInfo> info) {
        f.requestCode = e;
        f.info = info;
        // A failed request carries no info to dereference below, and launchCode then stays empty.
        if (e != ReviewErrorCode::NoError) return;
        s.LaunchReviewFlow(*info, [&f](ReviewErrorCode le) { f.launchCode = le; });
    });
}

class ReviewTest : public ::testing::Test {
  protected:
    // Drain is static, so work left by another test would otherwise run in the middle of this one.
    void SetUp() override { MainThread::Drain(); }
    void TearDown() override { MainThread::Drain(); }
};

TEST_F(ReviewTest, WithoutAStoreTheRequestFailsAndNothingIsLaunched) {
    DesktopReviewService s;
    int shown = 0;
    s.SetPresenter([&](const std::function<void()>&) { ++shown; });
    Flow f;
    Start(s, f);
    EXPECT_FALSE(f.requestCode) << "completions wait for the main thread";
    MainThread::Drain();
    EXPECT_EQ(f.requestCode, ReviewErrorCode::StoreNotFound);
    EXPECT_FALSE(f.info);
    // A launch started by mistake in the first drain would report its code in this one.
    MainThread::Drain();
    EXPECT_FALSE(f.launchCode);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(s.Counts().launches, 0);
}

TEST_F(ReviewTest, SimulatedStoreShowsTheCardAndCompletesWhenItIsClosed) {
    DesktopReviewService s({.simulatedStore = true});
    std::vector<std::function<void()>> cards;
    s.SetPresenter([&](std::function<void()> dismissed) {
        EXPECT_TRUE(MainThread::IsMainThread());
        cards.push_back(std::move(dismissed));
    });
    Flow a, b;
    Start(s, a);
    Start(s, b);  // two flows side by side: two requests, two cards
    // A completion may queue the next step, so several passes run before the cards are counted.
    for (int i = 0; i < 3; ++i) MainThread::Drain();
    EXPECT_EQ(a.requestCode, ReviewErrorCode::NoError);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_FALSE(a.launchCode) << "the launch lasts until the card is closed";
    cards[0]();
    cards[0]();  // a second close changes nothing
    MainThread::Drain();
    EXPECT_EQ(a.launchCode, ReviewErrorCode::NoError);
    // Closing one card must finish only the flow it belongs to.
    EXPECT_FALSE(b.launchCode);
    cards[1]();
    MainThread::Drain();
    EXPECT_EQ(b.launchCode, ReviewErrorCode::NoError);
    ReviewCounts c = s.Counts();
    EXPECT_EQ(c.requests, 2);
    EXPECT_EQ(c.cardsShown, 2);
}

TEST_F(ReviewTest, HeadlessLaunchCompletesAtOnceAndResultsAreSingleUse) {
    DesktopReviewService s({.simulatedStore = true});
    Flow f;
    Start(s, f);
    MainThread::Drain();
    MainThread::Drain();
    EXPECT_EQ(f.launchCode, ReviewErrorCode::NoError);
    std::optional<ReviewErrorCode> again, forged;
    // The launch inside Start has already spent this info, so it must be refused just like the
    // made-up one on the next call.
    s.LaunchReviewFlow(*f.info, [&](ReviewErrorCode e) { again = e; });
    s.LaunchReviewFlow(ReviewInfo{999}, [&](ReviewErrorCode e) { forged = e; });
    MainThread::Drain();
    EXPECT_EQ(again, ReviewErrorCode::InvalidReviewInfo);
    EXPECT_EQ(forged, ReviewErrorCode::InvalidReviewInfo);
}

TEST_F(ReviewTest, FakeAnswersWithTheScriptedCodes) {
    FakeReviewService fake;
    fake.SetRequestError(ReviewErrorCode::Internal);
    Flow f;
    Start(fake, f);
    MainThread::Drain();
    EXPECT_EQ(f.requestCode, ReviewErrorCode::Internal);
    fake.SetRequestError(ReviewErrorCode::NoError);
    fake.SetLaunchError(ReviewErrorCode::InvalidRequest);
    Flow g;
    Start(fake, g);
    MainThread::Drain();
    MainThread::Drain();
    EXPECT_EQ(g.launchCode, ReviewErrorCode::InvalidRequest);
    // Both flows made a request, but the first stopped at Internal, which leaves one launch.
    EXPECT_EQ(fake.Counts().requests, 2);
    EXPECT_EQ(fake.Counts().launches, 1);
}

}  // namespace
}  // namespace wm
