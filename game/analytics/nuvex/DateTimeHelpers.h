// Wall-clock conversions for the session pings.
#pragma once

#include <chrono>
#include <cstdint>

namespace Nuvex::Helpers {

class DateTimeHelpers {
public:
    // Whole Unix seconds of a UTC time, the fraction dropped (towards zero).
    static std::int64_t UnixTimestamp(std::chrono::system_clock::time_point dt);
    // Whole seconds of a span, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    static std::int64_t RoundedSeconds(std::chrono::system_clock::duration span);
};

}  // namespace Nuvex::Helpers
