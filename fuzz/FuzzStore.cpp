// Store files as a crash, a disk or a user may leave them: the bytes become the preference
// store, the analytics queue and the notification list of a data directory, which the game
// then opens, reads and writes; what it wrote must read back.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_store: %s\n", what);
    std::abort();
}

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
    // What is written must read back, unless the store said it could not write (a file it
    // may read but not change, say): then the values stay in memory and nothing is checked.
    wm::SqlitePrefStore::Options quick;
    quick.quitBudget = std::chrono::milliseconds(0);
    int wantLevel = 0;
    bool stored = false;
    {
        wm::SqlitePrefStore s(gDir, quick);
        int level = s.GetInt("CurrentLevel", 1);
        (void)s.GetString("Current_Ball_Type", "Reguler_Ball");
        wantLevel = level == 2147483647 ? level : level + 1;
        s.BeginBatch();
        s.SetInt("CurrentLevel", wantLevel);
        s.SetString("Current_Ball_Type", "Primimum_Ball");
        s.CommitBatch();
        stored = s.IsPersistent();
    }
    if (stored) {
        wm::SqlitePrefStore s(gDir, quick);
        if (s.GetInt("CurrentLevel", 1) != wantLevel ||
            s.GetString("Current_Ball_Type", "") != "Primimum_Ball")
            Fail("the preference store lost what it wrote");
    }
    const std::string record = R"({"id":"x","name":"Level_Win"})";
    bool removed = false;
    {
        wm::SqliteQueue q(gDir / "analytics.sqlite3", std::chrono::milliseconds(0));
        bool pushed = q.Push(record);
        auto items = q.Peek(1 << 20);
        if (pushed && (items.empty() || items.back().body != record))
            Fail("the queue lost the record it stored");
        if (!items.empty()) removed = q.Remove(items.front().id, items.back().id);
        if (removed && q.Count() != 0) Fail("the queue kept records it removed");
        (void)q.Count();
    }
    if (removed) {
        wm::SqliteQueue q(gDir / "analytics.sqlite3", std::chrono::milliseconds(0));
        if (q.Count() != 0) Fail("records removed from the queue came back");
    }
    int id = -1;
    {
        wm::DesktopNotificationService n(gDir);
        n.RegisterChannel({"channel_id", "Default Channel", "Generic notifications",
                           wm::NotificationImportance::Default});
        id = n.SendNotification({.title = "Wobblemoor",
                                 .text = "t",
                                 .smallIcon = "icon_1",
                                 .largeIcon = "icon_0",
                                 .fireTime = n.Now(),
                                 .repeatInterval = std::chrono::hours(24)},
                                "channel_id");
    }
    if (id >= 0) {
        wm::DesktopNotificationService n(gDir);
        bool found = false;
        for (const auto& s : n.List()) found |= s.id == id && s.notification.title == "Wobblemoor";
        if (!found) Fail("the notification scheduled is not in the file");
    }
    wm::Debug::Clear();
    return 0;
}
