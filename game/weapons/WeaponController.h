// Makes a held gun fire: at its rate after the burst delay, from a magazine (or a
// laser tank), with aim wobble and misses deflected by its hit-chance curve, reloading
// by itself. The holder sets the target and asks to fire every frame; the shot itself
// happens after all per-frame updates.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Curve.h"
#include "game/weapons/WeaponName.h"

class CharacterParameters;
class ICharacter;
class LaserController;

class WeaponController : public engine::Component {
public:
    COMPONENT_TYPE("WeaponController")
    void Read(engine::FieldReader& r) override;

    static inline bool DEBUG_MODE = false;

    engine::ObjectRef HandSocket;        // grip for the holder's left hand
    engine::ObjectRef Socket;            // muzzle: projectiles start here
    engine::TemplateRef Bullet;          // pool key of the projectile
    engine::TemplateRef Muzzle;          // pool key of the muzzle flash
    int BulletsCount = 30;
    int MagCount = 30;
    float FireSpeed = 300;               // shots per minute
    WeaponName Weap = WeaponName::NFP90;
    WeaponColor Color = WeaponColor::None;
    bool _firing = false;
    bool _reloading = false;
    double _lastFireTime = 0;            // game clock; see LateUpdate
    float _fireDelay = 0.2f;             // 60 / FireSpeed, from creation
    float _reloadingTime = 1.25f;
    double _startFireTime = 0;
    float _minStartFireDelay = 0.25f;
    engine::Handle<CharacterParameters> _cp;
    engine::Vec3 _target{0};
    engine::Vec2 Offsets{0.5f, 0.5f};    // aim wobble half-widths, degrees
    engine::Curve HitChance;             // by squared distance to the target
    std::vector<engine::ObjectRef> _activeBullets;  // visible cartridges
    bool _smoothReload = false;
    engine::ObjectRef _rotationObject;
    float _rotationAnglePerShot = 0;
    engine::Handle<LaserController> _laser;
    float _tankSize = 0;                 // seconds of laser fire
    float _currentTanksSize = 0;

    void Awake() override;
    void LateUpdate() override;

    void SetTarget(const engine::Vec3& targ) { _target = targ; }
    // The holder: called back on shots and reloads; `cp` owns the projectiles.
    void SetCharacter(ICharacter* c, CharacterParameters* cp);
    void StartFiring();
    void EndFiring();

    ICharacter* Holder() const;
    bool IsLaser() const;
    // Metres per second of what it fires, from its projectile's template (a laser's
    // beam arrives at once: 0). What an aiming bot leads its targets by.
    float ProjectileSpeed() const;

private:
    void Aim();
    void MakeShot();
    void StartReload();
    engine::Routine Reloading();
    engine::Routine SmoothRefill();

    engine::Handle<engine::Component> _char;  // the holder's ICharacter component
};
