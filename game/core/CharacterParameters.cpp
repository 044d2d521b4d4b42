/*
 * Tracks a character's health and carries it from spawn to death. Awake gathers the ragdoll parts
 * and rests them; Start settles the name and launches a routine that feeds red-zone damage into
 * MakeDamage. A lethal hit there credits the killer, shuts the controllers down, leaves the roster
 * and may end the match, in an order that matters because kills and the roster count are read
 * along the way. The death flag then blocks further damage while two routines free the limbs and
 * shrink the bar. Update separately records the movement that LastSpeed and LastDir report.
 */
#include "game/core/CharacterParameters.h"

#include "engine/anim/HumanoidPose.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "game/ai/AimModule.h"
#include "game/ai/EnemyController.h"
#include "game/ai/NicknameGenerator.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/core/CharactersManager.h"
#include "game/core/GameManager.h"
#include "game/core/RedZoneController.h"
#include "game/core/UIManager.h"
#include "game/frontend/DataManager.h"
#include "game/player/CharacterController3d.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/HUD.h"
#include "game/ui/PlayerBarController.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/WeaponController.h"

using engine::Log;
using engine::Vec3;

void CharacterParameters::Read(engine::FieldReader& r) {
    r.Field("BaseHealth", BaseHealth);
    r.Field("CurrentHealth", CurrentHealth);
    r.Field("CheckVisibilitySockets", CheckVisibilitySockets);
    r.Field("IsEnemy", IsEnemy);
    r.Field("MaxPos", _maxPos);
    r.Field("Bar", Bar);
    r.Field("CharacterName", CharacterName);
    r.Field("Anim", Anim);
    r.Field("Anim2", Anim2);
    r.Field("Money", Money);
    r.Field("OnDeathActivator", OnDeathActivator);
    r.Field("Helm", Helm);
    r.Field("AccuracyModifier", AccuracyModifier);
}

namespace {
// Parts are kept as handles, which the loops below resolve with Get() and test for null before
// touching the part.
template <class T>
std::vector<engine::Handle<T>> Gather(engine::SceneObject& o) {
    std::vector<engine::Handle<T>> out;
    for (T* c : o.GetComponentsInChildren<T>(false)) out.push_back(engine::Handle<T>(c));
    return out;
}
}  // namespace

void CharacterParameters::Awake() {
    // Remembered so that OnEnable can undo the shrink to zero that HideBar plays after a death.
    if (auto* bar = Bar.Get()) _startBarScale = bar->GetTransform().LocalScale();
    // The body and collider on the object itself are kept apart from the limbs, because the
    // ragdoll steps must skip them.
    _mainRig = engine::Handle<engine::Rigidbody>(Object().GetComponent<engine::Rigidbody>());
    _mainCollider = engine::Handle<engine::Collider>(Object().GetComponent<engine::Collider>());
    colliders = Gather<engine::Collider>(Object());
    rigidbodies = Gather<engine::Rigidbody>(Object());
    StartRoutine(SwitchOffRagdoll());
}

// Limb bodies turn kinematic first; their colliders go off only at the end of the frame. The main
// body and collider are left alone, so a living character keeps its own physics.
engine::Routine CharacterParameters::SwitchOffRagdoll() {
    for (auto& h : rigidbodies)
        if (engine::Rigidbody* b = h.Get(); b && h != _mainRig) b->SetKinematic(true);
    co_await engine::Wait::EndOfFrame();
    for (auto& h : colliders)
        if (engine::Collider* c = h.Get(); c && h != _mainCollider) c->SetEnabled(false);
}

void CharacterParameters::OnEnable() {
    if (auto* bar = Bar.Get()) bar->GetTransform().SetLocalScale(_startBarScale);
}

// The share is passed on unclamped: a character with 10 of 100 health hit for 30 sends -0.2.
void CharacterParameters::UpdateBar(float coef) {
    if (auto* bar = Bar.Get()) bar->UpdateBar(coef);
}

void CharacterParameters::Start() {
    // Without this the first Update would measure the distance from the world origin and put one
    // huge sample into LastSpeed.
    _lastPos = GetTransform().Position();
    UpdateBar(1);
    rig = Gather<engine::Rigidbody>(Object());
    // A bot draws a generated name and shows it on its bar; the player takes the stored nickname.
    // If the generator or data manager is absent, the name loaded by Read stays.
    if (IsEnemy) {
        if (auto* names = AIModule::NicknameGenerator::Instance()) CharacterName = names->GenerateName();
        if (auto* bar = Bar.Get()) bar->SetName(CharacterName);
    } else if (auto* data = DataModule::DataManager::Instance()) {
        CharacterName = data->Data.NickName;
    }
    _redZoneDamage = StartRoutine(RedZoneChecker());
}

void CharacterParameters::Update() {
    const Vec3 pos = GetTransform().Position();
    const Vec3 d = pos - _lastPos;
    _lastDirection = engine::NormalizedOrZero(d);
    // Trimming comes before the push, so the record settles at _maxPos + 1 samples: with 10 it
    // grows to 11, then each frame drops the oldest and adds the newest.
    if (static_cast<int>(_positions.size()) > _maxPos) _positions.pop_front();
    _positions.push_back(glm::length(d));
    _lastPos = pos;
}

float CharacterParameters::LastSpeed() const {
    // Before the first Update there are no samples, and the mean would divide by zero.
    if (_positions.empty()) return 0;
    float sum = 0;
    for (float p : _positions) sum += p;
    return sum / static_cast<float>(_positions.size());
}

// The zone is looked up once, when the routine begins. Rounds in which the handle gives null are
// skipped, and after death MakeDamage ignores what is sent.
engine::Routine CharacterParameters::RedZoneChecker() {
    const engine::Handle<RedZoneController> zoneRef(RedZoneController::Instance());
    while (true) {
        co_await engine::Wait::Seconds(0.2f);
        RedZoneController* z = zoneRef.Get();
        if (!z) continue;
        Vec3 offset = GetTransform().Position() - z->GetTransform().Position();
        // Height is dropped, so the zone acts as an upright cylinder: someone high above the
        // circle still counts as inside.
        offset.y = 0;
        // Squares are compared to avoid a root: an offset of 30 and 40 gives 2500, which is
        // outside a radius of 45 (2025).
        if (glm::dot(offset, offset) > z->CurrentRadius * z->CurrentRadius) {
            // Whole points every 0.2 s: below 5 per second the zone does nothing.
            const float damage = static_cast<float>(static_cast<int>(z->DamagePerSec * 0.2f));
            // The player sees the zone hurt: the HUD's red warning.
            if (!IsEnemy && !death && damage > 0)
                if (HUD* hud = UI::UIManager::CurrentHud()) hud->ShowZoneHit();
            if (!death && damage > 0) ++ZoneHits;
            // The null projectile makes MakeDamage record the zone as the cause, and the zero
            // position skips the explosion force.
            MakeDamage(damage, Vec3(0), nullptr);
        }
    }
}

// The first part runs for each hit on a living character; what follows the health check runs only
// for the hit that brings health to 0 or below.
void CharacterParameters::MakeDamage(float val, const Vec3& hitPos, BulletController* bc) {
    if (death) return;
    CurrentHealth -= val;
    UpdateBar(CurrentHealth / static_cast<float>(BaseHealth));

    // The hit that drops the helmet is subtracted twice: from 50, a hit of 15 leaves 35 and sets
    // the bar to 0.35, then health falls to 20.
    if (engine::SceneObject* helm = Helm.Get(); helm && CurrentHealth < 40) {
        helm->GetTransform().SetParent(nullptr, true);
        CurrentHealth -= val;  // the bar keeps the value above
        // Its collider went off with the ragdoll's; a loose helmet needs it to land.
        for (engine::Collider* c : helm->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(true);
        if (auto* body = helm->GetComponent<engine::Rigidbody>()) {
            body->SetKinematic(false);
            GameManager* gm = GameManager::Instance();
            engine::Camera* cam = gm ? gm->GetCamera() : nullptr;
            const Vec3 helmPos = helm->GetTransform().Position();
            const Vec3 fromCam = cam ? engine::NormalizedOrZero(helmPos - cam->GetTransform().Position()) : Vec3(0);
            // Half of the helmet's up vector is mixed in, so it flies away from the camera and off
            // the head; without a camera it follows its own up vector alone.
            body->AddImpulse(engine::NormalizedOrZero(fromCam + 0.5f * helm->GetTransform().Up()) * 30.0f);
        }
        // Clearing the reference limits the drop, and the second subtraction, to one hit.
        Helm = nullptr;
    }

    // A projectile whose shooter no longer resolves leaves this null: its weapon is still recorded
    // as the cause, but there is no arrow, kill credit or feed line.
    CharacterParameters* attacker = bc ? bc->Char.Get() : nullptr;
    // One's own blast is nobody's kill: no credit, no money, no arrow pointing at oneself.
    const bool ownBlast = attacker == this;
    if (!IsEnemy && attacker && !ownBlast) {
        const Vec3 to = attacker->GetTransform().Position() - GetTransform().Position();
        const Vec3 forward = GetTransform().Forward();
        // The arrow turns counter-clockwise from straight up: towards a shooter on the
        // left, clockwise (a negative angle) for one on the right.
        const float off = engine::Angle(to, forward);
        // Facing +z with the shooter towards +x, this gives 1 * 1 - 0 * 0 = 1, so the shooter is
        // on the right and the angle becomes -90.
        const bool onTheRight = forward.z * to.x - forward.x * to.z > 0;
        const float angle = onTheRight ? -off : off;
        UI::UIManager* ui = UI::UIManager::Instance();
        if (HUD* hud = ui ? ui->Hud.Get() : nullptr) hud->ShowArrow(angle);
    }

    if (CurrentHealth > 0) return;
    if (DEBUG_MODE) Log::Message("DEATH: " + Name());
    DeathInfo.killer = engine::Handle<CharacterParameters>(attacker);
    DeathInfo.cause = bc ? bc->GetWeapon() : WeaponName::RedZone;
    DeathInfo.time = engine::Time::GameTime();
    // Read before CharacterDie removes this character: with 5 still living, itself included, its
    // place is 5.
    if (const CharactersManager* roster = CharactersManager::Instance())
        DeathInfo.place = static_cast<int>(roster->Characters.size());

    if (attacker) {
        // Counted before CharacterDie below, because that call can win the match and Win reads the
        // player's kills.
        if (!ownBlast) ++attacker->Kills;
        UI::UIManager* ui = UI::UIManager::Instance();
        // An own blast's line has no killer: the weapon and the one it took.
        if (auto* feed = ui ? ui->DeathBar.Get() : nullptr)
            feed->ShowBar(ownBlast ? std::string() : attacker->CharacterName, CharacterName, bc->GetWeapon(),
                          WeaponColor::None, !ownBlast && !attacker->IsEnemy, !IsEnemy);
    }
    if (engine::Collider* main = Object().GetComponent<engine::Collider>()) main->SetEnabled(false);
    if (auto* bot = Object().GetComponent<AIModule::EnemyController>()) {
        if (WeaponController* w = bot->CurrentWeapon.Get()) w->EndFiring();
        bot->Death();
    }
    if (auto* player = Object().GetComponent<CharacterController3d>()) {
        if (WeaponController* w = player->CurrentWeapon.Get()) w->EndFiring();
        player->SetEnabled(false);
    }
    if (auto* aim = Object().GetComponent<AIModule::AimModule>()) aim->SetEnabled(false);
    if (auto* body = Object().GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    if (engine::Animator* a = Anim.Get()) a->SetEnabled(false);
    if (engine::Animator* a = Anim2.Get()) a->SetEnabled(false);

    // Has to come before Lose, which takes the living count plus one as the place. For a bot's
    // death this call may itself declare the win.
    if (CharactersManager* roster = CharactersManager::Instance()) roster->CharacterDie(this);

    // Only bodies already free (a helmet knocked off) feel this: the ragdoll is still
    // kinematic until the routine below.
    if (hitPos != Vec3(0))
        for (auto& h : rig)
            if (engine::Rigidbody* b = h.Get()) b->AddExplosionForce(1000, hitPos, 1, 0);

    if (engine::SceneObject* money = Money.Get()) {
        engine::Transform& mt = money->GetTransform();
        const Vec3 here = GetTransform().Position();
        // Only x and z follow the character; the pickup keeps the height it already had.
        mt.SetPosition({here.x, mt.Position().y, here.z});
        money->SetActive(true);
        engine::Tween::Sequence()
            .Append(engine::Tween::Scale(mt, Vec3(1), 1.0f))
            .Append(engine::Tween::ShakeScale(mt, 1.0f, 0.4f, 10, 90, true))
            .SetLoops(-1);
    }
    if (engine::SceneObject* o = OnDeathActivator.Get()) o->SetActive(true);

    // A player who dies in the blast that already won the match has its result: no
    // cause of death is sent and no loss follows.
    GameManager* gm = IsEnemy ? nullptr : GameManager::Instance();
    if (!IsEnemy && !(gm && gm->Ended())) {
        if (auto* analytics = AnalyticsManager::Instance()) {
            if (bc)
                analytics->LogByEnemyDeath();
            else
                analytics->LogByZoneDeath();
        }
        if (gm) gm->Lose();
    }
    // From here on MakeDamage returns at its first line, so the death steps cannot run again.
    death = true;
    StartRoutine(FreeRagdoll());
    StartRoutine(HideBar());
}

// Limbs are posed before their bodies are released, and released before their colliders come back
// on.
engine::Routine CharacterParameters::FreeRagdoll() {
    // The limbs start from the pose last played, whether or not anything drew it.
    for (engine::HumanoidPose* pose : Object().GetComponentsInChildren<engine::HumanoidPose>(true)) pose->Apply();
    std::vector<engine::Handle<engine::Rigidbody>> limbs;
    for (auto& h : rigidbodies)
        if (engine::Rigidbody* b = h.Get(); b && h != _mainRig) {
            b->SetKinematic(false);
            limbs.push_back(h);
        }
    // The list is moved into the budget and must not be read afterwards.
    if (CharactersManager* roster = CharactersManager::Instance())
        roster->Ragdolls().Add(std::move(limbs), GetWorld().GetClock().gameTime);
    // The gun in hand hangs from the character's root: left there it would float where
    // the hand held it. It goes down with the arm that held it.
    WeaponController* held = nullptr;
    if (auto* bot = Object().GetComponent<AIModule::EnemyController>()) held = bot->CurrentWeapon.Get();
    if (auto* player = Object().GetComponent<CharacterController3d>(); player && !held)
        held = player->CurrentWeapon.Get();
    // A weapon that is no longer under this character's transform is left where it is.
    if (engine::Transform* arm = GetTransform().Find(kGunArm); held && arm &&
        held->GetTransform().IsChildOf(GetTransform()))
        held->GetTransform().SetParent(arm, true);
    for (auto& h : colliders)
        if (engine::Collider* c = h.Get(); c && h != _mainCollider) c->SetEnabled(true);
    // Repeats the switch-off done in MakeDamage, which also catches an animator enabled again
    // during the frame.
    co_await engine::Wait::EndOfFrame();
    if (engine::Animator* a = Anim.Get()) a->SetEnabled(false);
    if (engine::Animator* a = Anim2.Get()) a->SetEnabled(false);
}

// The bar stays for 3 seconds and then shrinks for 1.5, so it is gone about 4.5 seconds after the
// death.
engine::Routine CharacterParameters::HideBar() {
    co_await engine::Wait::Seconds(3);
    if (auto* bar = Bar.Get()) engine::Tween::Scale(bar->GetTransform(), 0.0f, 1.5f);
}

void CharacterParameters::AddHealth(float val) {
    // Healing stops at BaseHealth: 90 plus 25 gives 100 when the base is 100.
    CurrentHealth = std::min(CurrentHealth + val, static_cast<float>(BaseHealth));
    UpdateBar(CurrentHealth / static_cast<float>(BaseHealth));
}

void CharacterParameters::ShowWinDance() {
    if (engine::Animator* a = Anim.Get()) a->SetTrigger("dance");
}
