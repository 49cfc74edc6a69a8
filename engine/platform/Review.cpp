/*
 * Answers review requests and launches by posting callbacks to the main thread, for a desktop
 * service and a scripted fake. In the desktop service a request issues a token, and a launch must
 * hand that token back, which uses it up before a presenter shows the card. Each service guards
 * its counters and settings with its own mu_, and both post while holding it, so callbacks must
 * run from the queue and not inside the call.
 */
#include "engine/platform/Review.h"

#include <atomic>
#include <memory>

#include "engine/core/MainThread.h"

namespace wm {
namespace {
void PostRequestDone(ReviewRequestDone done, ReviewErrorCode e, std::optional<ReviewInfo> info) {
    MainThread::Post([done = std::move(done), e, info] {
        // An empty callback is allowed; calling an empty std::function would throw.
        if (done) done(e, info);
    });
}

void PostLaunchDone(ReviewLaunchDone done, ReviewErrorCode e) {
    MainThread::Post([done = std::move(done), e] {
        if (done) done(e);
    });
}
}  // namespace

const char* ReviewErrorCodeName(ReviewErrorCode e) {
    switch (e) {
        case ReviewErrorCode::NoError:
            return "NoError";
        case ReviewErrorCode::StoreNotFound:
            return "StoreNotFound";
        case ReviewErrorCode::InvalidRequest:
            return "InvalidRequest";
        case ReviewErrorCode::InvalidReviewInfo:
            return "InvalidReviewInfo";
        case ReviewErrorCode::Internal:
            return "Internal";
    }
    // Reached only by a value outside the enumerators.
    return "Internal";
}

// ---- DesktopReviewService ----

DesktopReviewService::DesktopReviewService(DesktopReviewSettings settings) : settings_(settings) {}

void DesktopReviewService::SetPresenter(ReviewPresenter presenter) {
    std::lock_guard lock(mu_);
    presenter_ = std::move(presenter);
}

ReviewCounts DesktopReviewService::Counts() const {
    std::lock_guard lock(mu_);
    return counts_;
}

void DesktopReviewService::RequestReviewFlow(ReviewRequestDone done) {
    std::lock_guard lock(mu_);
    ++counts_.requests;
    if (!settings_.simulatedStore) {
        PostRequestDone(std::move(done), ReviewErrorCode::StoreNotFound, std::nullopt);
        return;
    }
    // Tokens start at 1, so a default ReviewInfo with token 0 never matches an issued one.
    ReviewInfo info{nextToken_++};
    issued_.insert(info.token);
    PostRequestDone(std::move(done), ReviewErrorCode::NoError, info);
}

void DesktopReviewService::LaunchReviewFlow(const ReviewInfo& info, ReviewLaunchDone done) {
    ReviewPresenter presenter;
    {
        std::lock_guard lock(mu_);
        ++counts_.launches;
        // Erasing checks and consumes the token in one step: launching token 1 twice finds it the
        // first time and gives InvalidReviewInfo the second.
        if (issued_.erase(info.token) == 0) {
            PostLaunchDone(std::move(done), ReviewErrorCode::InvalidReviewInfo);
            return;
        }
        // Copied under the lock and used after its release; a later SetPresenter affects later
        // launches only.
        presenter = presenter_;
        if (presenter) ++counts_.cardsShown;
    }
    if (!presenter) {
        PostLaunchDone(std::move(done), ReviewErrorCode::NoError);
        return;
    }
    // The card is shown from the main-thread queue, like every other service answer, and the
    // flow ends when the player closes it (only the first close counts).
    MainThread::Post([presenter = std::move(presenter), done = std::move(done)]() mutable {
        // Shared by all copies of the dismissed callback. exchange returns the previous value, so
        // the first close sees false and reports, and later ones see true and do nothing.
        auto closed = std::make_shared<std::atomic<bool>>(false);
        presenter([closed, done = std::move(done)] {
            if (!closed->exchange(true)) PostLaunchDone(done, ReviewErrorCode::NoError);
        });
    });
}

// ---- FakeReviewService ----

void FakeReviewService::SetRequestError(ReviewErrorCode e) {
    std::lock_guard lock(mu_);
    requestError_ = e;
}

void FakeReviewService::SetLaunchError(ReviewErrorCode e) {
    std::lock_guard lock(mu_);
    launchError_ = e;
}

ReviewCounts FakeReviewService::Counts() const {
    std::lock_guard lock(mu_);
    return counts_;
}

void FakeReviewService::RequestReviewFlow(ReviewRequestDone done) {
    std::lock_guard lock(mu_);
    ++counts_.requests;
    std::optional<ReviewInfo> info;
    // A token is used up only on success, which keeps the rule that info comes exactly with
    // NoError.
    if (requestError_ == ReviewErrorCode::NoError) info = ReviewInfo{nextToken_++};
    PostRequestDone(std::move(done), requestError_, info);
}

// The token is not checked here; the scripted code alone decides the answer. It is read at the
// call, so changing it afterwards does not alter an answer already posted.
void FakeReviewService::LaunchReviewFlow(const ReviewInfo&, ReviewLaunchDone done) {
    std::lock_guard lock(mu_);
    ++counts_.launches;
    PostLaunchDone(std::move(done), launchError_);
}

}  // namespace wm
