// A laser beam: no flight and no lifetime; after every frame's updates it damages
// whatever character its ray touches, Damage per second, whether shown or not.
#pragma once

#include "engine/render/RenderComponents.h"
#include "game/weapons/BulletController.h"

class LaserController : public BulletController {
public:
    COMPONENT_TYPE("LaserController")
    void Read(engine::FieldReader& r) override;

    engine::ObjectRef _startFrom;
    engine::Handle<engine::LaserBeam> _beamEffect;
    float _laserDistance = 200;

    void Update() override {}  // a laser neither moves nor ages
    void LateUpdate() override;

    void Show();
    void Hide();
};
