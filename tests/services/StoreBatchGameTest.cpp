// The values one game event changes reach the store as one batch: a win's counters, a gift and
// the ball it puts in use.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/platform/PrefStore.h"
#include "engine/sdk/analytics/Analytics.h"
#include "game/core/Helper.h"
#include "game/gameplay/GameManager.h"
#include "game/shop/GiftPanel.h"
#include "tests/support/Harness.h"

namespace wm::test {
namespace {

// A memory store that notes, for each write, which batch it belonged to (0: none).
class RecordingStore final : public IPrefStore {
  public:
    int GetInt(std::string_view k, int d) override { return m_.GetInt(k, d); }
    void SetInt(std::string_view k, int v) override {
        Note(k);
        m_.SetInt(k, v);
    }
    std::string GetString(std::string_view k, std::string_view d) override {
        return m_.GetString(k, d);
    }
    void SetString(std::string_view k, std::string_view v) override {
        Note(k);
        m_.SetString(k, v);
    }
    bool HasKey(std::string_view k) override { return m_.HasKey(k); }
    void DeleteKey(std::string_view k) override { m_.DeleteKey(k); }
    void BeginBatch() override {
        if (depth_++ == 0) ++batches_;
    }
    void CommitBatch() override { --depth_; }
    // The batch the latest write of `key` belonged to (0: none, -1: never written).
    int BatchOf(const std::string& key) {
        auto it = batchOf_.find(key);
        return it == batchOf_.end() ? -1 : it->second;
    }

  private:
    void Note(std::string_view k) { batchOf_[std::string(k)] = depth_ > 0 ? batches_ : 0; }
    MemoryPrefStore m_;
    int depth_ = 0, batches_ = 0;
    std::map<std::string, int> batchOf_;

  public:
    bool InBatch() const { return depth_ > 0; }
};

// Notes what the store held when each event was logged.
class WitnessAnalytics final : public IAnalytics {
  public:
    explicit WitnessAnalytics(std::shared_ptr<RecordingStore> store) : store_(std::move(store)) {}
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        fake_.CheckAndFixDependenciesAsync(std::move(done));
    }
    AnalyticsApp* DefaultApp() override { return fake_.DefaultApp(); }
    void LogEvent(std::string_view name, std::vector<AnalyticsParam> params) override {
        if (name == "Level_Win") {
            levelNumberAtWin = store_->GetInt("CurrentLevelNumber", 1);
            meterAtWin = store_->GetInt("CurrentPercentage", 0);
            inBatchAtWin = store_->InBatch();
        }
        fake_.LogEvent(name, std::move(params));
    }
    std::vector<AnalyticsEvent> EventsLogged() override { return fake_.EventsLogged(); }
    AnalyticsStats Stats() override { return fake_.Stats(); }

    int levelNumberAtWin = -1, meterAtWin = -1;
    bool inBatchAtWin = true;

  private:
    std::shared_ptr<RecordingStore> store_;
    FakeAnalytics fake_;
};

TEST(StoreBatches, AWinsCountersAndAGiftsSkinLandTogether) {
    TempDir dir;
    auto store = std::make_shared<RecordingStore>();
    Game game(dir.path(), 1, [store](Services& s) { s.prefs = store; });
    game.Frames(2);
    GameManager::I->GameWin();
    game.Frames(1);
    const int win = store->BatchOf("CurrentLevel");
    EXPECT_GT(win, 0);
    EXPECT_EQ(store->BatchOf("CurrentLevelNumber"), win);
    EXPECT_EQ(store->BatchOf("CurrentPercentage"), win) << "the meter's step with the counters";

    ASSERT_TRUE(OpenGiftSkin(0, 1));
    const int gift = store->BatchOf("Current_Ball_Skin");
    EXPECT_GT(gift, win);
    EXPECT_EQ(store->BatchOf("Current_Ball_Type"), gift);
    EXPECT_EQ(store->BatchOf(Helper::BallSkin + Helper::ItemName(Shop_Item_Type::Reguler_Ball, 1)),
              gift);
}

// The win is stored, and committed, before its event is queued: an event never reports a win
// the store lost.
TEST(StoreBatches, AWinIsStoredBeforeItIsReported) {
    TempDir dir;
    auto store = std::make_shared<RecordingStore>();
    auto analytics = std::make_shared<WitnessAnalytics>(store);
    Game game(dir.path(), 1, [&](Services& s) {
        s.prefs = store;
        s.analytics = analytics;
    });
    game.Frames(2);
    GameManager::I->GameWin();
    game.Frames(1);
    ASSERT_EQ(analytics->EventsLogged().size(), 1u);
    EXPECT_EQ(analytics->EventsLogged()[0],
              (AnalyticsEvent{"Level_Win", {{"Level", std::int64_t{1}}}}));
    EXPECT_EQ(analytics->levelNumberAtWin, 2);
    EXPECT_EQ(analytics->meterAtWin, 20);
    EXPECT_FALSE(analytics->inBatchAtWin);
}

}  // namespace
}  // namespace wm::test
