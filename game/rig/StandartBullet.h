// The rig's bullet: a new object at the shooter's muzzle (not pooled) that flies
// straight, tests a ray one and a half frame-distances ahead, and at its first hit
// pushes the rigid body it hit, leaves an impact effect and goes. It damages no one,
// and is gone a second after it was made whatever it met.
#pragma once

#include <optional>

#include "engine/core/Content.h"
#include "engine/physics/PhysicsWorld.h"

namespace Tarvik {

class StandartBullet : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.StandartBullet")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    float velocity = 150;     // metres per second
    float bulletMass = 0.01f;
    float raycastLength = 0;  // metres, set every frame
    engine::ObjectRef transf;
    engine::TemplateRef impact;  // none: no effect

private:
    void MakeHit(const engine::RaycastHit& hit);
    void SpawnImpact(const engine::RaycastHit& hit);
    std::optional<engine::RaycastHit> Cast();
};

}  // namespace Tarvik
