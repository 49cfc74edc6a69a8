/*
 * Checks Helper's saved values from both sides, through Helper and as raw numbers in the store
 * beneath it. StoreTest gives the engine a new in-memory store for each test, so unset keys answer
 * with their defaults. The ready flag is kept outside that store and has to be reset by hand.
 */
#include <gtest/gtest.h>

#include "engine/platform/PrefStore.h"
#include "game/core/Helper.h"
#include "tests/support/Harness.h"

using namespace wm;

namespace {

class StoreTest : public ::testing::Test {
  protected:
    // The body runs after all members are initialised, so store is filled here although it is
    // declared last.
    StoreTest() { engine.services().prefs = store; }
    Engine engine;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
};

TEST_F(StoreTest, FreshInstallDefaults) {
    EXPECT_EQ(Helper::CurrentLevel, 1);
    EXPECT_EQ(Helper::CurrentLevelNumber, 1);
    EXPECT_EQ(Helper::CurrentPercentage, 0);
    EXPECT_EQ(Helper::ShowIntertisilaAdsNumber, 1);
    EXPECT_EQ(Helper::Current_Ball_Skin, 0);
    EXPECT_EQ(Helper::Current_Ball_Type.value(), "Reguler_Ball");
    EXPECT_TRUE(Helper::Sound);
    EXPECT_TRUE(Helper::Music);
    EXPECT_TRUE(Helper::Vibration);
}

TEST_F(StoreTest, SwitchesAreStoredInverted) {
    Helper::Sound = false;
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store->GetInt("Sound", -1), 1);
    Helper::Sound = true;
    EXPECT_EQ(store->GetInt("Sound", -1), 0);
    store->SetInt("Music", 2);  // anything but 0 reads as off
    EXPECT_FALSE(Helper::Music);
}

TEST_F(StoreTest, ItemKeysAndVideoCounts) {
    // These texts are the saved keys. Changing their spelling would cut players off from items
    // they have already opened.
    EXPECT_EQ(Helper::BallSkin + Helper::ItemName(Shop_Item_Type::Reguler_Ball, 3),
              "BallSKinReguler_Ball3");
    EXPECT_EQ(Helper::SkinPrefix(Shop_Item_Type::Priminum_Animal) +
                  Helper::ItemName(Shop_Item_Type::Priminum_Animal, 5),
              "AnimalSKinPriminum_Animal5");
    store->SetInt("BallSKinReguler_Ball3", 2);  // only 1 means open
    EXPECT_FALSE(Helper::IsItemOpen(Helper::BallSkin, "Reguler_Ball3"));
    Helper::MakeThisItemOpen(Helper::BallSkin, "Reguler_Ball3");
    EXPECT_TRUE(Helper::IsItemOpen(Helper::BallSkin, "Reguler_Ball3"));
    Helper::IncressWatchVideoCount("Primimum_Ball7");
    EXPECT_EQ(store->GetInt("VideoPrimimum_Ball7", 0), 1);
    EXPECT_EQ(Helper::TotalWatchVideo("Primimum_Ball7"), 1);
}

TEST_F(StoreTest, CountersSaturateInsteadOfOverflowing) {
    Helper::CurrentLevelNumber = std::numeric_limits<int>::max();
    // A plain int addition would overflow here, which is undefined; the counter stays at its
    // maximum.
    Helper::CurrentLevelNumber += 1;
    EXPECT_EQ(Helper::CurrentLevelNumber, std::numeric_limits<int>::max());
}

TEST_F(StoreTest, ReadyFlagRaisesItsEventOnEveryAssignment) {
    // The flag and its event are static, so the test resets them before and after itself.
    Helper::ResetProcessState();
    int raised = 0;
    auto token = Helper::VedioAdsLoaded.Subscribe([&] { ++raised; });
    Helper::AdsIsLoaded = true;
    Helper::AdsIsLoaded = true;
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(Helper::AdsIsLoaded);
    // The handler holds a reference to raised and must be gone before that variable is.
    Helper::VedioAdsLoaded.Unsubscribe(token);
    Helper::ResetProcessState();
}

}  // namespace
