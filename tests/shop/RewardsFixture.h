// The real game, headless, with ad networks that fill every request within a tenth of a
// second and short rewarded videos (or, on request, never have a rewarded video), plus what
// the reward tests read and do: the meter, the gift screen, the shop and the advert on screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/sdk/ads/AdServices.h"
#include "game/core/Helper.h"
#include "game/gameplay/GameManager.h"
#include "tests/support/Harness.h"

namespace wm::test {

inline sdk::AdSettings QuickAds(double rewardedFill) {
    sdk::AdSettings s;
    s.log = false;
    for (sdk::AdNetworkSettings* n : {&s.admob, &s.engine, &s.fb})
        for (sdk::AdKindSettings* k : {&n->banner, &n->interstitial, &n->rewarded}) {
            k->fill = 1;
            k->latencyMin = 0.05;
            k->latencyMax = 0.1;
            k->timeout = 0;
            k->networkError = 0;
            k->showFail = 0;
            k->video = 0.5;
        }
    for (sdk::AdNetworkSettings* n : {&s.admob, &s.engine, &s.fb}) n->rewarded.fill = rewardedFill;
    return s;
}

class RewardsTest : public ::testing::Test {
  protected:
    // Boots the game (in `dataDir`, else the fixture's directory) and lets the first adverts
    // load.
    void Boot(double rewardedFill = 1.0, uint64_t seed = 1,
              const std::filesystem::path* dataDir = nullptr) {
        sdk::AdSettings ads = QuickAds(rewardedFill);
        game = std::make_unique<Game>(dataDir ? *dataDir : dir.path(), seed, [ads](Services& s) {
            s.ads = std::make_shared<AdServices>(ads, AdServices::Clock::Manual);
        });
        game->Wait(1.6f);
    }

    // The level is won: the game flow controller shows the level-complete screen, as it
    // does when the parade ends.
    void Win() {
        GameManager::I->GameWin();
        game->Frames(1);
    }
    // Reloads the scene (the next attempt) and lets it settle.
    void Reload() {
        GameManager::I->Restart();
        game->Frames(2);
    }

    nlohmann::json Meter() { return game->driver->Section("meter"); }
    nlohmann::json Gift() { return game->driver->Section("gift"); }
    nlohmann::json Shop() { return game->driver->Section("shop"); }
    // Kind of the full-screen advert up ("Intertitial", "Reward"), or "".
    std::string AdUp() {
        nlohmann::json up = game->driver->Section("ads")["onScreen"];
        return up.is_null() ? "" : up["kind"].get<std::string>();
    }
    // Watches the video on screen to its end and lets the reward arrive.
    void WatchVideo() {
        ASSERT_EQ(AdUp(), "Reward");
        game->Do("ad watch");
        game->Wait(0.3f);
        ASSERT_EQ(AdUp(), "");
    }

    static void OpenAll(const std::vector<Ref<GameObject>>& list, Shop_Item_Type type) {
        for (size_t i = 0; i < list.size(); ++i)
            Helper::MakeThisItemOpen(Helper::SkinPrefix(type),
                                     Helper::ItemName(type, static_cast<int>(i)));
    }
    static bool IsOpen(Shop_Item_Type type, int n) {
        return Helper::IsItemOpen(Helper::SkinPrefix(type), Helper::ItemName(type, n));
    }
    static int OpenCount(Shop_Item_Type type, size_t count) {
        int n = 0;
        for (size_t i = 0; i < count; ++i) n += IsOpen(type, static_cast<int>(i));
        return n;
    }

    TempDir dir;
    std::unique_ptr<Game> game;
};

}  // namespace wm::test
