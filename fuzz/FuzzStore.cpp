// Store files as a crash, a disk or a user may leave them: the bytes become the preference
// store, the analytics queue and the notification list of a data directory, which the game
// then opens, reads and writes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/PrefStore.h"
#include "engine/sdk/SqliteQueue.h"

namespace {
namespace fs = std::filesystem;
fs::path gDir;

void Write(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wm::Debug::SetEcho(false);
    // tmpfs where there is one: every write of the store is synced.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    gDir = base / ("wm-fuzz-store-" + std::to_string(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gDir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    std::error_code ec;
    fs::remove_all(gDir, ec);
    fs::create_directories(gDir, ec);
    Write(gDir / "prefs.sqlite3", data, size);
    Write(gDir / "analytics.sqlite3", data, size);
    Write(gDir / "notifications.json", data, size);
    {
        wm::SqlitePrefStore s(gDir);
        int level = s.GetInt("CurrentLevel", 1);
        (void)s.GetString("Current_Ball_Type", "Reguler_Ball");
        s.BeginBatch();
        s.SetInt("CurrentLevel", level == 2147483647 ? level : level + 1);
        s.SetString("Current_Ball_Type", "Primimum_Ball");
        s.CommitBatch();
    }
    {
        wm::SqliteQueue q(gDir / "analytics.sqlite3");
        q.Push(R"({"id":"x","name":"Level_Win"})");
        auto items = q.Peek(10);
        if (!items.empty()) q.Remove(items.front().id, items.back().id);
        (void)q.Count();
    }
    {
        wm::DesktopNotificationService n(gDir);
        n.RegisterChannel({"channel_id", "Default Channel", "Generic notifications",
                           wm::NotificationImportance::Default});
        n.SendNotification({.title = "Wobblemoor",
                            .text = "t",
                            .smallIcon = "icon_1",
                            .largeIcon = "icon_0",
                            .fireTime = n.Now(),
                            .repeatInterval = std::chrono::hours(24)},
                           "channel_id");
    }
    wm::Debug::Clear();
    return 0;
}
