// The weapon table: one row per ground weapon (content/weapons/armoury.json), turned
// into ordinary templates while content loads. A templates file invokes it with
//   { "generator": "Armoury", "table": "weapons/armoury.json" }
// and gets, per row, the weapon template named by its kind ("AK74": WeaponController,
// its mesh, its sockets, the table's pickup block), the projectile variant it fires
// ("AK74Bullet", a variant of the row's base projectile with the row's damage and
// speed; lasers carry their beam instead), and its mesh ("weapon/AK74").
//
// Table format (content/README.md has the field list):
//   { "palette": { "None": [r, g, b], "Blue": ..., ... },   every WeaponColor
//     "pickup": { "components": [...], "children": [...] },  appended to every weapon
//     "weapons": [ { "Weap": "AK74", "Color": "Green", "Class": "rifle", ... } ] }
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/TemplateGenerators.h"
#include "engine/render/MeshRecipe.h"
#include "game/weapons/WeaponName.h"

// Where the game's table is, inside the content folder (as weapons.json names it).
inline constexpr const char* kArmouryTable = "weapons/armoury.json";

enum class ShotKind { Bullet, Missile, Laser };

struct ArmouryShot {
    ShotKind kind = ShotKind::Bullet;
    std::string base;         // bullet, missile: the projectile template varied
    int damage = 10;          // a hit (bullet, missile: each character in the radius); laser: a second
    float speed = 60;         // bullet, missile: metres a second
    float radius = 0;         // missile: of the explosion, metres
    float tankSize = 0;       // laser: seconds of fire before it reloads
    float range = 0;          // laser: metres
    std::vector<int> layers;  // laser: what the beam touches
    engine::Color beam{1, 0.2f, 0.2f, 1};  // laser
    bool hasTracer = false;   // bullet, missile: the projectile's colour instead of the base's
    engine::Color tracer{1, 1, 1, 1};
    bool hasSize = false;     // bullet, missile: the projectile's scale instead of the base's
    engine::Vec3 size{1};
};

struct ArmouryRow {
    WeaponName weap = WeaponName::NFP90;
    WeaponColor color = WeaponColor::None;
    std::string weaponClass;  // pistol, smg, rifle, heavy, cannon, launcher, laser
    float fireSpeed = 300;    // shots a minute
    int magCount = 30;
    float reloadingTime = 1.25f;
    float minStartFireDelay = 0.25f;
    engine::Vec2 offsets{0.5f, 0.5f};  // aim wobble, degrees
    engine::Curve hitChance;           // by squared distance
    nlohmann::json hitChanceJson;      // as written, for the template
    std::string flash = "MuzzleFlash"; // the muzzle effect template
    ArmouryShot shot;
    engine::Vec3 muzzle{0};            // where shots leave, in the weapon's space
    engine::Vec3 grip{0};              // where the holder's left hand goes
    engine::MeshRecipe mesh;

    std::string Name() const { return ToString(weap); }  // its template's name
};

struct ArmouryTable {
    std::map<WeaponColor, engine::Color> palette;
    nlohmann::json pickupComponents = nlohmann::json::array();
    nlohmann::json pickupChildren = nlohmann::json::array();
    engine::Vec3 pickupScale{1};  // of the lying weapon
    std::vector<ArmouryRow> rows;
};

// The table of a table file's JSON. Throws ContentError naming `file` and the field
// ("weapons[3] (AK74).FireSpeed: must be 1..3000") for anything it cannot use: a
// missing or unknown field, a value out of range, a kind given twice or RedZone, a
// hit-chance curve that rises with distance, a colour the palette lacks.
ArmouryTable ParseArmoury(const nlohmann::json& table, const std::string& file);
// Reads and parses the game's table from a content folder.
ArmouryTable ReadArmoury(const std::string& contentRoot);

// What the generator hands the content library for a parsed table.
engine::GeneratedContent GenerateArmoury(const ArmouryTable& table);

// Names of what a row makes.
std::string ProjectileTemplateName(const ArmouryRow& row);  // "" for a laser
std::string WeaponMeshName(WeaponName weap);                 // "weapon/AK74"
std::string PickupTemplateName(WeaponName weap);             // "AK74Pickup": the one lying about

// Registers the "Armoury" template generator (once, at start-up).
void RegisterArmoury();
