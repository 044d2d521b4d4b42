// The current UTC time, as a World service that tests can hold still or move by hand.
// Wall-clock time only: it never feeds gameplay (the match reads the World's clocks).
#pragma once

#include <chrono>
#include <optional>

#include "engine/core/World.h"

namespace engine {

class UtcClock : public Service {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The set time when one is set, else the system clock (UTC on every platform we run on).
    TimePoint Now() const { return _set ? *_set : std::chrono::system_clock::now(); }

    // Holds the clock at `t` until Advance, another Set or Release.
    void Set(TimePoint t) { _set = t; }
    // Moves a set clock on (from the system time when none was set); `seconds` may have
    // a fraction.
    void Advance(double seconds);
    // Back to the system clock.
    void Release() { _set.reset(); }

private:
    std::optional<TimePoint> _set;
};

// The current World's UtcClock; the system clock without a World or without the service.
UtcClock::TimePoint UtcNow();

}  // namespace engine
