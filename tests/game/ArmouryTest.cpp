// The weapon table: every kind has its row, the rows become templates carrying their
// numbers (and projectiles carrying their damage), a bad table is refused naming the
// file and the field, and the pickup block makes a lying copy of every weapon.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderComponents.h"
#include "game/weapons/Armoury.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/LaserController.h"
#include "game/weapons/StandartMissile.h"
#include "game/weapons/WeaponController.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// Every call parses the table again and returns a copy. Loops over ContentTable().rows are sound
// because rows is a data member: binding the range to it keeps the whole temporary table alive
// until the loop ends.
ArmouryTable ContentTable() { return ReadArmoury(testing_support::ContentDir()); }

// Two checks that need each other: a failed insert shows a kind with two rows, and the walk over
// the enumeration shows a kind with no row at all.
TEST(Armoury, EveryKindButRedZoneHasOneRow) {
    std::set<WeaponName> kinds;
    for (const ArmouryRow& row : ContentTable().rows) EXPECT_TRUE(kinds.insert(row.weap).second) << row.Name();
    // The walk relies on the kinds being numbered without gaps from 0 and on MachineGun having the
    // highest number. A kind placed after MachineGun is not looked for until this bound is moved.
    for (int i = 0; i <= static_cast<int>(WeaponName::MachineGun); ++i) {
        const auto w = static_cast<WeaponName>(i);
        EXPECT_EQ(kinds.count(w), w == WeaponName::RedZone ? 0u : 1u) << ToString(w);
    }
}

// Both sides of each comparison come from the same table, the row as parsed and the component as
// built from its template. Retuning a weapon therefore leaves this test green; a number lost or
// altered on the way to the component fails it.
TEST(Armoury, EveryRowIsATemplateWithItsNumbersAndItsProjectileHitsForItsDamage) {
    const ArmouryTable table = ContentTable();
    testing_support::TestWorld tw;
    // A content load that failed is reported here with its own message, before the loop could
    // report it as a missing weapon.
    ASSERT_TRUE(tw->ContentFailure().empty()) << tw->ContentFailure();
    for (const ArmouryRow& row : table.rows) {
        SCOPED_TRACE(row.Name());
        engine::SceneObject* gun = tw.Instantiate(row.Name());
        ASSERT_NE(gun, nullptr);
        WeaponController* wc = gun->GetComponent<WeaponController>();
        ASSERT_NE(wc, nullptr);
        EXPECT_EQ(wc->Weap, row.weap);
        EXPECT_EQ(wc->Color, row.color);
        EXPECT_FLOAT_EQ(wc->_reloadingTime, row.reloadingTime);
        EXPECT_FLOAT_EQ(wc->_minStartFireDelay, row.minStartFireDelay);
        EXPECT_EQ(wc->Offsets, row.offsets);
        // The samples fall both on and off the keys of a curve. For the Glock, with keys at 0,
        // 100, 400 and 1600, the values 30, 250 and 900 lie between keys and 5000 lies past the
        // last one, so a curve that kept its keys but interpolated differently would still be
        // caught.
        for (float d2 : {0.0f, 30.0f, 100.0f, 250.0f, 400.0f, 900.0f, 1600.0f, 5000.0f})
            EXPECT_FLOAT_EQ(wc->HitChance.Evaluate(d2), row.hitChance.Evaluate(d2)) << "at " << d2;
        // Both sockets are references that can be empty, and the position checks below go through
        // them, so an empty one has to end the test here.
        ASSERT_NE(wc->Socket.Get(), nullptr);
        ASSERT_NE(wc->HandSocket.Get(), nullptr);
        EXPECT_EQ(wc->Socket->GetTransform().LocalPosition(), row.muzzle);
        EXPECT_EQ(wc->HandSocket->GetTransform().LocalPosition(), row.grip);
        const engine::MeshRenderer* mesh = gun->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->mesh, WeaponMeshName(row.weap));
        EXPECT_TRUE(tw->Content()->FindMesh(mesh->mesh));
        EXPECT_EQ(mesh->SharedMaterial()->GetColor("_BaseColor"), table.palette.at(row.color));

        EXPECT_EQ(wc->IsLaser(), row.shot.kind == ShotKind::Laser);
        // A laser weapon has no projectile: its damage and range sit on the gun's own
        // LaserController, and a tank size takes the place of the magazine. The continue is needed
        // because the checks below instantiate a bullet template.
        if (row.shot.kind == ShotKind::Laser) {
            const LaserController* laser = wc->_laser.Get();
            ASSERT_NE(laser, nullptr);
            EXPECT_EQ(laser->Damage, row.shot.damage);
            EXPECT_FLOAT_EQ(laser->_laserDistance, row.shot.range);
            EXPECT_FLOAT_EQ(wc->_tankSize, row.shot.tankSize);
            continue;
        }
        EXPECT_FLOAT_EQ(wc->FireSpeed, row.fireSpeed);
        EXPECT_EQ(wc->MagCount, row.magCount);
        // A fresh gun starts with a full magazine, so the current count equals the capacity.
        EXPECT_EQ(wc->BulletsCount, row.magCount);
        // The projectile is the row's own variant of its base: its numbers, the base's
        // effects.
        EXPECT_EQ(wc->Bullet.name, ProjectileTemplateName(row));
        // The base is instantiated next to the variant to have something to compare the untouched
        // fields with: the explosion, the hit effect and Rayc must come through unchanged, while
        // damage and speed come from the row.
        engine::SceneObject* shot = tw.Instantiate(wc->Bullet.name);
        engine::SceneObject* base = tw.Instantiate(row.shot.base);
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(base, nullptr);
        // Laser rows have left the loop already, so whatever is not a missile is expected to carry
        // a BulletController. A further ShotKind would land in the bullet branch until it got one
        // of its own.
        if (row.shot.kind == ShotKind::Missile) {
            const StandartMissile* m = shot->GetComponent<StandartMissile>();
            ASSERT_NE(m, nullptr);
            EXPECT_FLOAT_EQ(m->_hitDamage, static_cast<float>(row.shot.damage));
            EXPECT_FLOAT_EQ(m->velocity, row.shot.speed);
            EXPECT_FLOAT_EQ(m->explosionRadius, row.shot.radius);
            EXPECT_EQ(m->explosion.name, base->GetComponent<StandartMissile>()->explosion.name);
        } else {
            const BulletController* b = shot->GetComponent<BulletController>();
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Damage, row.shot.damage);
            EXPECT_FLOAT_EQ(b->MoveSpeed, row.shot.speed);
            EXPECT_EQ(b->HitFx.name, base->GetComponent<BulletController>()->HitFx.name);
            EXPECT_EQ(b->Rayc, base->GetComponent<BulletController>()->Rayc);
        }
    }
}

// The bots' pistol: the bot matches are tuned on these numbers.
TEST(Armoury, TheGlockKeepsTheNumbersTheBotMatchesAreTunedOn) {
    // The expected values are written out here instead of being read from the table, so any change
    // to this row in the content fails the test. The return on finding the row matters: running
    // off the end of the loop means that there was no Glock, and that must not pass silently.
    for (const ArmouryRow& row : ContentTable().rows) {
        if (row.weap != WeaponName::Glock) continue;
        EXPECT_EQ(row.color, WeaponColor::None);
        EXPECT_FLOAT_EQ(row.fireSpeed, 240);
        EXPECT_EQ(row.magCount, 12);
        EXPECT_FLOAT_EQ(row.reloadingTime, 1.2f);
        EXPECT_FLOAT_EQ(row.minStartFireDelay, 0.25f);
        EXPECT_EQ(row.offsets, engine::Vec2(0.8f));
        EXPECT_EQ(row.shot.kind, ShotKind::Bullet);
        EXPECT_EQ(row.shot.base, "PistolBullet");
        EXPECT_EQ(row.shot.damage, 12);
        EXPECT_FLOAT_EQ(row.shot.speed, 60);
        // Pairs of curve position and chance. Evaluated exactly on a key, the curve must give that
        // key's chance, for example 0.6 at 100.
        const float keys[][2] = {{0, 0.85f}, {100, 0.6f}, {400, 0.3f}, {1600, 0.05f}};
        for (const auto& k : keys) EXPECT_FLOAT_EQ(row.hitChance.Evaluate(k[0]), k[1]);
        return;
    }
    ADD_FAILURE() << "no Glock row";
}

// ---------------------------------------------------------------- refusals

// A table of one good row, for the cases below to break.
json GoodTable() {
    // This table has to stay valid in every field, since each refusal case makes a single edit and
    // expects the error to come from that edit. The cases also rely on its layout: one weapon at
    // index 0, and a second mesh part whose Shape and Tone can be spoiled. The palette's None is
    // there for the Glock that a later test adds.
    return json::parse(R"({
      "palette": {"None": [0.5, 0.5, 0.5], "Green": [0.3, 0.7, 0.2]},
      "pickup": {"components": [], "children": []},
      "weapons": [
        {"Weap": "AK74", "Color": "Green", "Class": "rifle", "FireSpeed": 600, "MagCount": 30, "ReloadingTime": 1.8,
         "Offsets": [0.6, 0.6], "HitChance": [[0, 0.9], [100, 0.7], [400, 0.4]],
         "Shot": {"Kind": "bullet", "Base": "RifleBullet", "Damage": 18, "Speed": 90},
         "Muzzle": [0, 0.05, 0.6], "Grip": [0, 0.03, 0.28],
         "Mesh": [{"Shape": "box", "Position": [0, 0, 0.1], "Size": [0.05, 0.08, 0.5]},
                  {"Shape": "tube", "Position": [0, 0.02, 0.45], "Size": [0.02, 0.02, 0.3], "Tone": "metal"}]}
      ]})");
}

TEST(Armoury, ABadTableIsRefusedNamingTheFileAndTheField) {
    struct Case {
        const char* what;
        json::json_pointer at;  // where the edit goes ("" and a null value: remove `key`)
        json value;
        const char* message;    // a fragment of the error
    };
    using P = json::json_pointer;
    // The paths start at the root of the table. Assigning through a pointer to a key that does not
    // exist creates it, which is how FireRate, Purple and the top-level weapon key get in. The
    // label in brackets follows the edited table: changing Weap to AK47 makes the error say
    // weapons[0] (AK47).
    const Case cases[] = {
        {"a rate out of range", P("/weapons/0/FireSpeed"), -5, "weapons[0] (AK74).FireSpeed: must be 1..3000"},
        {"a misspelt field", P("/weapons/0/FireRate"), 600, "weapons[0] (AK74).FireRate: unknown field"},
        {"a field of the wrong kind", P("/weapons/0/MagCount"), "thirty", "weapons[0] (AK74).MagCount: expected an integer"},
        {"no such kind", P("/weapons/0/Weap"), "AK47", "weapons[0] (AK47).Weap: unknown value 'AK47'"},
        {"the zone as a weapon", P("/weapons/0/Weap"), "RedZone", "weapons[0] (RedZone).Weap: RedZone is no weapon"},
        {"a colour the palette lacks", P("/weapons/0/Color"), "Pink", "weapons[0] (AK74).Color: the palette has no colour 'Pink'"},
        {"a chance rising with distance", P("/weapons/0/HitChance"), json::parse("[[0, 0.5], [100, 0.7]]"),
         "weapons[0] (AK74).HitChance[1]: the chance rises with distance"},
        {"a chance above one", P("/weapons/0/HitChance"), json::parse("[[0, 1.5]]"),
         "weapons[0] (AK74).HitChance[0]: a chance outside 0..1"},
        {"an unknown shot", P("/weapons/0/Shot/Kind"), "plasma", "weapons[0] (AK74).Shot.Kind: unknown 'plasma'"},
        {"a shot without damage", P("/weapons/0/Shot/Damage"), nullptr, "weapons[0] (AK74).Shot.Damage: missing"},
        {"a laser class firing bullets", P("/weapons/0/Class"), "laser",
         "weapons[0] (AK74).Class: a laser weapon, and only one, fires a laser shot"},
        {"an unknown class", P("/weapons/0/Class"), "bow", "weapons[0] (AK74).Class: unknown 'bow'"},
        {"an unknown shape", P("/weapons/0/Mesh/1/Shape"), "cone", "weapons[0] (AK74).Mesh[1].Shape: unknown 'cone'"},
        {"a flat part", P("/weapons/0/Mesh/0/Size"), json::parse("[0.05, 0, 0.5]"),
         "weapons[0] (AK74).Mesh[0].Size[1]: must be above 0"},
        {"an unknown tone", P("/weapons/0/Mesh/1/Tone"), "gold", "weapons[0] (AK74).Mesh[1].Tone: unknown 'gold'"},
        {"no mesh", P("/weapons/0/Mesh"), nullptr, "weapons[0] (AK74).Mesh: missing"},
        {"a colour that is none", P("/palette/Purple"), json::parse("[1, 0, 1]"), "palette.Purple: not a weapon colour"},
        {"a pickup of an unknown type", P("/pickup/components"), json::parse(R"([{"type": "NoSuchPart"}])"),
         "pickup.components[0].type: unknown component type 'NoSuchPart'"},
        {"an unknown top key", P("/weapon"), json::array(), "weapon: unknown key"},
    };
    testing_support::TestWorld tw;  // the component types registered
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh table, so an earlier edit cannot be the cause of a later
        // refusal.
        json table = GoodTable();
        // For /weapons/0/Shot/Damage the parent pointer is /weapons/0/Shot and the last part is
        // Damage, so the key itself is erased. Since null is the signal for removal, a case cannot
        // use it to put a null value in a field.
        if (c.value.is_null()) table[c.at.parent_pointer()].erase(c.at.back());
        else table[c.at] = c.value;
        try {
            ParseArmoury(table, "armoury.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            const std::string what = e.what();
            // Calling rfind with position 0 can only match at the very start, so this tests a
            // prefix: the file name must open the message, not merely occur in it.
            EXPECT_EQ(what.rfind("armoury.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // A kind given twice.
    json twice = GoodTable();
    // The copy lands at index 1, and the error must point there: the first row of a kind is
    // accepted and the repeat is the one refused.
    twice["weapons"].push_back(twice["weapons"][0]);
    try {
        ParseArmoury(twice, "armoury.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("weapons[1] (AK74).Weap: this kind has a row already"), std::string::npos)
            << e.what();
    }
}

// ---------------------------------------------------------------- through the content library

// A content folder of its own: the project's projectile bases and a weapons file that
// invokes the generator on a table written by the test.
class ArmouryFiles : public ::testing::Test {
protected:
    // The process id and the test name make the folder unique, so tests running in parallel
    // processes do not overwrite each other's files. Leftovers under the same name are cleared
    // first. The weapons file written here points to a table that does not exist yet; each test
    // writes its own before loading.
    ArmouryFiles() {
        root = std::filesystem::temp_directory_path() /
               engine::Str("game_tests_", ::getpid(), "_armoury_",
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "weapons");
        std::filesystem::copy_file(std::filesystem::path(testing_support::ContentDir()) / "templates" / "effects.json",
                                   root / "templates" / "effects.json");
        WriteWeapons(R"({"generator": "Armoury", "table": "weapons/table.json"})");
    }
    // The fixture is destroyed after a failed ASSERT as well, so the folder goes away whatever the
    // outcome.
    ~ArmouryFiles() override { std::filesystem::remove_all(root); }
    void WriteWeapons(const std::string& entries) {
        // The entries are pasted as raw JSON between the brackets, so a caller can pass several
        // objects separated by commas. The stream is a temporary that closes at the end of the
        // statement, which puts the text on disk before a library reads it.
        std::ofstream(root / "templates" / "weapons.json") << R"({"templates": [)" << entries << "]}";
    }
    void WriteTable(const json& table) { std::ofstream(root / "weapons" / "table.json") << table.dump(); }
    std::string Table() const { return (root / "weapons" / "table.json").string(); }
    // The error loading this folder gives, or "" when it loads.
    std::string LoadError() {
        // A new library for each call reads the files as they are now, so a test can rewrite them
        // and call again. Only a ContentError becomes the returned text; any other exception
        // escapes and fails the test.
        engine::ContentLibrary lib(root.string());
        try {
            lib.LoadTemplates();
            return "";
        } catch (const engine::ContentError& e) {
            return e.what();
        }
    }

    testing_support::TestWorld registered;  // the component types and the generator
    std::filesystem::path root;
};

TEST_F(ArmouryFiles, ATablesErrorNamesTheTableFile) {
    json table = GoodTable();
    table["weapons"][0]["ReloadingTime"] = 0;
    WriteTable(table);
    const std::string error = LoadError();
    // The weapons file invokes the generator, yet the message must open with the path of the
    // table, because that is where the wrong value stands.
    EXPECT_EQ(error.rfind(Table() + ": weapons[0] (AK74).ReloadingTime: must be", 0), 0u) << error;
}

// The counterpart of the table error: here the table is good and the entry invoking the generator
// is wrong, so the blame must fall on the templates file. The index is 0 in each message because
// the entry is the only one in the list.
TEST_F(ArmouryFiles, ABadGeneratorEntryNamesTheTemplatesFile) {
    WriteTable(GoodTable());
    const std::string weapons = (root / "templates" / "weapons.json").string();
    struct Case {
        const char* entry;
        const char* message;
    };
    const Case cases[] = {
        {R"({"generator": "Armory", "table": "weapons/table.json"})", "templates[0].generator: unknown template generator 'Armory'"},
        {R"({"generator": "Armoury"})", "templates[0].table: expected the table's path"},
        {R"({"generator": "Armoury", "table": "../table.json"})", "templates[0].table: '../table.json' leaves the content folder"},
        {R"({"generator": "Armoury", "table": "weapons/table.json", "Seed": 1})", "templates[0].Seed: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        WriteWeapons(c.entry);
        const std::string error = LoadError();
        EXPECT_EQ(error.rfind(weapons + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Here the entry is well formed but its table does not exist, so the message has to name the
    // file that could not be opened.
    WriteWeapons(R"({"generator": "Armoury", "table": "weapons/missing.json"})");
    EXPECT_NE(LoadError().find("missing.json: cannot be opened"), std::string::npos) << LoadError();
}

TEST_F(ArmouryFiles, AGeneratedNameTakenByAFileTemplateIsRefused) {
    WriteTable(GoodTable());
    // The generator makes a template named AK74 from the good table, and the second entry defines
    // the same name by hand. Neither may silently replace the other.
    WriteWeapons(R"({"generator": "Armoury", "table": "weapons/table.json"}, {"name": "AK74"})");
    const std::string error = LoadError();
    EXPECT_NE(error.find("AK74: template defined twice"), std::string::npos) << error;
}

TEST_F(ArmouryFiles, ThePickupBlockMakesALyingCopyOfEveryWeapon) {
    json table = GoodTable();
    // The second weapon is a copy with a kind, colour and class of its own, enough to avoid the
    // refusal of a repeated kind. With two weapons the test can tell whether each pickup gets its
    // own mesh or both get the same one.
    json second = table["weapons"][0];
    second["Weap"] = "Glock";
    second["Color"] = "None";
    second["Class"] = "pistol";
    table["weapons"].push_back(second);
    // The two children differ in one point: Marker names its mesh and must keep coin, while the
    // renderer of AnimatedWeap names none and must be given the mesh of the weapon it belongs to.
    table["pickup"] = json::parse(R"({
        "scale": [1.5, 1.5, 1.5],
        "components": [{"type": "SphereCollider", "IsTrigger": true, "Radius": 0.8}],
        "children": [{"name": "Marker", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "Mesh": "coin"}]},
                     {"name": "AnimatedWeap", "components": [{"type": "MeshRenderer"}]}]})");
    WriteTable(table);
    engine::ContentLibrary lib(root.string());
    lib.LoadTemplates();
    for (const char* name : {"AK74", "Glock"}) {
        SCOPED_TRACE(name);
        const engine::ContentLibrary::Template* held = lib.FindTemplate(name);
        ASSERT_NE(held, nullptr);
        // A generated template records the table as its file, not the weapons file that invoked
        // the generator.
        EXPECT_EQ(held->file, Table());
        EXPECT_EQ(held->recipe.components.size(), 2u) << "the weapon and its mesh: nothing of the pickup";
        EXPECT_EQ(held->recipe.children.size(), 2u) << "muzzle and grip";
        const engine::ContentLibrary::Template* lying = lib.FindTemplate(std::string(name) + "Pickup");
        ASSERT_NE(lying, nullptr);
        const engine::ObjectRecipe& r = lying->recipe;
        EXPECT_EQ(r.scale, engine::Vec3(1.5f));
        ASSERT_EQ(r.components.size(), 3u);  // the weapon, its mesh, the block's collider
        EXPECT_EQ(r.components[2].type, "SphereCollider");
        // The type has been taken out of the fields and is held on its own, so only the remaining
        // keys of the block's entry are compared.
        EXPECT_EQ(r.components[2].fields, json::parse(R"({"IsTrigger": true, "Radius": 0.8})"));
        ASSERT_EQ(r.children.size(), 4u);  // muzzle, grip, the block's marker and display copy
        // What the weapon brings comes first and the block's additions follow in the order
        // written, so muzzle and grip take 0 and 1, Marker 2 and AnimatedWeap 3.
        EXPECT_EQ(r.children[2].name, "Marker");
        EXPECT_EQ(r.children[2].position, engine::Vec3(0, 0.5f, 0));
        EXPECT_EQ(r.children[2].components.at(0).fields["Mesh"], "coin");
        EXPECT_EQ(r.children[3].components.at(0).fields["Mesh"], std::string("weapon/") + name)
            << "the display copy is the weapon's own mesh";
        const engine::ContentLibrary::Mesh* mesh = lib.FindMesh(std::string("weapon/") + name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->file, Table());
    }
}

// The table is built in memory and handed straight to GenerateArmoury, with no folder or world
// involved. The generated templates are examined as JSON, before anything turns them into recipes.
TEST(Armoury, APickupsWeaponItemIsGivenTheRowsKindAndColour) {
    ArmouryTable table;
    table.palette = {{WeaponColor::Green, {0, 1, 0, 1}}, {WeaponColor::None, {1, 1, 1, 1}}};
    // The block says NFP90, which is neither of the two rows, so a Weap left as written would show
    // up. It has no WeapCol, which must be added, and its Radius of 2 must survive.
    table.pickupComponents = json::parse(R"([{"type": "WeaponItem", "Weap": "NFP90", "Radius": 2}, {"type": "Tag"}])");
    ArmouryRow ak;
    ak.weap = WeaponName::AK74;
    ak.color = WeaponColor::Green;
    ak.shot.base = "RifleBullet";
    ArmouryRow glock = ak;
    glock.weap = WeaponName::Glock;
    glock.color = WeaponColor::None;
    table.rows = {ak, glock};
    std::map<std::string, json> byName;
    // Indexing by name picks the pickups out of the generated list without depending on its order.
    for (const json& t : GenerateArmoury(table).templates) byName[t["name"]] = t;
    struct Case {
        const char* name;
        const char* weap;
        const char* colour;
    };
    for (const Case& c : {Case{"AK74Pickup", "AK74", "Green"}, Case{"GlockPickup", "Glock", "None"}}) {
        SCOPED_TRACE(c.name);
        // Looking up a missing name with the index operator would insert an empty entry, so its
        // presence is settled first.
        ASSERT_TRUE(byName.count(c.name));
        const json& components = byName[c.name]["components"];
        ASSERT_EQ(components.size(), 2u);
        EXPECT_EQ(components[0], json({{"type", "WeaponItem"}, {"Weap", c.weap}, {"WeapCol", c.colour}, {"Radius", 2}}));
        EXPECT_EQ(components[1], json({{"type", "Tag"}}));  // not a pickup item: left as written
        // The pickup builds on the held weapon's template through its base, which is why its own
        // component list holds just the two entries of the block.
        EXPECT_EQ(byName[c.name]["base"], c.weap);
    }
}

}  // namespace
