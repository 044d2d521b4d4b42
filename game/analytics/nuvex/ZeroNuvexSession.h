// A session that starts and ends in one moment: the mark of the client's start.
#pragma once

#include "game/analytics/nuvex/NuvexSession.h"

namespace Nuvex::Events {

class ZeroNuvexSession : public NuvexSession {
public:
    std::chrono::system_clock::duration SessionLength() const override { return {}; }
};

}  // namespace Nuvex::Events
