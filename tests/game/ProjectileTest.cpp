// Projectiles: the bullet's ray ahead and its step, what it does to walls and to
// characters, its life in the pool; the missile's blast; the laser's steady damage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Pool.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/ui/DeathBarController.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/LaserController.h"
#include "game/weapons/StandartMissile.h"
#include "tests/game/CombatFixture.h"

using combat_tests::CombatWorld;
using engine::Vec3;
using nlohmann::json;

namespace {

// Registers a one-component template that Launch can then name. Each CombatWorld starts anew, so a
// test adds its templates to the world it has just made, before the first launch.
void AddProjectile(CombatWorld& w, const std::string& name, const std::string& type, const json& fields) {
    json c = {{"type", type}, {"HitFx", "TestBlood"}, {"MissFx", "TestSpark"}};
    // The caller's fields go in last, so they win over the defaults above: a test that passes its
    // own HitFx or MissFx replaces the blood or the spark. Tests that look for TestBlood or
    // TestSpark count on these defaults.
    c.update(fields);
    w.tw().AddTemplate(json({{"name", name}, {"components", json::array({c})}}).dump());
}

// The active instance of a pooled template, or null.
engine::SceneObject* Active(CombatWorld& w, const std::string& name) { return w.world().Find(name); }

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    // The tolerance is a distance between the two points, not a bound on each axis, and a distance
    // equal to it still passes.
    if (glm::length(a - b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

}  // namespace

// At 60 frames a second a bullet of speed 60 moves 1 m a frame and looks 2.5 m ahead; at 120 it
// looks 5 m, at 30 it looks 1.25 m. Each speed has one wall just inside that reach and one just
// outside, so a reach of 2 or 3 steps would fail some case.
TEST(Bullet, TestsTwoAndAHalfStepsAheadAndMovesOneStepAFrame) {
    struct Case {
        float speed, wall;  // the wall's face this far ahead
        bool hitAtOnce;
    };
    const Case cases[] = {
        {60, 2.4f, true}, {60, 2.6f, false}, {120, 4.9f, true}, {120, 5.1f, false}, {30, 1.2f, true}, {30, 1.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.wall);
        CombatWorld w;
        AddProjectile(w, "Shot", "BulletController", {{"MoveSpeed", c.speed}});
        // The box is 1 m deep, so its centre lies half a metre past the face the case asks for.
        w.Box({0, 1, c.wall + 0.5f}, {4, 4, 1});
        BulletController* b = w.Launch("Shot", {0, 1, 0}, {0, 0, 1}, nullptr);
        w.tw().Frame();
        EXPECT_EQ(b->Object().ActiveSelf(), !c.hitAtOnce);
        EXPECT_EQ(Active(w, "TestSpark") != nullptr, c.hitAtOnce);
        // A bullet that hit at once is back in the pool, so there is no step left to measure.
        if (c.hitAtOnce) continue;
        EXPECT_TRUE(Near(b->GetTransform().Position(), {0, 1, c.speed / 60}));
        // One step brings every missed wall into reach: 2.6 - 1 = 1.6 m against 2.5, 5.1 - 2 = 3.1
        // m against 5, and 1.3 - 0.5 = 0.8 m against 1.25. The second frame must therefore end the
        // flight.
        w.tw().Frame();
        EXPECT_FALSE(b->Object().ActiveSelf());
        ASSERT_NE(Active(w, "TestSpark"), nullptr);
    }
}

TEST(Bullet, OnAWallItLeavesSparksFacingTheSurfaceAndHurtsNobody) {
    struct Case {
        const char* name;
        Vec3 from, direction;
        Vec3 boxCenter, boxSize;
        Vec3 point, normal;
    };
    // The points follow from the boxes: a centre at z 2.5 and a depth of 1 put the face at z 2.
    // The slanted shot covers as much x as z, so it meets that face at x 2, and its spark still
    // faces straight out of the wall, not back along the shot.
    const Case cases[] = {
        {"wall ahead", {0, 1, 0}, {0, 0, 1}, {0, 1, 2.5f}, {4, 4, 1}, {0, 1, 2}, {0, 0, -1}},
        {"floor below", {0, 2, 0}, {0, -1, 0}, {0, -0.5f, 0}, {10, 1, 10}, {0, 0, 0}, {0, 1, 0}},
        {"wall at a slant", {0, 1, 0}, {1, 0, 1}, {0, 1, 2.5f}, {10, 4, 1}, {2, 1, 2}, {0, 0, -1}},
        {"side wall", {0, 1, 0}, {1, 0, 0}, {2.5f, 1, 0}, {1, 4, 4}, {2, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -3});
        // Stands 2 m further along the shot than the hit point and 1 m lower, so its body is in
        // the line of fire behind the surface. For the wall ahead that is (0, 0, 4). A bullet that
        // went through would hurt it.
        CharacterParameters* behind = w.Spawn("TestDummy", c.point + 2.0f * glm::normalize(c.direction) - Vec3(0, 1, 0));
        w.tw().Frame();
        w.Box(c.boxCenter, c.boxSize);
        BulletController* b = w.Launch("TestBullet", c.from, c.direction, shooter);
        ASSERT_TRUE(w.Until([&] { return !b->Object().ActiveSelf(); }, 0.5f));
        engine::SceneObject* spark = Active(w, "TestSpark");
        ASSERT_NE(spark, nullptr);
        EXPECT_TRUE(Near(spark->GetTransform().Position(), c.point));
        EXPECT_TRUE(Near(spark->GetTransform().Forward(), c.normal));
        EXPECT_EQ(Active(w, "TestBlood"), nullptr);
        // Half a second more, so that damage arriving after the spark would show as well.
        w.tw().Frames(30);
        EXPECT_EQ(behind->CurrentHealth, 100);
        EXPECT_EQ(shooter->Kills, 0);
    }
}

TEST(Bullet, OnACharacterItDamagesAndBleeds) {
    CombatWorld w;
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -3});
    CharacterParameters* v = w.Spawn("TestDummy", {0, 0, 2});
    w.tw().Frame();
    BulletController* b = w.Launch("TestBullet", {0, 1, 0}, {0, 0, 1}, shooter);
    w.tw().Frame();
    EXPECT_EQ(v->CurrentHealth, 90);
    EXPECT_FALSE(b->Object().ActiveSelf());
    engine::SceneObject* blood = Active(w, "TestBlood");
    ASSERT_NE(blood, nullptr);
    // The blood sits on the capsule's surface, its radius of 0.35 m short of the axis at z 2, and
    // faces back towards where the shot came from.
    EXPECT_TRUE(Near(blood->GetTransform().Position(), {0, 1, 2 - 0.35f}));
    EXPECT_TRUE(Near(blood->GetTransform().Forward(), {0, 0, -1}));
    EXPECT_EQ(Active(w, "TestSpark"), nullptr);
    w.tw().Frames(30);
    EXPECT_EQ(v->CurrentHealth, 90);  // one hit only
}

// A life of 0.01 s is shorter than one frame (about 0.0167 s), so the bullet expires in its first
// frame whatever it meets. The nearer target must still be hurt, which fails if expiry returns the
// bullet before its ray is tested. The farther one shows that expiry alone does no damage.
TEST(Bullet, ABulletWhoseLifeEndsInTheFrameItHitsStillDamages) {
    struct Case {
        float target;  // the target's capsule axis this far ahead
        float health;
    };
    const Case cases[] = {{2, 90}, {3.2f, 100}};  // surface at 1.65 and at 2.85 (beyond the 2.5 reach)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CombatWorld w;
        AddProjectile(w, "Spent", "BulletController", {{"LifeTime", 0.01}, {"Damage", 10}});
        CharacterParameters* v = w.Spawn("TestDummy", {0, 0, c.target});
        w.tw().Frame();
        BulletController* b = w.Launch("Spent", {0, 1, 0}, {0, 0, 1}, nullptr);
        w.tw().Frame();
        EXPECT_FALSE(b->Object().ActiveSelf());
        EXPECT_EQ(v->CurrentHealth, c.health);
        w.tw().Frames(10);
        EXPECT_EQ(v->CurrentHealth, c.health);
    }
}

TEST(Bullet, ReturnsToThePoolWhenItsLifeRunsOutAndComesBackWithAFullOne) {
    CombatWorld w;
    AddProjectile(w, "Short", "BulletController", {{"LifeTime", 0.5}});
    BulletController* b = w.Launch("Short", {0, 1, 0}, {0, 0, 1}, nullptr);
    // Half a second is 30 frames. The checks at 29 and 32 leave room for the frame in which the
    // summed frame times reach the limit.
    w.tw().Frames(29);
    EXPECT_TRUE(b->Object().ActiveSelf());
    w.tw().Frames(3);
    EXPECT_FALSE(b->Object().ActiveSelf());
    EXPECT_EQ(w.world().Pool().FreeCount("Short"), 1u);

    // The pool hands back the same object, so whatever the first flight left in it must be reset
    // on launch. With the old timer still run out it would vanish at once instead of lasting 28
    // frames, and with the old position it would not be at z 28, one metre for each frame.
    BulletController* again = w.Launch("Short", {0, 1, 0}, {0, 0, 1}, nullptr);
    EXPECT_EQ(again, b);
    EXPECT_EQ(w.world().Pool().FreeCount("Short"), 0u);
    w.tw().Frames(28);
    EXPECT_TRUE(b->Object().ActiveSelf());
    EXPECT_TRUE(Near(b->GetTransform().Position(), {0, 1, 28}));
}

// The dummy stands nearer than the wall, so an unrestricted ray would stop at it. Limited to the
// world layer, the bullet flies through and reaches the wall's face at z 4 in its third frame: it
// is then 2 m out and sees 2.5 m ahead.
TEST(Bullet, ItsRayTouchesOnlyItsLayers) {
    CombatWorld w;
    AddProjectile(w, "LevelOnly", "BulletController", json{{"Rayc", {combat_tests::kWorldLayer}}});
    CharacterParameters* v = w.Spawn("TestDummy", {0, 0, 2});
    w.tw().Frame();
    w.Box({0, 1, 4.5f}, {4, 4, 1});
    w.Launch("LevelOnly", {0, 1, 0}, {0, 0, 1}, nullptr);
    w.tw().Frames(5);
    EXPECT_EQ(v->CurrentHealth, 100);
    engine::SceneObject* spark = Active(w, "TestSpark");
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(Near(spark->GetTransform().Position(), {0, 1, 4}));
}

namespace {

void AddMissile(CombatWorld& w, float damage) {
    // The missile's pace is set through Velocity; MoveSpeed is left alone. Explosion names a
    // template, which the next line registers, and its two-second life keeps the blast object
    // findable right after the hit.
    AddProjectile(w, "TestMissile", "StandartMissile",
                  {{"Velocity", 40}, {"Explosion", "TestBoom"}, {"LifeTime", 4}, {"HitDamage", damage}});
    w.tw().AddTemplate(R"({"name": "TestBoom", "components": [{"type": "AutoDespawner", "LifeTime": 2}]})");
}

}  // namespace

// The wall's face puts the blast at (0, 1.3, 6). On the ground the shooter is 6 m from it, the two
// near dummies about 3.6 and 5.8 m, and the far one 15 m. Distance counts to the capsule's
// surface: 14.6 - 6 - 0.35 = 8.25 m is just out of range.
TEST(Missile, DamagesEveryoneWithinEightMetresTheShooterToo) {
    CombatWorld w;
    AddMissile(w, 70.9f);
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, 0});
    CharacterParameters* a = w.Spawn("TestDummy", {3, 0, 4});
    CharacterParameters* b = w.Spawn("TestDummy", {-5, 0, 3});
    CharacterParameters* far = w.Spawn("TestDummy", {0, 0, -9});
    CharacterParameters* justBeyond = w.Spawn("TestDummy", {0, 0, 14.6f});  // its capsule 8.25 m off
    w.tw().Frame();
    w.Box({0, 1, 6.5f}, {30, 4, 1});
    BulletController* m = w.Launch("TestMissile", {0, 1.3f, 0.5f}, {0, 0, 1}, shooter, WeaponName::RPG);
    ASSERT_TRUE(w.Until([&] { return !m->Object().ActiveSelf(); }, 1));

    // Whole points, once each, no fall-off.
    EXPECT_EQ(shooter->CurrentHealth, 30);
    EXPECT_EQ(a->CurrentHealth, 30);
    EXPECT_EQ(b->CurrentHealth, 30);
    EXPECT_EQ(far->CurrentHealth, 100);
    EXPECT_EQ(justBeyond->CurrentHealth, 100);
    // The feed gets a line for a kill, and here everyone survives.
    EXPECT_TRUE(w.Feed().Lines().empty());
    engine::SceneObject* boom = Active(w, "TestBoom");
    ASSERT_NE(boom, nullptr);
    EXPECT_TRUE(Near(boom->GetTransform().Position(), {0, 1.3f, 6}));
    EXPECT_TRUE(Near(boom->GetTransform().Forward(), {0, 0, -1}));
    // The blast object is still alive during these frames and must not hurt anyone again.
    w.tw().Frames(30);
    EXPECT_EQ(a->CurrentHealth, 30);
}

TEST(Missile, AKillThrowsTheRagdollAwayFromTheBlast) {
    CombatWorld w;
    AddMissile(w, 70);
    // Fourteen metres from the blast, so the shooter outlives it while the bot, under 3 m away
    // with 50 health against 70 damage, dies.
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -8});
    CharacterParameters* bot = w.Spawn("BotRunner", {2, 0, 4});
    w.tw().Frames(2);
    bot->CurrentHealth = 50;
    w.Box({0, 1, 6.5f}, {30, 4, 1});
    const Vec3 blast(0, 1.3f, 6);
    w.Launch("TestMissile", {0, 1.3f, 0}, {0, 0, 1}, shooter, WeaponName::RPG);
    ASSERT_TRUE(w.Until([&] { return bot->death; }, 1));

    EXPECT_EQ(shooter->Kills, 1);
    ASSERT_EQ(w.Feed().Lines().size(), 1u);
    EXPECT_EQ(w.Feed().Lines()[0].weap, WeaponName::RPG);
    w.tw().Frame();  // the blast is a force over the next physics step
    int pushed = 0;
    for (engine::Rigidbody* body : bot->Object().GetComponentsInChildren<engine::Rigidbody>()) {
        // The bot's own root body is no part of the ragdoll, so it is left out of the count.
        if (&body->Object() == &bot->Object()) continue;
        const Vec3 away = body->GetTransform().Position() - blast;
        // A positive dot product means moving away from the blast, in whatever direction the body
        // lies; the 1 m/s floor keeps out bodies that merely drift or settle.
        if (glm::dot(body->Velocity(), away) > 0 && glm::length(body->Velocity()) > 1) ++pushed;
    }
    // An exact count, so one ragdoll body left unpushed fails the test. Giving BotRunner more or
    // fewer bodies means changing this number.
    EXPECT_EQ(pushed, 7);
}

// The two faces lie either side of 4/3 m. The bullet's two and a half steps would reach 1.67 m and
// hit the 1.4 m wall too, so the case tells the missile's shorter look ahead from the bullet's.
TEST(Missile, TestsTwoStepsAheadAtItsOwnVelocity) {
    for (float face : {1.3f, 1.4f}) {
        SCOPED_TRACE(face);
        CombatWorld w;
        AddMissile(w, 70);
        w.Box({0, 1, face + 0.5f}, {4, 4, 1});
        BulletController* m = w.Launch("TestMissile", {0, 1, 0}, {0, 0, 1}, nullptr);
        w.tw().Frame();
        // 40 m/s: 4/3 m tested, 2/3 m moved.
        EXPECT_EQ(m->Object().ActiveSelf(), face > 4.0f / 3);
        if (m->Object().ActiveSelf()) {
            EXPECT_TRUE(Near(m->GetTransform().Position(), {0, 1, 2.0f / 3}));
        }
    }
}

namespace {

// With no rotation the beam runs along +z, where the tests put their targets. Owner and weapon are
// set before any frame runs, so the first damage already carries them into the kill feed.
LaserController* PlaceLaser(CombatWorld& w, const Vec3& at, CharacterParameters* owner, int damage) {
    w.tw().AddTemplate(json({{"name", "TestLaser"},
                             {"components",
                              json::array({{{"type", "LaserController"},
                                            {"Damage", damage},
                                            {"LaserDistance", 60},
                                            {"BeamEffect", "."}},
                                           {{"type", "LaserBeam"}}})}})
                           .dump());
    engine::SceneObject* o = w.world().Instantiate("TestLaser", at, engine::IdentityQuat());
    auto* laser = o->GetComponent<LaserController>();
    laser->InitOwner(owner);
    laser->InitWeapon(WeaponName::LaserPistol, WeaponColor::Pink);
    return laser;
}

}  // namespace

TEST(Laser, DamagesItsDamagePerSecondAlongItsRayShownOrNot) {
    struct Case {
        const char* name;
        bool shown;
        float target;  // distance of the target ahead
        bool wall;     // a wall halfway
        float taken;   // in one second
    };
    // The reach of 60 m is measured to the capsule's surface: a target at 60.2 m is touched at
    // 59.85, one at 61 m only at 60.65. Damage 10 over 60 frames adds up to 10 health, in
    // fractions of a point each frame, unlike the missile's whole points.
    const Case cases[] = {
        {"shown", true, 10, false, 10},
        {"hidden", false, 10, false, 10},
        {"at the end of its reach", true, 60.2f, false, 10},
        {"beyond its reach", true, 61, false, 0},
        {"behind a wall", true, 10, true, 0},
        {"its owner dead", true, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        CharacterParameters* owner = w.Spawn("TestPlayer", {0, 0, -3});
        CharacterParameters* v = w.Spawn("TestDummy", {0, 0, c.target});
        if (c.wall) w.Box({0, 1, c.target / 2}, {4, 4, 0.5f});
        LaserController* laser = PlaceLaser(w, {0, 1, 0}, owner, 10);
        // This case is picked out by its name, so renaming it in the table leaves the owner alive
        // and the expected zero fails. The owner dies after the laser was given to them.
        if (std::string(c.name) == "its owner dead") owner->MakeDamage(1000, Vec3(0), nullptr);
        if (c.shown) laser->Show(); else laser->Hide();
        w.tw().Frames(60);
        EXPECT_NEAR(100 - v->CurrentHealth, c.taken, 1e-3f);
        // Showing is checked apart from damage: a hidden beam still hurts, and the beam of a dead
        // owner still shows but does not.
        EXPECT_EQ(laser->Object().GetComponent<engine::LaserBeam>()->Showing(), c.shown);
    }
}

TEST(Laser, AKillCreditsItsOwnerOnce) {
    CombatWorld w;
    CharacterParameters* owner = w.Spawn("TestPlayer", {0, 0, -3});
    CharacterParameters* v = w.Spawn("TestDummy", {0, 0, 5});
    w.tw().Frame();
    // At 100 damage a second one frame takes about 1.67 health, so the first hit kills. The beam
    // then stays on the body for the rest of the 30 frames, and neither the kill count nor the
    // feed may grow again.
    v->CurrentHealth = 1;
    PlaceLaser(w, {0, 1, 0}, owner, 100);
    w.tw().Frames(30);
    EXPECT_TRUE(v->death);
    EXPECT_EQ(owner->Kills, 1);
    ASSERT_EQ(w.Feed().Lines().size(), 1u);
    EXPECT_EQ(w.Feed().Lines()[0].killerName, owner->CharacterName);
    EXPECT_EQ(w.Feed().Lines()[0].weap, WeaponName::LaserPistol);
}
