// Timed routines: C++20 coroutines that run over several frames. A component starts them; they
// belong to its scene object and stop when that object is deactivated or destroyed.
//
//   Routine Blink() {
//       while (true) { lamp->set_active(!lamp->active_self()); co_await wait_seconds(0.5); }
//   }
//   start_routine(Blink());
//
// A routine runs at once up to its first wait. Waits for seconds, a condition or the next frame
// resume after the frame's every-frame steps; a wait for the end of the frame resumes after drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/coroutine_compat.h"

namespace cw {

class World;
class Component;

enum class WaitKind : std::uint8_t { none, seconds, until, next_frame, end_of_frame, routine };

class Routine {
public:
    struct promise_type {
        World* world = nullptr;
        std::uint64_t id = 0; // this routine's id in its world
        WaitKind wait = WaitKind::none;
        double until_time = 0;
        std::function<bool()> condition;
        std::uint64_t child = 0; // routine id awaited (WaitKind::routine)
        std::uint64_t suspended_frame = 0;
        bool suspended_in_end_of_frame = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return bool(handle_); }

    // `co_await other_routine();` inside a routine runs `other_routine` to its end first.
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

using RoutineId = std::uint64_t;

namespace detail {
// Records the wait in the suspended routine's promise.
void suspend_for(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> condition);
} // namespace detail

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::suspend_for(h, WaitKind::seconds, seconds, {}); }
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::suspend_for(h, WaitKind::until, 0, std::move(condition));
    }
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::suspend_for(h, WaitKind::next_frame, 0, {}); }
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::suspend_for(h, WaitKind::end_of_frame, 0, {}); }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double s) { return {s}; }
inline WaitUntil wait_until(std::function<bool()> condition) { return {std::move(condition)}; }
inline WaitNextFrame next_frame() { return {}; }
inline WaitEndOfFrame wait_end_of_frame() { return {}; }

} // namespace cw
