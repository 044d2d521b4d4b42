// A small combat stage built in code: the match managers without a generated roster
// (characters are placed by the test and registered by hand), the match interface of
// the content (HUD, minimap, kill feed), and a physics service without gravity so that
// nothing falls out of the line of fire. Also the test templates shared by the
// weapon and projectile tests, and a few measuring helpers.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "game/core/CharacterParameters.h"
#include "game/weapons/WeaponName.h"
#include "tests/support/TestWorld.h"

class BulletController;
class HUD;
class RecordingSink;
class WeaponController;
class CharacterController3d;
namespace UI::DeathBar {
class DeathBarController;
class PlayerBarController;
}  // namespace UI::DeathBar

namespace combat_tests {

// Layers the content uses for the level, character capsules and ragdoll parts.
inline constexpr int kWorldLayer = 0;
inline constexpr int kCharacterLayer = 8;
inline constexpr int kRagdollLayer = 9;

// Templates every CombatWorld has:
//   "TestBullet"  BulletController at 60 u/s, 10 damage, 5 s life, sparks on a miss,
//                 blood on a character
//   "TestSpark", "TestBlood"  effects that return to the pool after 1 s
//   "TestDummy"   a character: static capsule (radius 0.35, 1.8 high, feet at the
//                 origin), vitals, a bar (a name label, empty, and a fill); no body, so
//                 it stands wherever it is put
//   "TestPlayer"  the same for the player side, its bar's label reading "ME"
// ShooterJson builds "a holder with a gun" templates on demand.
struct CombatOptions {
    std::uint64_t seed = 1;
    float frameTime = 1.0f / 60.0f;
    // Fields of the scene's RedZoneController; by default it is too wide to matter.
    nlohmann::json zone = {{"CurrentRadius", 100000}};
    // Gives the zone a view ("RedZone/Wall") like the match scenes have.
    bool zoneView = false;
};

class CombatWorld {
public:
    explicit CombatWorld(CombatOptions options = {});

    testing_support::TestWorld& tw() { return _tw; }
    engine::World& world() { return _tw.world(); }
    engine::PhysicsWorld& physics() { return *_tw.physics(); }

    // Instantiates a character template at a pose and puts it on the roster (as the
    // player when it is not an enemy). Its Start runs on the next frame.
    CharacterParameters* Spawn(const std::string& templateName, const engine::Vec3& position, float yaw = 0);
    // A static box of `size` centred at `center`, on the level layer.
    engine::SceneObject* Box(const engine::Vec3& center, const engine::Vec3& size);
    // A projectile taken from the pool at `from` facing `direction`, owned by
    // `shooter`, as a gun hands it out. It first moves on the next frame.
    BulletController* Launch(const std::string& templateName, const engine::Vec3& from,
                             const engine::Vec3& direction, CharacterParameters* shooter,
                             WeaponName weapon = WeaponName::Glock);
    // A projectile that never flies, to hand to MakeDamage as the thing that hit.
    BulletController* Projectile(CharacterParameters* shooter, WeaponName weapon = WeaponName::Glock);
    // Frames until `done` holds, at most `maxSeconds`; false if it never did.
    template <class Pred>
    bool Until(Pred done, float maxSeconds) {
        const double end = world().GetClock().gameTime + maxSeconds;
        while (!done()) {
            if (world().GetClock().gameTime >= end) return false;
            _tw.Frame();
        }
        return true;
    }

    HUD& Hud();
    // The damage arrows on the HUD now: each one's turn, degrees counter-clockwise
    // from straight up, in the order shown.
    std::vector<float> Arrows();
    UI::DeathBar::DeathBarController& Feed();
    // Every analytics event so far, in order.
    RecordingSink& Analytics() { return *_analytics; }

private:
    testing_support::TestWorld _tw;
    RecordingSink* _analytics;  // owned by the World
};

// A projectile that never flies, owned by `shooter`, in any world.
BulletController* StandInProjectile(engine::World& world, CharacterParameters* shooter,
                                    WeaponName weapon = WeaponName::Glock);

// The JSON of a template `name`: a player-side holder (animator, vitals, player
// controller) with a child "Gun" 1.3 m up holding a WeaponController that fires
// "TestBullet" at 300 per minute from a 30-round magazine, never missing and without
// wobble. `gunFields` adds to or overrides the gun's fields; `gunChildren` are
// children of the gun.
std::string ShooterJson(const std::string& name, const nlohmann::json& gunFields = nlohmann::json::object(),
                        const nlohmann::json& gunChildren = nlohmann::json::array());

// The shooter's parts.
WeaponController& GunOf(engine::SceneObject& shooter);
CharacterController3d& HolderOf(engine::SceneObject& shooter);
UI::DeathBar::PlayerBarController* BarOf(const CharacterParameters& c);

// Where `direction` points relative to the straight line from `from` to `target`, as
// (pitch, yaw) in degrees: the Euler angles a rotation applied on top of looking at
// the target would need.
engine::Vec2 OffAxis(const engine::Vec3& direction, const engine::Vec3& from, const engine::Vec3& target);

}  // namespace combat_tests
