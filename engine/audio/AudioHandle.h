// Generational handles for sound sources and one-shot voices, and the slot pool behind them.
// A handle is a slot index plus the generation the slot had when the handle was made; once the
// slot is freed its generation moves on, so an old handle reads as invalid and never reaches
// whatever reuses the slot.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace wm {

template <class Tag>
struct AudioHandle {
    uint32_t index = 0;  // slot + 1; 0 is the null handle
    uint32_t generation = 0;
    constexpr bool IsNull() const { return index == 0; }
    constexpr bool operator==(const AudioHandle&) const = default;
    // One number for maps and logs.
    constexpr uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

struct SourceTag;
struct VoiceTag;
// A channel the caller owns: replaying it replaces what it played.
using SourceHandle = AudioHandle<SourceTag>;
// A fire-and-forget one-shot; invalid once it has finished.
using VoiceHandle = AudioHandle<VoiceTag>;

// Slots of T named by generational handles. Not thread safe.
template <class T, class Tag>
class HandlePool {
  public:
    using Handle = AudioHandle<Tag>;

    Handle Create(T value) {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = uint32_t(slots_.size());
            slots_.push_back({});
        }
        Slot& s = slots_[slot];
        s.value = std::move(value);
        s.used = true;
        ++live_;
        return {slot + 1, s.generation};
    }

    // The value behind a live handle, or nullptr for null and stale handles.
    T* Get(Handle h) {
        if (h.index == 0 || h.index > slots_.size()) return nullptr;
        Slot& s = slots_[h.index - 1];
        return (s.used && s.generation == h.generation) ? &*s.value : nullptr;
    }
    const T* Get(Handle h) const { return const_cast<HandlePool*>(this)->Get(h); }

    // Frees the slot; false when the handle was already stale.
    bool Destroy(Handle h) {
        if (!Get(h)) return false;
        Slot& s = slots_[h.index - 1];
        s.used = false;
        s.value.reset();
        // Generation 0 is skipped so a zeroed handle can never match.
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(h.index - 1);
        --live_;
        return true;
    }

    // Calls f(handle, value) for every live slot. f may destroy the handle it is given.
    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].used) f(Handle{i + 1, slots_[i].generation}, *slots_[i].value);
        }
    }

    size_t Live() const { return live_; }

  private:
    struct Slot {
        uint32_t generation = 1;
        bool used = false;
        std::optional<T> value;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

}  // namespace wm
