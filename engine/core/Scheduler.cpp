#include "engine/core/Scheduler.h"

#include "engine/core/Component.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

Scheduler* Scheduler::Current() {
    World* w = World::Current();
    return w ? &w->GetScheduler() : nullptr;
}

Scheduler::~Scheduler() {
    for (Slot& s : _slots)
        if (s.live && s.h) s.h.destroy();
}

RoutineHandle Scheduler::Start(Component& owner, Routine::Handle h, const Clock& clock) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        _slots.push_back({});
    }
    Slot& s = _slots[index];
    s.h = h;
    s.owner = &owner;
    s.live = true;
    s.running = false;
    s.cancelled = false;
    ++_live;
    ++owner._routineCount;
    _order.push_back(index);
    const RoutineHandle handle{index, s.generation};
    // The first step runs now, inside the call that starts the routine.
    Resume(index, clock);
    return handle;
}

bool Scheduler::Running(RoutineHandle handle) const {
    if (handle.index >= _slots.size()) return false;
    const Slot& s = _slots[handle.index];
    return s.live && !s.cancelled && s.generation == handle.generation;
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!Running(handle)) return;
    Slot& s = _slots[handle.index];
    // A routine that stops itself is freed when it next suspends.
    if (s.running) {
        s.cancelled = true;
        if (s.owner) --s.owner->_routineCount;  // counted off now; freed when it suspends
    } else {
        Free(handle.index);
    }
}

void Scheduler::StopAllOf(Component& owner) {
    if (owner._routineCount == 0) return;
    for (std::uint32_t i = 0; i < _slots.size() && owner._routineCount > 0; ++i) {
        Slot& s = _slots[i];
        if (!s.live || s.owner != &owner || s.cancelled) continue;
        if (s.running) {
            s.cancelled = true;
            --owner._routineCount;  // counted off now; the slot goes when it suspends
        } else {
            Free(i);
        }
    }
}

void Scheduler::Free(std::uint32_t index) {
    Slot& s = _slots[index];
    if (!s.live) return;
    if (!s.cancelled && s.owner) --s.owner->_routineCount;
    if (s.h) s.h.destroy();
    s.h = nullptr;
    s.owner = nullptr;
    s.live = false;
    s.running = false;
    s.cancelled = false;
    if (++s.generation == 0) s.generation = 1;
    // Reused only after Compact, so no run list holds an index twice.
    _freedThisFrame.push_back(index);
    --_live;
    _orderDirty = true;
}

void Scheduler::Resume(std::uint32_t index, const Clock& clock) {
    Slot& slot = _slots[index];
    slot.running = true;
    Routine::Handle h = slot.h;
    h.resume();
    // The slot vector may have grown during the resume (routines started inside).
    Slot& s = _slots[index];
    s.running = false;
    if (s.cancelled || h.done()) {
        Free(index);
        return;
    }
    auto& p = h.promise();
    s.suspendFrame = clock.frameCount;
    s.wait = p.wait;
    switch (p.wait) {
        case WaitKind::GameSeconds: s.wakeTime = clock.gameTime + p.waitSeconds; break;
        case WaitKind::RealSeconds: s.wakeTime = clock.realTime + p.waitSeconds; break;
        case WaitKind::EndOfFrame: _endOfFrame.push_back(index); break;
        default: break;
    }
}

void Scheduler::ResumeMeasured(std::uint32_t index, const Clock& clock, FrameProfiler* profiler) {
    if (!profiler) {
        Resume(index, clock);
        return;
    }
    // The owner is read before: a routine that stops itself leaves the slot empty.
    const Component* owner = _slots[index].owner;
    const auto t0 = FrameProfiler::Clock::now();
    Resume(index, clock);
    if (owner) profiler->AddRoutine(*owner, FrameProfiler::Clock::now() - t0);
}

void Scheduler::ResumeTimed(const Clock& clock, FrameProfiler* profiler) {
    // Fixed bound: routines started during this pass wait for the next frame.
    const std::size_t n = _order.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t index = _order[i];
        Slot& s = _slots[index];
        if (!s.live || s.cancelled || s.running) continue;
        if (s.suspendFrame >= clock.frameCount) continue;
        bool wake = false;
        switch (s.wait) {
            case WaitKind::NextFrame: wake = true; break;
            case WaitKind::GameSeconds: wake = clock.gameTime >= s.wakeTime; break;
            case WaitKind::RealSeconds: wake = clock.realTime >= s.wakeTime; break;
            case WaitKind::Until: {
                auto& p = s.h.promise();
                wake = !p.condition || p.condition();
                break;
            }
            default: break;
        }
        if (wake) ResumeMeasured(index, clock, profiler);
    }
}

void Scheduler::ResumeEndOfFrame(const Clock& clock, FrameProfiler* profiler) {
    // Those that wait for the end of frame again go to the next frame's list.
    _endOfFrameNow.swap(_endOfFrame);
    _endOfFrame.clear();
    for (std::uint32_t index : _endOfFrameNow) {
        Slot& s = _slots[index];
        if (!s.live || s.cancelled || s.running) continue;
        if (s.wait != WaitKind::EndOfFrame) continue;
        ResumeMeasured(index, clock, profiler);
    }
    _endOfFrameNow.clear();
}

void Scheduler::Compact() {
    if (!_orderDirty) return;
    std::size_t out = 0;
    for (std::uint32_t index : _order)
        if (_slots[index].live) _order[out++] = index;
    _order.resize(out);
    _orderDirty = false;
    _free.insert(_free.end(), _freedThisFrame.begin(), _freedThisFrame.end());
    _freedThisFrame.clear();
}

}  // namespace engine
