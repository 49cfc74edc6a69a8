// The engine's one services object: what lies under the game's managers (the store,
// audio, haptics, the outside services). The program fills it with the stand-ins, a test
// with fakes, in one place. Only names are declared here; each module defines its type.
#pragma once

#include <memory>

namespace wm {

class IPrefStore;
class IAudioDevice;
class IHaptics;
class IAnalytics;
class IRemoteConfig;
class INotificationService;
class IReviewService;
struct AdServices;
class ScreenProjector;

struct Services {
    std::shared_ptr<IPrefStore> prefs;
    std::shared_ptr<IAudioDevice> audio;
    std::shared_ptr<IHaptics> haptics;
    std::shared_ptr<IAnalytics> analytics;
    std::shared_ptr<IRemoteConfig> remoteConfig;
    std::shared_ptr<INotificationService> notifications;
    std::shared_ptr<IReviewService> review;
    std::shared_ptr<AdServices> ads;
};

}  // namespace wm
