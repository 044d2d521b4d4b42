#include "game/analytics/nuvex/DateTimeHelpers.h"

#include <cmath>

namespace Nuvex::Helpers {

std::int64_t DateTimeHelpers::UnixTimestamp(std::chrono::system_clock::time_point dt) {
    // The system clock counts from the Unix epoch (guaranteed since C++20).
    return std::chrono::duration_cast<std::chrono::seconds>(dt.time_since_epoch()).count();
}

std::int64_t DateTimeHelpers::RoundedSeconds(std::chrono::system_clock::duration span) {
    const double seconds = std::chrono::duration<double>(span).count();
    // Not std::round (halves away from zero) and not the FPU's mode (anyone may set it).
    double whole = std::floor(seconds);
    const double fraction = seconds - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<std::int64_t>(whole);
}

}  // namespace Nuvex::Helpers
