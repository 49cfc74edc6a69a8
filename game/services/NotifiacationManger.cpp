#include "game/services/NotifiacationManger.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"

namespace wm {

namespace {

INotificationService* Service() {
    INotificationService* s = Engine::Current().services().notifications.get();
    if (!s) Debug::LogError("NotifiacationManger: no notification service is installed");
    return s;
}

}  // namespace

void NotifiacationManger::Awake() {
    INotificationService* service = Service();
    if (!service) return;
    service->RegisterChannel({.id = kChannelId,
                              .name = "Default Channel",
                              .description = "Generic notifications",
                              .importance = NotificationImportance::Default});
    // The engine reports focus changes only; having focus when the game starts counts as
    // gaining it, so a reminder left from the previous run goes.
    Engine& engine = Engine::Current();
    if (engine.sceneLoadCount() == 1 && engine.input().focus) OnApplicationFocus(true);
}

void NotifiacationManger::OnApplicationFocus(bool hasFocus) {
    INotificationService* service = Service();
    if (!service) return;
    if (hasFocus) {
        service->CancelAllNotifications();
        return;
    }
    Notification reminder{
        .title = "Wobblemoor",
        .text = "Hey YOU, Let's Play and Relax",
        .smallIcon = "icon_1",
        .largeIcon = "icon_0",
        // Same local time tomorrow (kept across daylight-saving changes), then every day.
        .fireTime = AddLocalDays(service->Now(), 1),
        .repeatInterval = std::chrono::days(1),
    };
    service->SendNotification(reminder, kChannelId);
}

}  // namespace wm
