// The base of every damaging projectile, and the plain bullet itself: flies forward,
// tests a short ray ahead each frame, damages the character it hits, returns to the
// pool on its first hit or when its life runs out.
#pragma once

#include <cstdint>

#include "engine/core/Content.h"
#include "game/weapons/WeaponName.h"

class CharacterParameters;

// Layers given in content as a list of layer numbers; all layers when absent.
std::uint32_t ReadLayerMask(engine::FieldReader& r, const char* field, std::uint32_t fallback);

class BulletController : public engine::Component {
public:
    COMPONENT_TYPE("BulletController")
    void Read(engine::FieldReader& r) override;

    static constexpr float kDefaultMoveSpeed = 60;
    float MoveSpeed = kDefaultMoveSpeed;
    float LifeTime = 5;
    std::uint32_t Rayc = ~0u;       // layers the hit ray can touch
    float _curLife = 5;
    engine::TemplateRef HitFx;      // where a character is hit
    engine::TemplateRef MissFx;     // where anything else is hit
    float RaycastMultiplier = 2.5f; // frame-distances the ray reaches ahead
    int Damage = 10;                // per hit; per second for the laser
    engine::TemplateRef BulletTrail;
    engine::ObjectRef TrailSocket;
    engine::ObjectRef _spawnedTrail;
    engine::Handle<CharacterParameters> Char;  // the shooter
    WeaponName _weap = WeaponName::NFP90;
    WeaponColor _color = WeaponColor::None;
    bool _lifePaused = true;

    // Activation: each time the pooled instance becomes active.
    void OnEnable() override;
    void Update() override;

    void InitOwner(CharacterParameters* t);
    void InitWeapon(WeaponName w, WeaponColor color) {
        _weap = w;
        _color = color;
    }
    WeaponName GetWeapon() const { return _weap; }
    WeaponColor GetWeaponColor() const { return _color; }
    CharacterParameters* GetOwner() const;

protected:
    virtual void OnStart();
    virtual void OnDelayedInitFinished() {}
    void TickLifeTime();
    void DestroyNow();
    virtual void OnDestroyNow() {}
    // Base of the derived per-frame steps: the plain bullet's flight.
    void BulletStep();

private:
    engine::Routine DelayedInit();
};
