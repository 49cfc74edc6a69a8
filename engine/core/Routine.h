// Timed routines as C++20 coroutines. A routine is started on a behaviour, runs at once
// up to its first wait, then resumes from the frame loop; every wait is in game time.
// It dies with its behaviour (destroyed, or its object hidden) or when stopped.
//
//   Routine Blink() { co_await WaitForSeconds{0.1f}; ... }
//   StartCoroutine(Blink());
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/HandlePool.h"

namespace wm {

class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Seconds, Until, Frame };
        Wait wait = Wait::None;
        double until = 0;             // game time to resume at (Seconds)
        std::function<bool()> ready;  // predicate (Until)
        uint64_t waitFrame = 0;       // frame the wait began in; resumes in a later one
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    // Hands the coroutine frame to the scheduler.
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

  private:
    Handle h_;
};

// Resumes after `seconds` of game time (the scaled clock).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first frame in which `predicate` answers true.
// Name the awaiter when the predicate captures objects with destructors
// (`WaitUntil w{...}; co_await w;`): GCC 12 mishandles such temporaries in co_await.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate && predicate(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct RoutineTag;
// Handle of a started routine (HandlePool's rules); a finished or stopped routine's handle is
// stale. IsValid asks the current engine.
struct RoutineHandle : Handle<RoutineTag> {
    bool IsValid() const;
};

}  // namespace wm
