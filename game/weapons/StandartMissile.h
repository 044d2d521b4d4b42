// A missile: flies straight, explodes at its first hit, damaging every character
// within the radius (its shooter too) and pushing rigid bodies away.
#pragma once

#include "game/weapons/BulletController.h"

class StandartMissile : public BulletController {
public:
    COMPONENT_TYPE("StandartMissile")
    void Read(engine::FieldReader& r) override;

    float velocity = 150;
    float bulletMass = 0.01f;  // carried, not used
    engine::ObjectRef transf;
    float explosionPower = 5000;
    float explosionRadius = 8;
    engine::TemplateRef explosion;
    float _hitDamage = 70;

    void Update() override;

protected:
    void OnStart() override;
    void OnDelayedInitFinished() override;
    void OnDestroyNow() override;

private:
    void Explode(const engine::Vec3& point, const engine::Vec3& normal);
};
