// Names of the custom events the session client understands.
#pragma once

namespace Nuvex {

struct DefaultEvents {
    // Sets the level that the current session (and later zero sessions) report.
    static constexpr const char* Level = "level";
};

}  // namespace Nuvex
