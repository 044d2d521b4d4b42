/*
 * Awake turns off the other components that could drive the body, Start makes the gun and fills
 * the two handles, and Update does the rest each frame: chute, death, target, turn, feet, trigger.
 * Start sets _cp first and _weapon last, so a fighter whose gun could not be made still folds its
 * chute and handles its death, but never turns, walks or fires. _chuteFolded links the landing to
 * the feet: Walk does nothing until FoldChute has set it.
 */
#include "game/tools/ShootoutBrain.h"

#include "game/player/CharacterController3d.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"
#include "game/ai/StuckGuard.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/ICharacter.h"
#include "game/core/Parachute.h"
#include "game/core/RedZoneController.h"
#include "game/weapons/LaserController.h"
#include "game/weapons/WeaponController.h"

void ShootoutBrain::Read(engine::FieldReader& r) {
    r.Field("Weapon", Weapon);
    r.Field("HandSocket", HandSocket);
    r.Field("Range", Range);
    r.Field("AimHeight", AimHeight);
    r.Field("TurnSpeed", TurnSpeed);
    r.Field("Chute", Chute);
    r.Field("MoveSpeed", MoveSpeed);
}

void ShootoutBrain::Walk(const engine::Vec3& direction) {
    auto* body = Object().GetComponent<engine::Rigidbody>();
    if (!body || body->IsKinematic() || !_chuteFolded) return;  // no walking in the air
    const engine::Vec3 v = direction * MoveSpeed;
    // Only the horizontal part is replaced; the vertical speed is kept so that walking does not
    // cancel a fall.
    body->SetVelocity({v.x, body->Velocity().y, v.z});
    if (auto* anim = Object().GetComponent<engine::Animator>()) anim->SetFloat("speed", glm::length(v));
}

bool ShootoutBrain::Landed() {
    const auto* body = Object().GetComponent<engine::Rigidbody>();
    if (!body || body->IsKinematic()) return false;
    // Counts calls in a row with a vertical speed above -0.3; one faster sink starts the count
    // again, so a single slow moment in the air is not taken for a landing.
    _stillFrames = body->Velocity().y > -0.3f ? _stillFrames + 1 : 0;
    return _stillFrames >= 5;
}

void ShootoutBrain::DropGun() {
    // Set before the lookups, so the move is tried once even when the socket or the "Torso" child
    // is not found.
    _gunDropped = true;
    // The gun rides the body's socket; on the ragdoll's chest it falls with it
    // instead of hanging where the fighter stood.
    engine::SceneObject* socket = HandSocket.Get();
    engine::Transform* chest = GetTransform().Find("Torso");
    if (socket && chest) socket->GetTransform().SetParent(chest, true);
}

void ShootoutBrain::FoldChute() {
    // Set before the chute is looked up: a fighter with no chute, or one without a Parachute
    // component, must still be allowed to walk.
    _chuteFolded = true;
    engine::SceneObject* chute = Chute.Get();
    if (!chute) return;
    if (Parachute* p = chute->GetComponent<Parachute>())
        p->Close();
    else
        engine::Log::Warning("Attention! There is no parachute on the chute of :" + Name());
}

WeaponController* ShootoutBrain::Held() const { return _weapon.Get(); }

void ShootoutBrain::Awake() {
    engine::SceneObject& o = Object();
    // Each component is optional, so the same fighter also works on a body that lacks some of
    // them.
    if (auto* body = o.GetComponent<AIModule::EnemyController>()) body->SetEnabled(false);
    if (auto* brain = o.GetComponent<AIModule::AIController>()) brain->SetEnabled(false);
    if (auto* guard = o.GetComponent<AIModule::StuckGuard>()) guard->SetEnabled(false);
    if (auto* agent = o.GetComponent<engine::NavMeshAgent>()) agent->SetEnabled(false);
    if (auto* player = o.GetComponent<CharacterController3d>()) player->SetEnabled(false);
}

void ShootoutBrain::Start() {
    _cp = engine::Handle<CharacterParameters>(Object().GetComponent<CharacterParameters>());
    ICharacter* holder = Object().GetComponent<ICharacter>();
    if (!_cp || !holder) {
        engine::Log::Warning("Attention! A fighter needs vitals and a weapon holder on :" + Name());
        return;
    }
    engine::SceneObject* socket = HandSocket.Get();
    engine::SceneObject* gun = GetWorld().Instantiate(Weapon.name);
    WeaponController* wc = gun ? gun->GetComponent<WeaponController>() : nullptr;
    if (!wc) {
        engine::Log::Warning("Attention! There is no weapon for the fighter :" + Name());
        return;
    }
    // Without a socket the gun hangs on the fighter's own transform; the zero position and
    // identity rotation then put it exactly on its parent's origin.
    gun->GetTransform().SetParent(socket ? &socket->GetTransform() : &GetTransform(), false);
    gun->GetTransform().SetLocalPosition(engine::Vec3(0));
    gun->GetTransform().SetLocalRotation(engine::IdentityQuat());
    wc->SetCharacter(holder, _cp.Get());
    // A laser takes its owner when its gun is made; this gun was made before it had one.
    if (LaserController* laser = wc->_laser.Get()) laser->InitOwner(_cp.Get());
    holder->SetWeapon(wc, true);
    _weapon = engine::Handle<WeaponController>(wc);
    _side = GetWorld().GetRandom().Range(0, 2) == 0 ? -1.0f : 1.0f;
}

void ShootoutBrain::Update() {
    CharacterParameters* self = _cp.Get();
    WeaponController* wc = _weapon.Get();
    // Death is tested first, so a fighter killed in the air folds its chute without waiting to
    // land. This and the gun drop come before the return below, which a dead fighter never gets
    // past.
    if (self && !_chuteFolded && (self->death || Landed())) FoldChute();
    if (self && self->death && !_gunDropped) DropGun();
    if (!self || !wc || self->death) return;
    CharactersManager* roster = CharactersManager::Instance();
    if (!roster) return;
    // The nearest living character in range.
    CharacterParameters* target = nullptr;
    // Distances are compared squared, which saves the root: with Range 60 only a character below
    // 3600 is taken, and of two equally near the first one stays.
    float best = Range * Range;
    const engine::Vec3 here = GetTransform().Position();
    for (CharacterParameters* c : roster->GetClosest(*self, Range)) {
        engine::Vec3 d = c->GetTransform().Position() - here;
        const float d2 = glm::dot(d, d);
        if (d2 < best) {
            best = d2;
            target = c;
        }
    }
    if (!target) {
        wc->EndFiring();
        // Sets the horizontal speed and the pose's speed to zero, or the last step's values would
        // stay in force.
        Walk(engine::Vec3(0));
        return;
    }
    const engine::Vec3 aim = target->GetTransform().Position() + engine::Vec3(0, AimHeight, 0);
    const engine::Vec3 chest = here + engine::Vec3(0, AimHeight, 0);
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    // Only layer 0 can block the line, checked from chest height to the aim point; with no physics
    // service the line counts as clear.
    const bool blocked = physics && physics->Linecast(chest, aim, engine::LayerBit(0)).has_value();
    // Turn the body about the up axis toward the target, at most TurnSpeed per second.
    engine::Vec3 flat = aim - here;
    flat.y = 0;
    // With the target straight above or below there is no heading to compute, so the body keeps
    // the one it has.
    if (glm::dot(flat, flat) > 1e-6f) {
        const float want = std::atan2(flat.x, flat.z) * 57.29578f;
        const float have = GetTransform().EulerAngles().y;
        // Wraps the difference into -180 to 180 so the body turns the short way. Want -170, have
        // 170: -340 + 540 = 200, less 180 is 20 degrees, not -340. The 540 also keeps the sum from
        // going negative for angles up to 360, where fmod would return a negative remainder.
        float delta = std::fmod(want - have + 540.0f, 360.0f) - 180.0f;
        const float step = TurnSpeed * engine::Time::DeltaTime();
        delta = std::clamp(delta, -step, step);
        GetTransform().Rotate(engine::kUp, delta, engine::Space::World);
    }
    // Feet: back inside a closing zone first, else around the wall in the way.
    engine::Vec3 move(0);
    RedZoneController* zone = RedZoneController::Instance();
    const engine::Vec3 flatHere(here.x, 0, here.z);
    const float fromCentre = glm::length(flatHere);
    // The zone's centre is taken to be the world origin. The fighter turns back half a metre
    // before the edge: with radius 20 it does so at 19.6 but not at 19.4. The 1e-3 test keeps the
    // division below from dividing by zero.
    if (zone && zone->CurrentRadius < 1000 && fromCentre > 1e-3f && fromCentre > zone->CurrentRadius - 0.5f) {
        move = -flatHere / fromCentre;
    } else if (blocked) {
        // Straight along the wall (pressing into it only slows the step), turning back
        // after a while drawn afresh each time, so two fighters on either side of one
        // wall come to the same end sooner or later.
        _blockedFor += engine::Time::DeltaTime();
        if (_blockedFor > _flipAfter) {
            _blockedFor = 0;
            _side = -_side;
            _flipAfter = GetWorld().GetRandom().Range(2.0f, 5.0f);
        }
        const engine::Vec3 toward = glm::dot(flat, flat) > 1e-6f ? glm::normalize(flat) : engine::Vec3(0, 0, 1);
        // The target's direction turned a quarter about the up axis: a target along +z gives +x
        // when _side is 1 and -x when it is -1.
        move = engine::Vec3(toward.z, 0, -toward.x) * _side;
    }
    Walk(move);
    if (blocked) {
        // The feet and the turn are already done for this frame; only the trigger is let go while
        // the wall is in the way.
        wc->EndFiring();
        return;
    }
    wc->SetTarget(aim);
    wc->StartFiring();
}
