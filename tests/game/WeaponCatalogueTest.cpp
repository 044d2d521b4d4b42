// The weapon catalogue: kind and colour names as content spells them, the picture
// tables of the HUD and the kill feed, and the content guns as a fighter holds them.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "game/tools/ShootoutBrain.h"
#include "game/ui/DeathBarController.h"
#include "game/weapons/Armoury.h"
#include "game/weapons/SpriteWeaponDict.h"
#include "game/weapons/WeaponController.h"
#include "game/weapons/WeaponName.h"
#include "tests/game/CombatFixture.h"

using combat_tests::CombatWorld;
using engine::Vec3;
using nlohmann::json;

// Walks every enum value through ToString and back through ParseEnum. Both loops end at the last
// enumerator, so a value added after it needs the bounds here, and the count of 17, changed as
// well.
TEST(WeaponCatalogue, EveryKindAndColourReadsBackFromItsName) {
    std::set<std::string> names;
    for (int i = 0; i <= static_cast<int>(WeaponName::MachineGun); ++i) {
        const auto w = static_cast<WeaponName>(i);
        const std::string name = ToString(w);
        names.insert(name);
        // Starts at the last kind, so that for the others a parse that reports success without
        // writing its result is caught.
        WeaponName back = WeaponName::MachineGun;
        EXPECT_TRUE(ParseEnum(name, back)) << name;
        EXPECT_EQ(back, w) << name;
    }
    // Values 0 to 16 must give 17 different names; two kinds sharing a spelling would make the set
    // smaller.
    EXPECT_EQ(names.size(), 17u);
    for (int i = 0; i <= static_cast<int>(WeaponColor::Yellow); ++i) {
        const auto c = static_cast<WeaponColor>(i);
        WeaponColor back = WeaponColor::Yellow;
        EXPECT_TRUE(ParseEnum(ToString(c), back)) << ToString(c);
        EXPECT_EQ(back, c);
    }
    WeaponName w = WeaponName::AK74;
    // Matching is exact: wrong case, a trailing blank or an added hyphen is refused. So is the
    // question mark that ToString gives for an invalid value. A refused parse leaves the caller's
    // variable as it was.
    for (const char* bad : {"", "glock", "Glock ", "AK-74", "?"}) {
        EXPECT_FALSE(ParseEnum(bad, w)) << bad;
        EXPECT_EQ(w, WeaponName::AK74);
    }
    // One past the last kind, and below the first colour: out-of-range values get a placeholder
    // instead of an index outside the name table.
    EXPECT_STREQ(ToString(static_cast<WeaponName>(17)), "?");
    EXPECT_STREQ(ToString(static_cast<WeaponColor>(-1)), "?");
}

namespace {

// Rows as content would give them.
std::vector<SpriteWeaponDict> ReadRows(const json& rows) {
    // Needs a world only to have an object for the reader to work on, so the content is left out.
    testing_support::TestWorld tw(testing_support::TestWorldOptions{.withContent = false});
    engine::SceneObject* o = tw.Create("Table");
    // The rows are wrapped in a named field, so they pass through the same reader as a component's
    // fields.
    const json fields = {{"Rows", rows}};
    engine::FieldReader r(fields, *o, &o->GetTransform(), nullptr, "(test table)");
    std::vector<SpriteWeaponDict> out;
    r.Field("Rows", out);
    return out;
}

}  // namespace

// Two lookups share one table. The HUD matches kind and colour, the kill feed the kind alone, and
// both take the earliest match. So a blue AK74 is ak_blue on the HUD but ak_green in the feed,
// whose first AK74 row is the green one, and the later ak_green_again is never reached.
TEST(WeaponCatalogue, PictureTablesTakeTheFirstMatchingRow) {
    const auto rows = ReadRows(json::array({
        {{"Weap", "AK74"}, {"Color", "Green"}, {"Spr", "ak_green"}},
        {{"Weap", "AK74"}, {"Color", "Blue"}, {"Spr", "ak_blue"}},
        {{"Weap", "AK74"}, {"Color", "Green"}, {"Spr", "ak_green_again"}},
        {{"Spr", "unset"}},  // a row without kind or colour: NFP90, None
        {{"Weap", "Glock"}, {"Spr", "glock"}},
    }));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].Weap, WeaponName::NFP90);
    EXPECT_EQ(rows[3].Color, WeaponColor::None);
    const std::string fallback = "none";

    struct Case {
        WeaponName w;
        WeaponColor c;
        const char* hud;   // kind and colour
        const char* feed;  // kind only
    };
    const Case cases[] = {
        {WeaponName::AK74, WeaponColor::Green, "ak_green", "ak_green"},
        {WeaponName::AK74, WeaponColor::Blue, "ak_blue", "ak_green"},
        {WeaponName::AK74, WeaponColor::Pink, "none", "ak_green"},
        {WeaponName::NFP90, WeaponColor::None, "unset", "unset"},
        {WeaponName::Glock, WeaponColor::None, "glock", "glock"},
        {WeaponName::Glock, WeaponColor::Yellow, "none", "glock"},
        {WeaponName::RPG, WeaponColor::None, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.w)) + " " + ToString(c.c));
        EXPECT_EQ(FindSprite(rows, c.w, c.c, fallback), c.hud);
        EXPECT_EQ(FindSpriteByKind(rows, c.w, fallback), c.feed);
    }
    // Compares addresses: the result is a reference, and on an empty table it must be the caller's
    // own fallback, not a copy and not something inside the temporary table.
    EXPECT_EQ(&FindSprite({}, WeaponName::AK74, WeaponColor::Green, fallback), &fallback);
}

// One bad kind leaves the caller with no rows here, and the error names the offending value so
// that it can be found in the content.
TEST(WeaponCatalogue, AnUnknownKindInATableIsAnError) {
    engine::LogCapture log;
    EXPECT_TRUE(ReadRows(json::array({{{"Weap", "Bazooka"}, {"Spr", "b"}}})).empty());
    EXPECT_TRUE(log.Contains("Bazooka", engine::LogLevel::Error));
}

namespace {

// A player-side fighter with a content gun, facing +z at the origin.
std::string GunnerJson(const std::string& weapon) {
    // The weapon's name is the one part that varies. The brain is told to hold it in the Hand
    // child, and the controller finds its Animator on the same object through the path ".".
    return json({{"name", "Gunner"},
                 {"layer", combat_tests::kCharacterLayer},
                 {"components",
                  json::array({{{"type", "CapsuleCollider"}, {"Radius", 0.35}, {"Height", 1.8}, {"Center", {0, 0.9, 0}}},
                               {{"type", "Animator"}},
                               {{"type", "CharacterParameters"}, {"IsEnemy", false}},
                               {{"type", "CharacterController3d"}, {"Anim", "."}},
                               {{"type", "ShootoutBrain"}, {"Weapon", weapon}, {"HandSocket", "Hand"}, {"Range", 30}}})},
                 {"children", json::array({{{"name", "Hand"}, {"position", {0.2, 1.3, 0.45}}}})}})
        .dump();
}

}  // namespace

// Each gun gets a fresh world, so the template name Gunner can be used again and the feed and kill
// counts start from zero. The gun is first checked against its table row, then measured for one
// hit or one second of beam, and finally made to kill.
TEST(WeaponCatalogue, TheContentGunsHitForTheirDamageAndNameThemselvesInTheFeed) {
    // Every row of the weapon table, as its generated template and projectile make it.
    struct Case {
        std::string gun;
        WeaponName kind;
        WeaponColor colour;
        float damage;  // one hit; per second for the beam
        bool beam;
    };
    std::vector<Case> cases;
    // The cases come from the content table itself, so a newly added gun is covered without
    // touching this test.
    for (const ArmouryRow& row : ReadArmoury(testing_support::ContentDir()).rows)
        cases.push_back({row.Name(), row.weap, row.color, static_cast<float>(row.shot.damage),
                         row.shot.kind == ShotKind::Laser});
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        CombatWorld w;
        w.tw().AddTemplate(GunnerJson(c.gun));
        CharacterParameters* gunner = w.Spawn("Gunner", Vec3(0));
        // 12 m away, well inside the brain's range of 30.
        CharacterParameters* target = w.Spawn("TestDummy", {0, 0, 12});
        w.tw().Frame();
        WeaponController* gun = gunner->Object().GetComponent<ShootoutBrain>()->Held();
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->Weap, c.kind);
        EXPECT_EQ(gun->Color, c.colour);
        EXPECT_EQ(gun->IsLaser(), c.beam);
        // A beam is fed by a tank and not by rounds, so only the other guns must start with a
        // full, non-empty magazine.
        if (!c.beam) {
            EXPECT_GT(gun->MagCount, 0);
            EXPECT_EQ(gun->BulletsCount, gun->MagCount);
        }
        // Straight shooting, to measure the damage and not the aim.
        gun->HitChance = engine::Curve::Constant(1);
        gun->Offsets = engine::Vec2(0);

        // Health to spare, so that a heavy blow or a second of a strong beam is measured whole.
        const float full = 1000;
        target->CurrentHealth = full;
        // Returns on the first frame that shows damage, so for a projectile exactly one hit is
        // measured.
        ASSERT_TRUE(w.Until([&] { return target->CurrentHealth < full; }, 5)) << "never hit";
        if (c.beam) {
            // The frame of first contact plus 59 more makes 60 frames, one second, which is the
            // unit the beam's damage is given in.
            w.tw().Frames(59);
            EXPECT_NEAR(full - target->CurrentHealth, c.damage, 0.05f);
        } else {
            EXPECT_EQ(full - target->CurrentHealth, c.damage);
        }
        // The shooter must come through unhurt, which for explosive rounds also means its own
        // blast does not reach back 12 m.
        EXPECT_EQ(gunner->CurrentHealth, 100);

        // Nearly dead, so that the next hit kills and the feed line can be checked for this gun.
        target->CurrentHealth = 1;
        ASSERT_TRUE(w.Until([&] { return target->death; }, 8)) << "never killed";
        ASSERT_EQ(w.Feed().Lines().size(), 1u);
        EXPECT_EQ(w.Feed().Lines()[0].weap, c.kind);
        EXPECT_EQ(w.Feed().Lines()[0].killerName, gunner->CharacterName);
        EXPECT_EQ(gunner->Kills, 1);
    }
}
