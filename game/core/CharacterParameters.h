// The vitals of every character: health, kills and name; the single entry point for
// damage; death (kill credit, feed line, controllers off, ragdoll, money, roster,
// loss); healing; the red-zone checker; and the movement record others lead by.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "game/weapons/WeaponName.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine
namespace UI::DeathBar {
class PlayerBarController;
}
class BulletController;

class CharacterParameters : public engine::Component {
public:
    COMPONENT_TYPE("CharacterParameters")
    void Read(engine::FieldReader& r) override;

    static inline bool DEBUG_MODE = false;  // log each death
    static constexpr const char* kGunArm = "ArmR";  // the ragdoll limb a dead character's gun falls with

    int BaseHealth = 100;
    float CurrentHealth = 100;                         // may go below 0
    std::vector<engine::ObjectRef> CheckVisibilitySockets;
    bool IsEnemy = true;                               // false only on the player
    int _maxPos = 10;                                  // movement samples kept, minus one
    std::deque<float> _positions;                      // per-frame movement lengths, oldest first
    engine::Vec3 _lastDirection{0};
    engine::Vec3 _lastPos{0};
    engine::Handle<UI::DeathBar::PlayerBarController> Bar;
    std::string CharacterName;
    engine::Handle<engine::Animator> Anim, Anim2;
    std::vector<engine::Handle<engine::Rigidbody>> rig;  // gathered on the first frame
    engine::ObjectRef Money;                           // pickup shown where it died
    engine::ObjectRef OnDeathActivator;
    int Kills = 0;
    engine::ObjectRef Helm;                            // flies off below 40 health
    int ZoneHits = 0;                                  // times the red zone hurt it (every 0.2 s outside)
    bool death = false;
    engine::RoutineHandle _redZoneDamage;
    float AccuracyModifier = 1;                        // scales the held weapon's hit chance
    engine::Vec3 _startBarScale{1};
    std::vector<engine::Handle<engine::Collider>> colliders;
    std::vector<engine::Handle<engine::Rigidbody>> rigidbodies;
    engine::Handle<engine::Rigidbody> _mainRig;
    engine::Handle<engine::Collider> _mainCollider;

    // How it died, for reports: the killer (itself for its own blast, which credits
    // no kill; none for the zone), the weapon kind
    // (RedZone for the zone), the game clock and the place it finished in.
    struct DeathRecord {
        engine::Handle<CharacterParameters> killer;
        WeaponName cause = WeaponName::RedZone;
        float time = 0;
        int place = 0;
    };
    DeathRecord DeathInfo;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    // val: damage; hitPos: world point of impact or zero for none; bc: the projectile,
    // or null (zone damage). Ignored after death.
    void MakeDamage(float val, const engine::Vec3& hitPos, BulletController* bc);
    void AddHealth(float val);
    // Mean of the recorded per-frame movements: metres per frame.
    float LastSpeed() const;
    engine::Vec3 LastDir() const { return _lastDirection; }
    void ShowWinDance();

private:
    engine::Routine SwitchOffRagdoll();
    engine::Routine RedZoneChecker();
    engine::Routine FreeRagdoll();
    engine::Routine HideBar();
    void UpdateBar(float coef);
};
