/*
 * Moves a clock by hand and gives callers one function for the time.
 */
#include "engine/platform/UtcClock.h"

namespace engine {

void UtcClock::Advance(double seconds) {
    const auto step = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
    // The clock is held at the result, even if it was running before.
    _set = Now() + step;
}

UtcClock::TimePoint UtcNow() {
    if (World* world = World::Current())
        if (const UtcClock* clock = world->GetService<UtcClock>()) return clock->Now();
    return std::chrono::system_clock::now();
}

}  // namespace engine
