// The slot pool behind every handle: stale handles stay stale, and freed slots come back
// lowest first whatever order they were freed in (seeded runs depend on it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/HandlePool.h"

namespace wm {
namespace {

struct TestTag;
using Pool = HandlePool<std::string, TestTag>;

TEST(HandlePool, StaleHandlesNeverReachTheValueThatReusesTheSlot) {
    Pool pool;
    EXPECT_EQ(pool.Get({}), nullptr) << "the null handle";
    auto a = pool.Create("a");
    EXPECT_FALSE(a.IsNull());
    ASSERT_NE(pool.Get(a), nullptr);
    EXPECT_TRUE(pool.Destroy(a));
    EXPECT_FALSE(pool.Destroy(a)) << "already stale";
    auto b = pool.Create("b");
    EXPECT_EQ(b.index, a.index) << "the slot is reused...";
    EXPECT_EQ(pool.Get(a), nullptr) << "...but the old handle does not reach it";
    EXPECT_EQ(*pool.Get(b), "b");
    pool.Clear();
    EXPECT_EQ(pool.Get(b), nullptr);
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Get({999, 1}), nullptr) << "an index past the end";
}

// A handle kept as a number (physics' user data) comes back whole, a stale one stale.
TEST(HandlePool, KeyComesBackAsTheSameHandle) {
    using H = Pool::HandleType;
    for (H h : {H{}, H{1, 1}, H{7, 0xffffffffu}, H{0xffffffffu, 3}})
        EXPECT_EQ(H::FromKey(h.Key()), h) << h.index << "/" << h.generation;
    EXPECT_EQ(H{}.Key(), 0u) << "null is 0";
    EXPECT_NE((H{2, 1}.Key()), (H{1, 2}.Key()));
}

TEST(HandlePool, FreedSlotsComeBackLowestFirst) {
    Pool pool;
    std::vector<Pool::HandleType> h;
    h.reserve(200);
    for (int i = 0; i < 200; ++i) h.push_back(pool.Create(std::to_string(i)));
    // Freed out of order and across several words of the free set.
    for (int slot : {150, 3, 70, 64, 199, 0}) pool.Destroy(h[size_t(slot)]);
    std::vector<uint32_t> reused;
    reused.reserve(6);
    for (int i = 0; i < 6; ++i) reused.push_back(pool.Create("again").Slot());
    EXPECT_EQ(reused, (std::vector<uint32_t>{0, 3, 64, 70, 150, 199}));
    EXPECT_EQ(pool.Create("new").Slot(), 200u) << "then the pool grows";
    EXPECT_EQ(pool.Live(), 201u);
}

}  // namespace
}  // namespace wm
