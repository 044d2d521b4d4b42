// Timed routines: C++20 coroutines run by the frame loop.
//
//   Routine Blink(float period) {            // parameters by value; no capturing lambdas
//       while (true) {
//           co_await Wait::Seconds(period);   // game time, frozen at time scale 0
//           ...
//       }
//   }
//   _blink = StartRoutine(Blink(0.5f));
//
// The first step runs inside StartRoutine. A routine is stopped by its handle, by its
// owner's StopAllRoutines, or when the owner's object is deactivated or destroyed.
// Coroutine frames come from a free-list allocator, so steady-state frames allocate
// nothing.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

enum class WaitKind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double waitSeconds = 0;           // as asked by the awaiter
        std::function<bool()> condition;  // for WaitKind::Until

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = _h;
        _h = nullptr;
        return h;
    }

private:
    Handle _h;
};

// Names one started routine; reads as not running once it finished or was stopped.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool Running() const;
    explicit operator bool() const { return Running(); }
};

// Holds a flag true while the routine that declares it runs. Destroying a stopped
// routine's frame runs its locals' destructors, so the flag also drops when the routine
// is stopped from outside (its owner deactivated or destroyed), not only when it ends:
//   Routine Reloading() { HeldFlag reloading(_reloading); co_await ...; }
class HeldFlag {
public:
    explicit HeldFlag(bool& flag) noexcept : _flag(flag) { _flag = true; }
    ~HeldFlag() { _flag = false; }
    HeldFlag(const HeldFlag&) = delete;
    HeldFlag& operator=(const HeldFlag&) = delete;

private:
    bool& _flag;
};

namespace detail {
// Stamps the wait on the promise; the scheduler reads it.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

namespace Wait {
// Seconds of game time (scaled by the time scale).
inline detail::WaitAwaiter Seconds(float s) { return {WaitKind::GameSeconds, s, {}}; }
// Seconds of real time, ignoring the time scale.
inline detail::WaitAwaiter RealSeconds(float s) { return {WaitKind::RealSeconds, s, {}}; }
// Until after this frame's rendering.
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Until the routine phase of the next frame.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Checked once per frame in the routine phase, from the next frame on.
inline detail::WaitAwaiter Until(std::function<bool()> condition) {
    return {WaitKind::Until, 0, std::move(condition)};
}
}  // namespace Wait

}  // namespace engine
