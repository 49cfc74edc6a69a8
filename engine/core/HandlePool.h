// Generational handles and the slot pool behind them: the one rule for everything the engine
// hands out by handle (objects, tweens, routines, physics bodies and colliders, sounds).
//
// - A handle is `index` (the slot plus one) and the `generation` the slot had when the handle
//   was made. Index 0 is the null handle: a default handle names nothing (IsNull()).
// - Freeing a slot moves its generation on (never back to 0), so an old handle stops matching
//   and never reaches whatever reuses the slot.
// - A freed slot is reused lowest first: slot numbers, and any order that follows them, depend
//   only on which slots are in use, never on the history of frees (seeded runs repeat).
// - Whether a handle still names something is asked of its owner: the pool's Get, or the
//   handle's IsValid() where a process-wide system answers for it.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace wm {

template <class Tag>
struct Handle {
    uint32_t index = 0;  // slot + 1; 0 is null
    uint32_t generation = 0;

    constexpr bool IsNull() const { return index == 0; }
    constexpr bool operator==(const Handle&) const = default;
    // One number for maps and logs; 0 for null.
    constexpr uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
    // The handle a Key() was made from (a handle kept as a number, in physics' user data).
    static constexpr Handle FromKey(uint64_t key) {
        return {static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32)};
    }
    // The slot, for owners that keep side tables by slot. Only meaningful when not null.
    constexpr uint32_t Slot() const { return index - 1; }
};

// Slots of T named by Handle<Tag>. Not thread safe.
template <class T, class Tag>
class HandlePool {
  public:
    using HandleType = Handle<Tag>;

    // Stores `value` in the lowest free slot.
    HandleType Create(T value) {
        uint32_t slot = TakeLowestFree();
        if (slot == slots_.size()) slots_.emplace_back();
        Entry& e = slots_[slot];
        e.value.emplace(std::move(value));
        ++live_;
        return {slot + 1, e.generation};
    }

    // The value behind a live handle, or nullptr for null and stale handles.
    T* Get(HandleType h) {
        if (h.index == 0 || h.index > slots_.size()) return nullptr;
        Entry& e = slots_[h.index - 1];
        return (e.value && e.generation == h.generation) ? &*e.value : nullptr;
    }
    const T* Get(HandleType h) const { return const_cast<HandlePool*>(this)->Get(h); }
    bool Contains(HandleType h) const { return Get(h) != nullptr; }

    // Frees the slot and ends the handle; false when it was already stale.
    bool Destroy(HandleType h) {
        if (!Get(h)) return false;
        FreeSlot(h.index - 1);
        return true;
    }

    // Slot access for owners that walk their own order of slots.
    uint32_t SlotCount() const { return uint32_t(slots_.size()); }
    bool Used(uint32_t slot) const { return slot < slots_.size() && slots_[slot].value; }
    T& At(uint32_t slot) { return *slots_[slot].value; }
    const T& At(uint32_t slot) const { return *slots_[slot].value; }
    HandleType HandleAt(uint32_t slot) const { return {slot + 1, slots_[slot].generation}; }

    // Calls f(handle, value) for every live slot in slot order. f may destroy the handle it is
    // given; slots created meanwhile are visited when they lie further on.
    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) f(HandleAt(i), *slots_[i].value);
    }

    // Frees every slot; every handle made so far goes stale.
    void Clear() {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value) FreeSlot(i);
    }

    size_t Live() const { return live_; }

  private:
    struct Entry {
        uint32_t generation = 1;
        std::optional<T> value;
    };
    void FreeSlot(uint32_t slot) {
        Entry& e = slots_[slot];
        e.value.reset();
        if (++e.generation == 0) e.generation = 1;  // a zeroed handle can never match
        const uint32_t word = slot / 64;
        if (word >= freeBits_.size()) freeBits_.resize(word + 1, 0);
        freeBits_[word] |= uint64_t(1) << (slot % 64);
        if (word < firstFreeWord_) firstFreeWord_ = word;
        --live_;
    }
    // The lowest freed slot (its bit cleared), or the slot count when none is free.
    uint32_t TakeLowestFree() {
        while (firstFreeWord_ < freeBits_.size() && freeBits_[firstFreeWord_] == 0)
            ++firstFreeWord_;
        if (firstFreeWord_ == freeBits_.size()) return uint32_t(slots_.size());
        uint64_t& bits = freeBits_[firstFreeWord_];
        const uint32_t slot = firstFreeWord_ * 64 + uint32_t(std::countr_zero(bits));
        bits &= bits - 1;
        return slot;
    }

    std::vector<Entry> slots_;
    std::vector<uint64_t> freeBits_;  // one bit per freed slot: lowest first at a word's cost
    uint32_t firstFreeWord_ = 0;      // no free slot below this word
    size_t live_ = 0;
};

}  // namespace wm
