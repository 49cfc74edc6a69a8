#include "engine/core/Engine.h"
#include "game/content/SceneParts.h"
#include "game/services/FireBaseAnalytics.h"
#include "game/services/FireBaseEventsManager.h"
#include "game/services/FireBaseRemort.h"
#include "game/services/NotifiacationManger.h"
#include "game/services/RateUs.h"

namespace wm {

void BuildServiceObjects(Scene& scene) {
    BuildSoundManager(scene);

    // ---- Analytics, remote configuration, daily reminder, review prompt ----
    // The analytics start-up survives reloads (later copies remove themselves); the others
    // live with the scene, so every load fetches the remote values again.
    scene.CreateGameObject("FireBaseAnalytics").AddComponent<FireBaseAnalytics>();
    scene.CreateGameObject("FireBaseEventsManager").AddComponent<FireBaseEventsManager>();
    scene.CreateGameObject("FireBaseRemort").AddComponent<FireBaseRemort>();
    scene.CreateGameObject("NotifiacationManger").AddComponent<NotifiacationManger>();
    scene.CreateGameObject("RateUs").AddComponent<RateUs>();
    // ---- end of analytics, remote configuration, reminder, review ----
}

}  // namespace wm
