// The shrinking red zone. For now only the end-of-match freeze exists; the zone's
// curve, damage and view come with the red-zone work.
#pragma once

#include "game/core/Singleton.h"

class RedZoneController : public Singleton<RedZoneController> {
public:
    COMPONENT_TYPE("RedZoneController")

    // The zone stops changing.
    void EndGameStop() { _stopped = true; }
    bool Stopped() const { return _stopped; }

private:
    bool _stopped = false;
};
