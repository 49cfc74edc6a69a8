/*
 * Sends level results to the analytics client as events that carry the level number. LevelComplete
 * and GameOver differ only in the event name and share LogLevelEvent. The client is looked up on
 * every call, so none is kept here between events.
 */
#include "game/services/FireBaseEventsManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/sdk/analytics/Analytics.h"

namespace wm {

void FireBaseEventsManager::Awake() {
    if (!I) {
        I = this;
    } else if (I.Get() != this) {
        Destroy(&gameObject());
    }
}

void FireBaseEventsManager::LevelComplete(int level) { LogLevelEvent("Level_Win", level); }

void FireBaseEventsManager::GameOver(int level) { LogLevelEvent("Level_Faild", level); }

void FireBaseEventsManager::LogLevelEvent(const char* eventName, int level) {
    // Sent whatever the dependency check said: the client keeps what it cannot deliver yet.
    IAnalytics* client = Engine::Current().services().analytics.get();
    // Without a client the event is dropped and logged, not stored for later.
    if (!client) {
        Debug::LogErrorf("FireBaseEventsManager: no analytics client; {} not sent", eventName);
        return;
    }
    client->LogEvent(eventName, {{"Level", static_cast<std::int64_t>(level)}});
}

}  // namespace wm
