// The running routines (StartCoroutine): each one a coroutine frame in a handle pool slot,
// resumed when what it waits for has come (seconds of game time, a condition, the next frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/HandlePool.h"
#include "engine/core/Routine.h"

namespace wm {

class Routines {
  public:
    Routines() = default;
    ~Routines() { Clear(); }
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Runs `r` up to its first wait. A null handle (and an error) when the owner is not active.
    RoutineHandle Start(Behaviour* owner, Routine r);
    // Ends a routine; one stopped from inside itself ends once it suspends.
    void Stop(RoutineHandle h);
    void StopOf(const Behaviour* owner);
    bool IsAlive(RoutineHandle h) const;
    size_t Count() const;
    // Resumes every routine whose wait is over at `now`, in frame `frame` (a wait begun in
    // this frame lasts at least to the next).
    void Run(double now, uint64_t frame);
    // Frees every frame (the engine's teardown).
    void Clear();

  private:
    struct Slot {
        Routine::Handle handle;
        Ref<Behaviour> owner;
        bool running = false;
        bool stop = false;  // stopped while running: freed once it suspends
    };
    void Resume(uint32_t slot);
    void Free(uint32_t slot);

    HandlePool<Slot, RoutineTag> pool_;
};

}  // namespace wm
