#include "game/services/RateUs.h"

#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Review.h"

namespace wm {

namespace {

// One asynchronous review operation as the routine waits on it. Shared with the service's
// callback, so an answer arriving after the routine has died writes somewhere harmless.
struct RequestOperation {
    bool done = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    std::optional<ReviewInfo> result;
};
struct LaunchOperation {
    bool done = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
};

}  // namespace

void RateUs::Awake() {
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void RateUs::ShowRateUs() { StartCoroutine(RateUsNow()); }

Routine RateUs::RateUsNow() {
    // 1. The client: the review service of the services object, held for the whole flow.
    std::shared_ptr<IReviewService> client = Engine::Current().services().review;
    if (!client) {
        Debug::LogError("RateUs: no review service is installed");
        co_return;
    }

    // 2. Request a review flow and wait for it.
    auto request = std::make_shared<RequestOperation>();
    client->RequestReviewFlow([request](ReviewErrorCode e, std::optional<ReviewInfo> info) {
        request->error = e;
        request->result = info;
        request->done = true;
    });
    // Named awaiters: a temporary one holding a closure does not survive the suspension with
    // this compiler (GCC 12).
    WaitUntil requestDone{[request] { return request->done; }};
    co_await requestDone;

    // 3. Any error ends the flow, quietly.
    if (request->error != ReviewErrorCode::NoError || !request->result) co_return;

    // 4. Launch it and wait until it is over; its outcome tells nothing worth acting on.
    auto launch = std::make_shared<LaunchOperation>();
    client->LaunchReviewFlow(*request->result, [launch](ReviewErrorCode e) {
        launch->error = e;
        launch->done = true;
    });
    WaitUntil launchDone{[launch] { return launch->done; }};
    co_await launchDone;
}

}  // namespace wm
