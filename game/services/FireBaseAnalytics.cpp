#include "game/services/FireBaseAnalytics.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdk/analytics/Analytics.h"

namespace wm {

void FireBaseAnalytics::Awake() {
    if (!I) {
        I = this;
        DontDestroyOnLoad(gameObject());
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void FireBaseAnalytics::Start() {
    if (I.Get() != this) return;  // a duplicate on its way out
    std::shared_ptr<IAnalytics> client = Engine::Current().services().analytics;
    if (!client) {
        Debug::LogError("FireBaseAnalytics: no analytics client is installed");
        return;
    }
    // Runs on the client's worker: only the shared app slot and the (thread-safe) log. The
    // client pointer is only used while the client itself is running this continuation.
    IAnalytics* raw = client.get();
    client->CheckAndFixDependenciesAsync([slot = app, raw](DependencyStatus status) {
        if (status == DependencyStatus::Available)
            slot.set(raw->DefaultApp());
        else
            Debug::LogErrorf("Could not resolve all analytics dependencies: {}",
                             DependencyStatusName(status));
    });
}

}  // namespace wm
