#include "engine/core/Engine.h"
#include "game/ads/AdMob.h"
#include "game/ads/AdScreens.h"
#include "game/ads/AdsManager.h"
#include "game/ads/EngineAdsManager.h"
#include "game/ads/FBAds.h"
#include "game/scene/SceneParts.h"
#include "game/services/FireBaseAnalytics.h"
#include "game/services/FireBaseEventsManager.h"
#include "game/services/FireBaseRemort.h"
#include "game/services/NotifiacationManger.h"
#include "game/services/RateUs.h"

namespace wm {

void BuildServiceObjects(Scene& scene) {
    BuildSoundManager(scene);

    // ---- Adverts ----
    // The mediation manager keeps its object across reloads; the three network adapters are
    // its children, so they live as long. The test-advert screens are a canvas of their own.
    {
        auto& manager = scene.CreateGameObject("AdsManager");
        manager.AddComponent<AdsManager>();
        scene.CreateGameObject("AdMob", &manager.transform()).AddComponent<AdMob>();
        scene.CreateGameObject("EngineAdsManager", &manager.transform())
            .AddComponent<EngineAdsManager>();
        scene.CreateGameObject("FBAds", &manager.transform()).AddComponent<FBAds>();
        BuildAdScreens(scene);
    }
    // ---- end of adverts ----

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
