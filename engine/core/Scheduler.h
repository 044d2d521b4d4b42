// Runs timed routines for the World: who owns them, when they wake, how they stop.
// Internal to the engine; game code uses Component::StartRoutine and friends.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;
class FrameProfiler;
struct Clock;

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineHandle Start(Component& owner, Routine::Handle h, const Clock& clock);
    void Stop(RoutineHandle handle);
    void StopAllOf(Component& owner);
    bool Running(RoutineHandle handle) const;

    // Frame step 6: wakes routines whose next-frame, timed or condition wait is over.
    // Each resume is timed into `profiler` by owner type when one is given.
    void ResumeTimed(const Clock& clock, FrameProfiler* profiler = nullptr);
    // Frame step 9: wakes routines that wait for the end of this frame.
    void ResumeEndOfFrame(const Clock& clock, FrameProfiler* profiler = nullptr);
    // Drops finished entries from the run order (end of frame).
    void Compact();

    std::size_t LiveCount() const { return _live; }

    static Scheduler* Current();  // the scheduler of the current world

private:
    struct Slot {
        // The wait, copied from the promise when the routine suspends, so the per-frame
        // check reads this table only and not every coroutine frame.
        double wakeTime = 0;
        std::uint64_t suspendFrame = 0;
        WaitKind wait = WaitKind::None;
        Routine::Handle h;
        Component* owner = nullptr;  // valid while the slot is live: owners stop theirs
        std::uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool cancelled = false;
    };
    void Resume(std::uint32_t index, const Clock& clock);
    void ResumeMeasured(std::uint32_t index, const Clock& clock, FrameProfiler* profiler);
    void Free(std::uint32_t index);

    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _freedThisFrame;
    std::vector<std::uint32_t> _order;      // start order of live routines
    std::vector<std::uint32_t> _endOfFrame; // waiting for this frame's end
    std::vector<std::uint32_t> _endOfFrameNow;
    std::size_t _live = 0;
    bool _orderDirty = false;
};

}  // namespace engine
