// The in-app review service: a request that may offer a review flow, and its launch. The
// desktop service answers as a phone without a store would, unless a simulated store is set;
// then the launch shows the game's own rating card through a presenter hook.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace wm {

// Error codes of the review flow. Values may be added at the end only.
enum class ReviewErrorCode {
    NoError,
    StoreNotFound,  // no store on the device (the desktop default)
    InvalidRequest,
    InvalidReviewInfo,  // a launch with a result that no request gave, or used twice
    Internal,
};
const char* ReviewErrorCodeName(ReviewErrorCode e);

// What a successful request hands to the launch. Opaque to the game.
struct ReviewInfo {
    std::uint64_t token = 0;
};

using ReviewRequestDone = std::function<void(ReviewErrorCode, std::optional<ReviewInfo>)>;
using ReviewLaunchDone = std::function<void(ReviewErrorCode)>;

class IReviewService {
  public:
    virtual ~IReviewService() = default;
    // Asks whether a review flow may be shown. `done` runs later on the main thread, with a
    // ReviewInfo exactly when the code is NoError.
    virtual void RequestReviewFlow(ReviewRequestDone done) = 0;
    // Runs the flow for `info`. `done` runs on the main thread once the flow is over; the code
    // says nothing about whether the player rated.
    virtual void LaunchReviewFlow(const ReviewInfo& info, ReviewLaunchDone done) = 0;
};

// Shows the rating card on the main thread and calls `dismissed` (once, from the main thread)
// when the player closes it.
using ReviewPresenter = std::function<void(std::function<void()> dismissed)>;

struct DesktopReviewSettings {
    bool simulatedStore = false;  // false: every request fails with StoreNotFound
};

struct ReviewCounts {
    int requests = 0;
    int launches = 0;
    int cardsShown = 0;
};

class DesktopReviewService final : public IReviewService {
  public:
    explicit DesktopReviewService(DesktopReviewSettings settings = {});
    // Main thread. Without a presenter (headless) a launch completes at once. The presenter
    // must stay callable until replaced; pass nullptr before what it captures goes away.
    void SetPresenter(ReviewPresenter presenter);
    ReviewCounts Counts() const;

    void RequestReviewFlow(ReviewRequestDone done) override;
    void LaunchReviewFlow(const ReviewInfo& info, ReviewLaunchDone done) override;

  private:
    mutable std::mutex mu_;
    DesktopReviewSettings settings_;
    ReviewPresenter presenter_;
    std::uint64_t nextToken_ = 1;
    std::set<std::uint64_t> issued_;  // tokens given by requests and not yet launched
    ReviewCounts counts_;
};

// Test double: requests and launches complete on the main thread with scripted codes.
class FakeReviewService final : public IReviewService {
  public:
    void SetRequestError(ReviewErrorCode e);
    void SetLaunchError(ReviewErrorCode e);
    ReviewCounts Counts() const;

    void RequestReviewFlow(ReviewRequestDone done) override;
    void LaunchReviewFlow(const ReviewInfo& info, ReviewLaunchDone done) override;

  private:
    mutable std::mutex mu_;
    ReviewErrorCode requestError_ = ReviewErrorCode::NoError;
    ReviewErrorCode launchError_ = ReviewErrorCode::NoError;
    std::uint64_t nextToken_ = 1;
    ReviewCounts counts_;
};

}  // namespace wm
