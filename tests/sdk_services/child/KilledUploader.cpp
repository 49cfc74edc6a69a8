// The program that AfterAKillTheResentBatchCarriesTheSameIds kills for real in the middle of an
// upload: logs one event to the analytics queue in DIR for ENDPOINT and waits to be killed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "engine/core/Log.h"
#include "engine/sdk/analytics/DurableAnalytics.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR ENDPOINT\n", argv[0]);
        return 2;
    }
    wm::Debug::SetEcho(false);
    wm::DurableAnalyticsConfig c;
    c.dataDir = argv[1];
    c.endpoint = argv[2];
    wm::DurableAnalytics a(c);
    a.LogEvent("Level_Win", {{"Level", std::int64_t{5}}});
    std::this_thread::sleep_for(std::chrono::seconds(30));  // killed long before
    return 1;
}
