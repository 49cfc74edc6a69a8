// The values one game event changes reach the store as one batch: a win's counters, a gift and
// the ball it puts in use.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/platform/PrefStore.h"
#include "game/core/GameManager.h"
#include "game/core/Helper.h"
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

    ASSERT_TRUE(OpenGiftSkin(0, 1));
    const int gift = store->BatchOf("Current_Ball_Skin");
    EXPECT_GT(gift, win);
    EXPECT_EQ(store->BatchOf("Current_Ball_Type"), gift);
    EXPECT_EQ(store->BatchOf(Helper::BallSkin + Helper::ItemName(Shop_Item_Type::Reguler_Ball, 1)),
              gift);
}

}  // namespace
}  // namespace wm::test
