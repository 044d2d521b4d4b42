/*
 * Carries a bot's body from its fall to its death and keeps agent, animator, aim module and weapon
 * in step. Awake switches the agent off and Start launches CheckForLanding, which waits for rest,
 * arms the bot, walks it briefly and only then enables the agent and starts the brain. Update
 * meanwhile feeds the walking animation and records the descent from a roof. SetWeapon runs as a
 * routine too: CurrentWeapon changes before its wait, while mounting and aim data follow after it.
 * Death stops whatever routine is still in progress.
 */
#include "game/ai/EnemyController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AIController.h"
#include "game/ai/AimModule.h"
#include "game/ai/HandApplyer.h"
#include "game/core/CharacterParameters.h"
#include "game/core/Parachute.h"
#include "game/weapons/WeaponController.h"

namespace AIModule {

namespace {
// Turns `t` about the vertical toward `point` (at its own height) by at most `maxDegrees`.
void TurnToward(engine::Transform& t, const engine::Vec3& point, float maxDegrees) {
    engine::Vec3 d = point - t.Position();
    d.y = 0;
    // A point straight above or below leaves no direction, and normalizing a zero vector would
    // divide by zero.
    if (glm::dot(d, d) < 1e-6f) return;
    const engine::Quat from = t.Rotation();
    const engine::Quat to = engine::LookRotation(glm::normalize(d));
    // The dot product of two unit quaternions is the cosine of half the angle between them: 0.7071
    // gives 45, doubled to 90 degrees. The absolute value is taken because a quaternion and its
    // negative are the same rotation. Rounding can push the result above 1, where acos has no
    // value, hence the test on the next line.
    const float cosHalf = std::fabs(glm::dot(from, to));
    const float angle = cosHalf >= 1 ? 0 : glm::degrees(2 * std::acos(cosHalf));
    if (angle <= 1e-4f) return;
    // The slerp fraction is the allowed share of the whole angle: 30 of 90 degrees gives one
    // third. The cap at 1 stops it from overshooting.
    t.SetRotation(glm::slerp(from, to, std::min(1.0f, maxDegrees / angle)));
}
}  // namespace

void EnemyController::Read(engine::FieldReader& r) {
    r.Field("MoveSpeed", MoveSpeed);
    r.Field("Para", Para);
    r.Field("Aim", Aim);
    r.Field("Ai", Ai);
    r.Field("Anim", Anim);
    r.Field("WeaponedAnim", WeaponedAnim);
    r.Field("EmptyAnim", EmptyAnim);
    r.Field("Params", Params);
    r.Field("Agent", Agent);
    r.Field("Hander", Hander);
    r.Field("WeaponSocket", WeaponSocket);
    r.Field("DefaultWeapon", DefaultWeapon);
    r.Field("Socket", _socket);
    r.Field("DropVFX", _dropVFX);
}

void EnemyController::Awake() {
    // The agent waits for the landing: a falling bot is moved by physics alone.
    if (!Agent) Agent = engine::Handle<engine::NavMeshAgent>(Object().GetComponent<engine::NavMeshAgent>());
    if (engine::NavMeshAgent* agent = Agent.Get()) agent->SetEnabled(false);
    // A reference read from the content wins; the object is searched only when the field is empty.
    if (!Params) Params = engine::Handle<CharacterParameters>(Object().GetComponent<CharacterParameters>());
}

void EnemyController::Start() {
    if (engine::Animator* a = Anim.Get()) a->SetController(EmptyAnim);
    // Aim and Ai are filled after this call, which works because the routine waits several frames
    // before it needs either.
    StartRoutine(CheckForLanding());
    if (!Aim) Aim = engine::Handle<AimModule>(Object().GetComponent<AimModule>());
    if (!Ai) Ai = engine::Handle<AIController>(Object().GetComponent<AIController>());
    // The suffix helps to tell bots apart in the log, but two can draw the same number, so the
    // name is no unique key.
    Object().SetName(Name() + std::to_string(GetWorld().GetRandom().Range(1, 10000)));
}

bool EnemyController::AgentActive() const {
    const engine::NavMeshAgent* agent = Agent.Get();
    return agent && agent->IsActiveAndEnabled();
}

void EnemyController::Update() {
    engine::NavMeshAgent* agent = Agent.Get();
    // Sends the share of full speed, so 1.5 m/s with a maximum of 3 gives 0.5. A stopped agent
    // leaves the parameter alone, and a value set by MoveCharacterForward then stays.
    if (AgentActive() && !agent->IsStopped() && agent->MaxSpeed() > 0)
        if (engine::Animator* a = Anim.Get()) a->SetFloat("speed", glm::length(agent->Velocity()) / agent->MaxSpeed());
    engine::Transform& t = GetTransform();
    const engine::Vec3 p = t.Position();
    // Recorded once per bot. The gap between landing at 3 m or more and coming below 1 m keeps
    // small steps on a roof from counting as a descent.
    if (!_cameDown && p.y < 1 && LandedOnRoof()) {
        _cameDown = true;
        _cameDownTime = engine::Time::GameTime();
    }
    // Lifts a bot that sank through the ground back to height 1; an active agent is moved along so
    // that its position agrees with the body.
    if (p.y < -1) {
        t.SetPosition({p.x, 1, p.z});
        if (AgentActive()) agent->Teleport(t.Position());
    }
}

engine::Routine EnemyController::CheckForLanding() {
    if (HandApplyer* hands = Hander.Get()) {
        const Parachute* chute = Para.Get();
        hands->LeftHandSocket = chute ? chute->LeftSocket : engine::ObjectRef();
        hands->RightHandSocket = chute ? chute->RightSocket : engine::ObjectRef();
    }
    // The hanging pose while under the chute.
    if (engine::Animator* a = Anim.Get()) a->SetBool("falling", true);
    float lastHeight = GetTransform().Position().y;
    // Rest means four slow frames in a row. With a frame time of 0.02 s, a height change of 0.004
    // m is 0.2 m/s and counts, while 0.01 m is 0.5 m/s and starts the count again. A frame time of
    // zero is taken as speed 0 to avoid the division.
    int still = 4;
    while (still > 0) {
        co_await engine::Wait::EndOfFrame();
        const float h = GetTransform().Position().y;
        const float dt = engine::Time::DeltaTime();
        const float speed = dt > 0 ? std::fabs(h - lastHeight) / dt : 0;
        still = speed < 0.4f ? still - 1 : 4;
        lastHeight = h;
    }
    co_await engine::Wait::NextFrame();

    _landed = true;
    _landedAt = GetTransform().Position();
    _landedTime = engine::Time::GameTime();
    if (engine::Animator* a = Anim.Get()) a->SetBool("falling", false);
    if (Parachute* chute = Para.Get()) chute->Close();
    if (HandApplyer* hands = Hander.Get()) {
        hands->LeftHandSocket = {};
        hands->RightHandSocket = {};
    }
    if (WeaponController* pistol = DefaultWeapon.Get()) {
        pistol->Object().SetActive(true);
        // Passing false keeps the EmptyAnim set for the pistol.
        SetWeapon(pistol, false);
    }
    if (!_dropVFX.Empty()) {
        const engine::SceneObject* at = _socket.Get();
        const engine::Transform& from = at ? at->GetTransform() : GetTransform();
        // Effects come from the pool and go back to it when they are done.
        GetWorld().Pool().Take(_dropVFX.name, from.Position(), from.Rotation());
    }

    // Seconds of walking. At coefficient 0.3 and the default MoveSpeed of 3 the bot moves at 0.9
    // m/s, so it covers about 0.45 to 1.35 m.
    float walk = GetWorld().GetRandom().Range(0.5f, 1.5f);
    while (!AgentActive() && walk > 0) {
        const float dt = engine::Time::DeltaTime();
        engine::Transform& t = GetTransform();
        TurnToward(t, {0, t.Position().y, 0}, 2 * dt);
        MoveCharacterForward(0.3f);
        walk -= dt;
        co_await engine::Wait::EndOfFrame();
    }

    // From here the agent carries the body over the mesh.
    if (engine::Rigidbody* body = Object().GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    // Enabled before the brain starts, because SayMoveToTarget drops orders while the agent is
    // inactive and the first behaviour's walk would be lost.
    if (engine::NavMeshAgent* agent = Agent.Get()) {
        agent->SetEnabled(true);
        agent->SetAllowMovement(true);
    }
    // Set ahead of StartController, so anything the brain runs from there already sees Active() as
    // true.
    _active = true;
    if (AIController* ai = Ai.Get()) ai->StartController(*this);
}

void EnemyController::SayMoveToTarget(const engine::Vec3& pos) {
    if (!AgentActive()) return;
    engine::NavMeshAgent* agent = Agent.Get();
    // Undoes an earlier ClearMoveOrder, which leaves the agent stopped.
    agent->SetStopped(false);
    agent->SetDestination(pos);
}

void EnemyController::ClearMoveOrder() {
    if (engine::NavMeshAgent* agent = Agent.Get()) agent->SetStopped(true);
}

// A negative coefficient moves the bot backward while the animation still gets a positive speed.
// Zero just stills the animation and does not mark the frame as directly moved.
void EnemyController::MoveCharacterForward(float coef) {
    if (engine::Animator* a = Anim.Get()) a->SetFloat("speed", std::fabs(coef));
    if (coef != 0) _directMoveFrame = GetWorld().GetClock().frameCount;
    engine::Transform& t = GetTransform();
    t.Translate(t.Forward() * (coef * MoveSpeed * engine::Time::DeltaTime()), engine::Space::World);
}

bool EnemyController::MovedDirectlyThisFrame() const {
    return _directMoveFrame == GetWorld().GetClock().frameCount;
}

void EnemyController::SetFiring(bool val) {
    if (engine::Animator* a = Anim.Get()) a->SetBool("fire", val);
}

void EnemyController::EndCurrentLogicItself() {
    if (AIController* ai = Ai.Get()) ai->ChangeLogic(false);
}

void EnemyController::Reload() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("reload");
}

void EnemyController::SetWeapon(WeaponController* wc, bool setRifle) {
    if (!wc) return;
    // Passes a handle, not the pointer, because the weapon may be destroyed during the routine's
    // wait.
    StartRoutine(SetWeaponCor(engine::Handle<WeaponController>(wc), setRifle));
}

engine::Routine EnemyController::SetWeaponCor(engine::Handle<WeaponController> handle, bool setRifle) {
    WeaponController* wc = handle.Get();
    if (!wc) co_return;
    // Must be read before CurrentWeapon is overwritten, or the weapon to put away after the wait
    // would be unknown.
    const engine::Handle<WeaponController> previous = CurrentWeapon;
    CurrentWeapon = handle;
    wc->SetCharacter(this, Params.Get());
    if (auto* body = wc->Object().GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    for (engine::Collider* c : wc->Object().GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(false);
    // A weapon taken from the ground has no parent: zeroing its pose would put it at
    // the world's origin for the mounting delay. It stays where it lay until mounted.
    if (wc->GetTransform().Parent()) {
        wc->GetTransform().SetLocalPosition(engine::Vec3(0));
        wc->GetTransform().SetLocalRotation(engine::IdentityQuat());
    }

    co_await engine::Wait::Seconds(0.4f);
    wc = handle.Get();
    if (!wc) co_return;
    // The weapon it replaces would stay drawn in the same hand, inside the new one.
    if (WeaponController* old = previous.Get(); old && old != wc && CurrentWeapon == handle) {
        old->EndFiring();
        old->Object().SetActive(false);
    }
    if (engine::SceneObject* socket = WeaponSocket.Get()) wc->GetTransform().SetParent(&socket->GetTransform(), false);
    // Zeroed after the parent is set, since a local pose is relative to the parent; this puts the
    // weapon exactly on the socket.
    wc->GetTransform().SetLocalPosition(engine::Vec3(0));
    wc->GetTransform().SetLocalRotation(engine::IdentityQuat());
    if (setRifle)
        if (engine::Animator* a = Anim.Get()) a->SetController(WeaponedAnim);
    // The lead scales with 100 / BulletSpeed: a speed of 50 doubles it, and 1e9 shrinks it to
    // practically nothing. A weapon with neither a speed nor a beam leaves the previous value in
    // place.
    if (AimModule* aim = Aim.Get()) {
        aim->FiringSocket = wc->Socket;
        // The lead follows the gun in hand: a rocket needs more of it than a bullet.
        // A beam arrives at once: no lead.
        if (const float speed = wc->ProjectileSpeed(); speed > 0)
            aim->BulletSpeed = speed;
        else if (wc->IsLaser())
            aim->BulletSpeed = 1e9f;
    }
    if (HandApplyer* hands = Hander.Get()) hands->LeftHandSocket = wc->HandSocket;
}

void EnemyController::Death() {
    _dead = true;
    // Comes early so that a landing still in progress cannot later enable the agent or start the
    // brain of a dead bot.
    StopAllRoutines();
    if (AIController* ai = Ai.Get()) {
        ai->Death();
        ai->SetEnabled(false);
    }
    // With the agent off, AgentActive is false and later calls to SayMoveToTarget do nothing.
    if (engine::NavMeshAgent* agent = Agent.Get()) agent->SetEnabled(false);
}

}  // namespace AIModule
