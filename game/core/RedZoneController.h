// The shrinking red zone: a circle round the world origin. Off (radius 1000) for the
// first ShowTime seconds, then shown at its real radius and shrunk every 0.2 s along
// the designer's speed curve until 5 m or less. A win freezes it.
#pragma once

#include "engine/core/Content.h"
#include "engine/core/Curve.h"
#include "game/core/Singleton.h"

class RedZoneView;

class RedZoneController : public Singleton<RedZoneController> {
public:
    COMPONENT_TYPE("RedZoneController")
    void Read(engine::FieldReader& r) override;

    engine::Handle<RedZoneView> View;
    float CurrentRadius = 200;       // metres; 1000 until shown
    float ShowTime = 20;             // game seconds from the first frame until shown
    engine::Curve Anim;              // shrink speed (m/s) by seconds since the first frame
    float ChangeRadiusMultiplier = 1;
    float DamagePerSec = 10;         // outside the zone

    void Start() override;
    // Stops the showing and shrinking; the radius keeps its value.
    void EndGameStop();

    // The zone's centre: its object's position (x = z = 0 from the first frame on).
    engine::Vec3 Center() const;
    // Horizontal distance from the centre not greater than the radius.
    bool IsInside(const engine::Vec3& position) const;
    float StartedTime() const { return _startedTime; }

private:
    engine::Routine ShowZone();
    engine::Routine Shrink();

    float _startedTime = 0;
};
