/*
 * Builds the stage for combat tests: a world with physics, a scene put together as JSON, and
 * characters and projectiles placed by hand. The constructor registers the templates and loads the
 * Combat scene, and the methods that spawn characters or read the interface rely on the managers
 * that scene creates. Spawn fills the roster Combat leaves empty, and Launch and Projectile give
 * bullets an owner and a weapon. Templates and scenes refer to one another by name and path
 * strings, so renaming an object means changing the strings that mention it.
 */
#include "tests/game/CombatFixture.h"

#include <cmath>

#include "engine/core/Pool.h"
#include "engine/physics/Physics.h"
#include "game/analytics/RecordingSink.h"
#include "game/core/CharactersManager.h"
#include "game/core/UIManager.h"
#include "game/player/CharacterController3d.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/HUD.h"
#include "game/ui/PlayerBarController.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/WeaponController.h"

namespace combat_tests {

using nlohmann::json;

namespace {

json CharacterTemplate(const std::string& name, bool enemy) {
    return {{"name", name},
            {"layer", kCharacterLayer},
            {"components",
             {{{"type", "CapsuleCollider"}, {"Radius", 0.35}, {"Height", 1.8}, {"Center", {0, 0.9, 0}}},
              {{"type", "Animator"}},
              {{"type", "CharacterParameters"}, {"IsEnemy", enemy}, {"Bar", "Bar"}, {"Anim", "."}}}},
            {"children",
             {{{"name", "Bar"},
               {"components", {{{"type", "UI.DeathBar.PlayerBarController"}, {"NameLabel", "Bar/Name"}, {"Health", "Bar/Fill"}}}},
               {"children",
                {{{"name", "Name"}, {"components", {{{"type", "Text"}, {"Text", enemy ? "" : "ME"}}}}},
                 {{"name", "Fill"}, {"components", {{{"type", "Image"}, {"FillMethod", "Horizontal"}}}}}}}}}}};
}

json ZoneJson(const CombatOptions& o) {
    json controller = {{"type", "RedZoneController"}};
    // A test's zone fields replace those already set and add the rest, while View, written below,
    // wins over them.
    controller.update(o.zone);
    json zone = {{"name", "RedZone"}, {"position", {0, 0, 0}}};
    if (o.zoneView) {
        controller["View"] = "RedZone/Wall";
        // Rotated so the view's local x and y are horizontal, as in the match scenes.
        zone["children"] = json::array(
            {{{"name", "Wall"},
              {"rotation", {-90, 0, 0}},
              {"components",
               {{{"type", "RedZoneView"},
                 {"Ps", "RedZone/Wall/Sparks"},
                 {"Mr", "RedZone/Wall"},
                 {"NoColor", {1, 0, 0, 0}},
                 {"TargetColor", {1, 0, 0, 0.5}}},
                {{"type", "MeshRenderer"}, {"Mesh", "zone"}}}},
              {"children",
               json::array({{{"name", "Sparks"},
                             {"components", json::array({{{"type", "ParticleSystem"}, {"EmissionEnabled", false}}})}}})}}});
    }
    // json::array keeps this a list of one; plain braces around a single json value can be taken
    // as a copy of that value.
    zone["components"] = json::array({controller});
    return zone;
}

json Effect(const std::string& name) {
    return {{"name", name}, {"components", {{{"type", "AutoDespawner"}, {"LifeTime", 1}}}}};
}

// NeedGenerate is false and PlayersCount is 0, so the roster starts empty. LosePanel is added here
// under Canvas, but HUD and DeathBar are not, so they have to come with the MatchInterface
// template.
std::string SceneJson(const CombatOptions& o) {
    json names = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};
    json scene = {
        {"scene", "Combat"},
        {"objects",
         {{{"name", "Managers"},
           {"components",
            {{{"type", "GameManager"}, {"EndPanel", "Canvas/LosePanel"}},
             {{"type", "CharactersManager"}, {"NeedGenerate", false}, {"PlayersCount", 0}},
             {{"type", "AnalyticsManager"}},
             {{"type", "AIModule.NicknameGenerator"}, {"Names", names}},
             {{"type", "UI.UIManager"}, {"Hud", "Canvas/HUD"}, {"DeathBar", "Canvas/DeathBar"}}}}},
          ZoneJson(o),
          {{"name", "Main Camera"},
           {"tag", "MainCamera"},
           {"position", {0, 10, -20}},
           {"components", {{{"type", "Camera"}}}}},
          {{"template", "MatchInterface"},
           {"name", "Canvas"},
           {"children", {{{"template", "ResultsPanel"}, {"name", "LosePanel"}}}}}}}};
    return scene.dump();
}

}  // namespace

// Members are built in declaration order, _tw first, so the sink is installed into a finished
// world and before either scene loads.
CombatWorld::CombatWorld(CombatOptions options)
    : _tw(testing_support::TestWorldOptions{.frameTime = options.frameTime, .seed = options.seed, .withPhysics = true}),
      _analytics(&InstallRecordingSink(_tw.world())) {
    physics().SetGravity(engine::Vec3(0));
    // In a match the ragdoll colliders are off before the first physics step; here
    // characters are made between frames, so keep a ragdoll from shoving its capsule.
    physics().SetLayerCollision(kCharacterLayer, kRagdollLayer, false);

    _tw.AddTemplate(json({{"name", "TestBullet"},
                          {"components",
                           {{{"type", "BulletController"},
                             {"MoveSpeed", 60},
                             {"LifeTime", 5},
                             {"Damage", 10},
                             {"HitFx", "TestBlood"},
                             {"MissFx", "TestSpark"}}}}})
                        .dump());
    _tw.AddTemplate(Effect("TestSpark").dump());
    _tw.AddTemplate(Effect("TestBlood").dump());
    _tw.AddTemplate(CharacterTemplate("TestDummy", true).dump());
    _tw.AddTemplate(CharacterTemplate("TestPlayer", false).dump());
    // The 8 repeats kCharacterLayer, which a raw string cannot refer to, so both have to change
    // together. Unlike TestDummy, this character names a visibility socket, its Chest child 1.3
    // above the feet.
    _tw.AddTemplate(R"({"name": "TestTarget", "layer": 8,
        "components": [
          {"type": "CapsuleCollider", "Radius": 0.35, "Height": 1.8, "Center": [0, 0.9, 0]},
          {"type": "CharacterParameters", "IsEnemy": true, "CheckVisibilitySockets": ["Chest"]}],
        "children": [{"name": "Chest", "position": [0, 1.3, 0]}]})");

    _tw->LoadSceneNow("Startup");
    _tw.AddScene(SceneJson(options));
    _tw->LoadSceneNow("Combat");
}

// Gives null, with the roster untouched, when the template yields no object or the object has no
// CharacterParameters. IsEnemy picks the second entry: enemies also go into Enemies, while anyone
// else becomes Player, replacing an earlier one there but not in Characters.
CharacterParameters* CombatWorld::Spawn(const std::string& templateName, const engine::Vec3& position,
                                        float yaw) {
    engine::SceneObject* o =
        world().Instantiate(templateName, position, engine::QuatFromEuler({0, yaw, 0}));
    CharacterParameters* c = o ? o->GetComponent<CharacterParameters>() : nullptr;
    if (!c) return nullptr;
    CharactersManager& roster = *CharactersManager::Instance();
    roster.Characters.push_back(CharactersManager::CharacterRef(c));
    if (c->IsEnemy)
        roster.Enemies.push_back(CharactersManager::CharacterRef(c));
    else
        roster.Player = CharactersManager::CharacterRef(c);
    return c;
}

engine::SceneObject* CombatWorld::Box(const engine::Vec3& center, const engine::Vec3& size) {
    engine::SceneObject* o = _tw.Create("Box");
    o->GetTransform().SetPosition(center);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
}

BulletController* CombatWorld::Launch(const std::string& templateName, const engine::Vec3& from,
                                      const engine::Vec3& direction, CharacterParameters* shooter,
                                      WeaponName weapon) {
    engine::SceneObject* o = world().Pool().Take(templateName, from, engine::LookRotation(direction));
    BulletController* bc = o ? o->GetComponent<BulletController>() : nullptr;
    if (!bc) return nullptr;
    // An object from the pool may have served an earlier shot, so owner and weapon are set on each
    // launch, before a frame can move it.
    bc->Char = engine::Handle<CharacterParameters>(shooter);
    bc->InitWeapon(weapon, WeaponColor::None);
    return bc;
}

BulletController* CombatWorld::Projectile(CharacterParameters* shooter, WeaponName weapon) {
    return StandInProjectile(world(), shooter, weapon);
}

BulletController* StandInProjectile(engine::World& world, CharacterParameters* shooter, WeaponName weapon) {
    engine::SceneObject* o = world.CreateObject("Projectile");
    // Switched off before the controller is added, so the projectile stays put while still
    // carrying an owner and a weapon.
    o->SetActive(false);
    auto* bc = o->AddComponent<BulletController>();
    bc->Char = engine::Handle<CharacterParameters>(shooter);
    bc->InitWeapon(weapon, WeaponColor::None);
    return bc;
}

HUD& CombatWorld::Hud() { return *UI::UIManager::Instance()->Hud.Get(); }

std::vector<float> CombatWorld::Arrows() {
    std::vector<float> out;
    engine::SceneObject* socket = Hud().Socket.Get();
    if (!socket) return out;
    for (engine::Transform* arrow : socket->GetTransform().Children()) {
        // An arrow being destroyed can still be among the socket's children and must not count as
        // shown.
        if (arrow->Object().MarkedForDestroy()) continue;
        // Read as the turn of the arrow's up axis, which has one answer where Euler
        // angles have two.
        const engine::Vec3 up = arrow->LocalRotation() * engine::Vec3(0, 1, 0);
        // A counter-clockwise turn t takes up (0, 1) to (-sin t, cos t), so negating x gives t
        // back: a quarter turn left puts up at (-1, 0), and atan2(1, 0) is 90 degrees.
        const float turn = glm::degrees(std::atan2(-up.x, up.y));
        // For an upside-down arrow, rounding in x decides between -180 and 180; adding 360 at the
        // negative end gives 180 either way.
        out.push_back(turn <= -179.99f ? turn + 360 : turn);  // a turn round counts as 180
    }
    return out;
}
UI::DeathBar::DeathBarController& CombatWorld::Feed() { return *UI::UIManager::Instance()->DeathBar.Get(); }

std::string ShooterJson(const std::string& name, const json& gunFields, const json& gunChildren) {
    json gun = {{"type", "WeaponController"},
                {"Cp", "."},
                {"Bullet", "TestBullet"},
                {"FireSpeed", 300},
                {"BulletsCount", 30},
                {"MagCount", 30},
                {"HitChance", 1},
                {"Offsets", {0, 0}}};
    // The merge replaces whole values: a MagCount of 5 leaves BulletsCount at 30, and a given
    // Offsets replaces both of its numbers. At 300 a minute, shots are 0.2 s apart, or 12 frames
    // at the default rate.
    gun.update(gunFields);
    json t = {{"name", name},
              {"components",
               {{{"type", "Animator"}},
                {{"type", "CharacterParameters"}, {"IsEnemy", false}},
                {{"type", "CharacterController3d"}, {"Anim", "."}}}},
              {"children", {{{"name", "Gun"}, {"position", {0, 1.3, 0}}, {"components", {gun}}, {"children", gunChildren}}}}};
    return t.dump();
}

WeaponController& GunOf(engine::SceneObject& shooter) { return *shooter.GetComponentInChildren<WeaponController>(); }
CharacterController3d& HolderOf(engine::SceneObject& shooter) { return *shooter.GetComponent<CharacterController3d>(); }
UI::DeathBar::PlayerBarController* BarOf(const CharacterParameters& c) { return c.Bar.Get(); }

// Undoing the look rotation puts the target on the local z axis, so the angles that remain are the
// error. With the target along +z, direction (1, 0, 1) gives yaw 45 and pitch 0, while (0, 1, 1)
// gives pitch -45: aiming high is negative. A zero direction would give NaN.
engine::Vec2 OffAxis(const engine::Vec3& direction, const engine::Vec3& from, const engine::Vec3& target) {
    const engine::Vec3 local = glm::inverse(engine::LookRotation(target - from)) * glm::normalize(direction);
    const float yaw = std::atan2(local.x, local.z);
    const float pitch = std::atan2(-local.y, std::sqrt(local.x * local.x + local.z * local.z));
    return {glm::degrees(pitch), glm::degrees(yaw)};
}

}  // namespace combat_tests
