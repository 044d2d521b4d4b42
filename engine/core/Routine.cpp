#include "engine/core/Routine.h"

#include <array>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"

namespace engine {

namespace {
// Size-class free lists for coroutine frames: starting and finishing routines in a
// steady state reuses memory instead of allocating. One set per thread, so Worlds on
// different threads never share one; a frame freed on another thread than the one
// that made it simply joins that thread's lists.
constexpr std::size_t kClassSize = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled

struct FramePool {
    std::array<void*, kClasses> heads{};
    ~FramePool() {
        for (void*& head : heads)
            while (head) {
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
    }
};
FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t cls = (size + kClassSize - 1) / kClassSize;
    if (cls == 0 || cls > kClasses) return ::operator new(size);
    void*& head = Pool().heads[cls - 1];
    if (head) {
        void* p = head;
        head = *static_cast<void**>(p);
        return p;
    }
    return ::operator new(cls * kClassSize);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t cls = (size + kClassSize - 1) / kClassSize;
    if (cls == 0 || cls > kClasses) {
        ::operator delete(p);
        return;
    }
    void*& head = Pool().heads[cls - 1];
    *static_cast<void**>(p) = head;
    head = p;
}

void Routine::promise_type::unhandled_exception() noexcept {
    // Nothing throws through game code; a routine that does is ended and logged.
    Log::Error("A timed routine ended with an exception and was stopped");
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = o._h;
        o._h = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

bool RoutineHandle::Running() const {
    const Scheduler* s = Scheduler::Current();
    return s && s->Running(*this);
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = kind;
    p.waitSeconds = seconds;
    p.condition = std::move(condition);
}

}  // namespace engine
