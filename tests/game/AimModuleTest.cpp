// The aim module: when a search happens and what it picks, the view test's edges, sight
// lines (walls block, characters do not), the grace time of a lost target, the lead of
// the aim point and the body's turn; and the bot template's values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/ai/AimModule.h"
#include "game/core/CharactersManager.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/CombatFixture.h"

using AIModule::AimModule;
using combat_tests::CombatOptions;
using combat_tests::CombatWorld;
using engine::Vec3;
using nlohmann::json;

namespace {

// A character as the game's are laid out, small: capsule on the character layer, a
// limb box on the ragdoll layer around the chest, sight sockets at head, chest and
// pelvis, an eye 1.6 m up, a muzzle ahead at chest height, and an aim module that
// looks from it against the level's layer only.
constexpr const char* kBody = "AimBody";

json BodyTemplate() {
    return {{"name", kBody},
            {"layer", combat_tests::kCharacterLayer},
            {"components",
             {{{"type", "CapsuleCollider"}, {"Radius", 0.35}, {"Height", 1.8}, {"Center", {0, 0.9, 0}}},
              {{"type", "CharacterParameters"},
               {"IsEnemy", true},
               {"CheckVisibilitySockets", {"Head", "Chest", "Pelvis"}}},
              {{"type", "AIModule.AimModule"},
               {"Char", "."},
               {"RaycastSocket", "Eye"},
               {"FiringSocket", "Muzzle"},
               {"VisMask", {combat_tests::kWorldLayer}}}}},
            {"children",
             {{{"name", "Head"}, {"position", {0, 1.7, 0}}},
              {{"name", "Chest"}, {"position", {0, 1.3, 0}}},
              {{"name", "Pelvis"}, {"position", {0, 0.9, 0}}},
              {{"name", "Eye"}, {"position", {0, 1.6, 0.1}}},
              {{"name", "Muzzle"}, {"position", {0.2, 1.3, 0.5}}},
              {{"name", "Limb"},
               {"layer", combat_tests::kRagdollLayer},
               {"position", {0, 1.3, 0}},
               {"components", {{{"type", "BoxCollider"}, {"Size", {0.4, 0.5, 0.3}}}}}}}}};
}

struct Stage {
    CombatWorld w;
    explicit Stage(CombatOptions o = {}) : w(o) { w.tw().AddTemplate(BodyTemplate().dump()); }

    // A character on the roster at `at`, facing `yaw` degrees (0: +z).
    CharacterParameters* Put(const Vec3& at, float yaw = 0) { return w.Spawn(kBody, at, yaw); }
    // Everyone's Start runs, and the frame time becomes the fixed one.
    void Settle() { w.tw().Frame(); }
};

AimModule& AimOf(CharacterParameters* c) { return *c->Object().GetComponent<AimModule>(); }
float Yaw(const CharacterParameters* c) { return c->GetTransform().EulerAngles().y; }
// Degrees from a to b about the up axis, -180..180.
float YawDelta(float a, float b) { return std::remainder(b - a, 360.0f); }

}  // namespace

TEST(AimModule, FirstCallSearchesAndTheNextTurnsTowardTheTarget) {
    Stage s;
    CharacterParameters* me = s.Put(Vec3(0));
    CharacterParameters* other = s.Put({6, 0, 6});  // 45 degrees to the right
    s.Settle();
    AimModule& aim = AimOf(me);

    EXPECT_FALSE(aim.TickFindTarget());
    EXPECT_EQ(aim.GetTarget(), other);
    EXPECT_EQ(aim._findTargetTime, aim.FindTargetDelay);
    EXPECT_EQ(Yaw(me), 0) << "finding is not turning";

    EXPECT_TRUE(aim.TickFindTarget());
    EXPECT_EQ(aim.GetPosition(), other->GetTransform().Position());  // it stands still: no lead
    EXPECT_NEAR(Yaw(me), aim.MaxAimSpeed / 60, 1e-3f);               // one frame's turn
}

TEST(AimModule, SearchesOnlyEveryFindTargetDelayWhileNoTargetIsHeld) {
    Stage s;
    CharacterParameters* me = s.Put(Vec3(0));
    s.Settle();
    AimModule& aim = AimOf(me);
    EXPECT_FALSE(aim.TickFindTarget());  // nobody there: searched, found none
    EXPECT_EQ(aim._findTargetTime, aim.FindTargetDelay);
    CharacterParameters* other = s.Put({0, 0, 5});
    // 0.2 s at 60 frames a second: the countdown goes below 0 on the 13th call.
    for (int call = 1; call <= 12; ++call) {
        EXPECT_FALSE(aim.TickFindTarget());
        ASSERT_EQ(aim.GetTarget(), nullptr) << "call " << call;
    }
    EXPECT_FALSE(aim.TickFindTarget());
    EXPECT_EQ(aim.GetTarget(), other);
}

// The view test's edges, through both the check and a search (which asks the roster's
// grid for the characters in range when the view test is on).
TEST(AimModule, ViewTestEdges) {
    struct Case {
        const char* name;
        bool viewTest;
        Vec3 at;
        bool seen;
        float angle = 90;           // SeeTargetAngle; negative: exactly the target's angle
        float eyePitch = 0;         // degrees down
    };
    const Case cases[] = {
        {"exactly at MaxAimingDistance (from the body, not the eye)", true, {0, 0, 18}, true},
        {"just beyond it", true, {0, 0, 18.01f}, false},
        {"range is a straight line, height included", true, {0, 10, 15}, false},
        {"behind, view test on", true, {0, 0, -10}, false},
        {"200 m behind, view test off", false, {0, 0, -200}, true},
        {"out of range and angle, view test off", false, {30, 0, -30}, true},
        {"90 degrees: the half-space ahead of the eye", true, {10, 0, 0.5f}, true},
        {"just behind the eye's side", true, {10, 0, -0.3f}, false},
        {"exactly at SeeTargetAngle", true, {7, 0, 3}, false, -1},
        {"just inside SeeTargetAngle", true, {7, 0, 3.1f}, true, -1},
        {"a bowed eye's forward axis is not flattened", true, {0, 0, 10}, false, 30, 40},
        {"a bowed eye sees ahead within a wide angle", true, {0, 0, 10}, true, 45, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0));
        CharacterParameters* other = s.Put(c.at);
        s.Settle();
        AimModule& aim = AimOf(me);
        aim.SeeTargetLogic = c.viewTest;
        engine::Transform& eye = aim.RaycastSocket->GetTransform();
        eye.SetLocalEulerAngles({c.eyePitch, 0, 0});
        aim.SeeTargetAngle = c.angle;
        if (c.angle < 0) {
            // The angle the module measures for {7, 0, 3}, to the last bit.
            const Vec3 e = eye.Position(), t = Vec3(7, 0, 3);
            aim.SeeTargetAngle = engine::Angle({t.x - e.x, 0, t.z - e.z}, eye.Forward());
        }
        EXPECT_EQ(aim.CheckForTarget(*other), c.seen);
        aim.FindTarget();
        EXPECT_EQ(aim.GetTarget(), c.seen ? other : nullptr);
    }
}

TEST(AimModule, DebugModeTellsTheAngleAndDrawsTheViewTest) {
    Stage s;
    CharacterParameters* me = s.Put(Vec3(0));
    // 30.7 degrees right of the eye's forward axis, seen from the eye.
    const float a = glm::radians(30.7f);
    CharacterParameters* right = s.Put({10 * std::sin(a), 0, 10 * std::cos(a) + 0.1f});
    CharacterParameters* behind = s.Put({0, 0, -10});
    s.Settle();
    AimModule& aim = AimOf(me);
    aim.SeeTargetLogic = true;
    const engine::Transform& eye = aim.RaycastSocket->GetTransform();

    engine::LogCapture log;
    engine::DebugDraw::Enabled = true;
    engine::DebugDraw::Clear();
    AimModule::DEBUG_MODE = true;
    EXPECT_TRUE(aim.CheckForTarget(*right));
    const auto lines = engine::DebugDraw::Lines();
    EXPECT_FALSE(aim.CheckForTarget(*behind));
    AimModule::DEBUG_MODE = false;
    engine::DebugDraw::Clear();
    engine::DebugDraw::Enabled = false;

    EXPECT_TRUE(log.Contains("Cur angle:30"));  // truncated, not rounded
    EXPECT_TRUE(log.Contains("All is ok!"));
    EXPECT_TRUE(log.Contains("Cur angle:180"));
    EXPECT_TRUE(log.Contains("Bad angle!"));
    // Two white lines from the eye, 5 m long: toward the target (level) and along the
    // eye's forward axis.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.color, (engine::Color{1, 1, 1, 1}));
        EXPECT_NEAR(glm::distance(l.from, eye.Position()), 0, 1e-5f);
        EXPECT_NEAR(glm::distance(l.from, l.to), 5, 1e-4f);
    }
    EXPECT_NEAR(engine::Angle(lines[0].to - lines[0].from, {std::sin(a), 0, std::cos(a)}), 0, 0.01f);
    EXPECT_NEAR(engine::Angle(lines[1].to - lines[1].from, eye.Forward()), 0, 0.01f);
}

TEST(AimModule, SightLines) {
    struct Case {
        const char* name;
        std::vector<std::pair<Vec3, Vec3>> boxes;  // centre, size: level geometry
        bool blockerBetween;                       // another character halfway
        bool seen;
        const char* log;                           // with DEBUG_MODE; null: nothing at all
    };
    // The target stands 10 m ahead; the muzzle is at (0.2, 1.3, 0.5).
    const Case cases[] = {
        {"clear", {}, false, true, "All is ok!"},
        {"a wall between", {{{0, 2, 5}, {6, 4, 0.2f}}}, false, false, "ray just hit the gameobject: Box"},
        {"a character between", {}, true, true, "All is ok!"},
        {"a beam hides the head, the chest shows", {{{0, 2.3f, 5}, {6, 1.4f, 0.2f}}}, false, true, "All is ok!"},
        {"a low wall hides the pelvis only", {{{0, 0.5f, 9}, {6, 1, 0.2f}}}, false, true, "All is ok!"},
        {"every socket behind something", {{{0, 2.3f, 5}, {6, 1.4f, 0.2f}}, {{0, 0.8f, 5}, {6, 1.59f, 0.2f}}},
         false, false, "Bad raycast!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0));
        if (c.blockerBetween) s.Put({0.1f, 0, 5});
        CharacterParameters* other = s.Put({0, 0, 10});
        for (auto& [at, size] : c.boxes) s.w.Box(at, size);
        s.Settle();
        AimModule& aim = AimOf(me);
        aim.SeeTargetLogic = true;
        engine::LogCapture log;
        AimModule::DEBUG_MODE = true;
        const bool seen = aim.CheckForTarget(*other);
        AimModule::DEBUG_MODE = false;
        EXPECT_EQ(seen, c.seen);
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
}

TEST(AimModule, SeesNobodyWithoutMuzzleSocketsOrLife) {
    struct Case {
        const char* name;
        void (*spoil)(AimModule& looker, CharacterParameters& target);
        const char* log;  // with DEBUG_MODE; null: silent
    };
    const Case cases[] = {
        {"unarmed looker", [](AimModule& a, CharacterParameters&) { a.FiringSocket = nullptr; }, nullptr},
        {"target without visibility sockets", [](AimModule&, CharacterParameters& t) { t.CheckVisibilitySockets.clear(); },
         "Bad raycast!"},
        {"dead target", [](AimModule&, CharacterParameters& t) { t.CurrentHealth = 0; }, "Bad health"},
        {"target below zero", [](AimModule&, CharacterParameters& t) { t.CurrentHealth = -3; }, "Bad health"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0));
        CharacterParameters* other = s.Put({0, 0, 5});
        s.Settle();
        AimModule& aim = AimOf(me);
        c.spoil(aim, *other);
        engine::LogCapture log;
        AimModule::DEBUG_MODE = true;
        EXPECT_FALSE(aim.CheckForTarget(*other));
        for (int i = 0; i < 30; ++i) EXPECT_FALSE(aim.TickFindTarget());
        AimModule::DEBUG_MODE = false;
        EXPECT_EQ(aim.GetTarget(), nullptr);
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log));
        else
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    }
}

// The choice among visible characters, with the view test on (the roster's grid) and
// off (the whole roster): the same answer either way.
TEST(AimModule, SearchPicksTheNearestVisibleEarlierOnTies) {
    for (bool viewTest : {true, false}) {
        SCOPED_TRACE(viewTest ? "view test on" : "view test off");
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0));
        CharacterParameters* hidden = s.Put({0, 0, 3});     // nearest, behind a wall
        CharacterParameters* dead = s.Put({1, 0, 3});       // as near, dead
        CharacterParameters* first = s.Put({4, 0, 4});      // nearest visible...
        CharacterParameters* second = s.Put({-4, 0, 4});    // ...tied with this later one
        CharacterParameters* farther = s.Put({2, 0, 8});
        s.w.Box({0, 1, 2}, {0.8f, 4, 0.2f});
        s.Settle();
        dead->CurrentHealth = 0;
        AimModule& aim = AimOf(me);
        aim.SeeTargetLogic = viewTest;
        aim.FindTarget();
        EXPECT_EQ(aim.GetTarget(), first);
        EXPECT_NE(aim.GetTarget(), me);

        first->CurrentHealth = 0;
        aim.FindTarget();
        EXPECT_EQ(aim.GetTarget(), second);
        second->CurrentHealth = 0;
        aim.FindTarget();
        EXPECT_EQ(aim.GetTarget(), farther);
        (void)hidden;
    }
}

TEST(AimModule, HeldTargetIsKeptAndNotReplacedByANearerOne) {
    Stage s;
    CharacterParameters* me = s.Put(Vec3(0));
    CharacterParameters* far = s.Put({0, 0, 10});
    s.Settle();
    AimModule& aim = AimOf(me);
    aim.TickFindTarget();
    ASSERT_EQ(aim.GetTarget(), far);
    s.Put({0, 0, 2});
    s.Settle();
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(aim.TickFindTarget());
    EXPECT_EQ(aim.GetTarget(), far);
}

// Frames of 1/16 s make the grace arithmetic exact: 0.5 s is eight failed calls.
TEST(AimModule, LostTargetGraceTime) {
    struct Case {
        const char* name;
        bool passFirst;    // the target passed a check (grace refilled to 0.5) before it went
        bool kill;         // it dies (else a wall hides it)
        int heldFailures;  // failed calls that keep it held
    };
    const Case cases[] = {
        {"dies after being seen: 0.5 s", true, true, 7},
        {"hidden after being seen: 0.5 s", true, false, 7},
        {"hidden before ever passing: the first 0.6 s", false, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(CombatOptions{.frameTime = 0.0625f});
        CharacterParameters* me = s.Put(Vec3(0));
        CharacterParameters* target = s.Put({0, 0, 6});
        CharacterParameters* other = s.Put({5, 0, 12});  // visible all along, never taken meanwhile
        s.Settle();
        AimModule& aim = AimOf(me);
        ASSERT_FALSE(aim.TickFindTarget());
        ASSERT_EQ(aim.GetTarget(), target);
        if (c.passFirst) {
            ASSERT_TRUE(aim.TickFindTarget());
        }
        if (c.kill)
            target->MakeDamage(1000, Vec3(0), nullptr);
        else
            s.w.Box({0, 1.5f, 4}, {3, 3, 0.2f});

        engine::LogCapture log;
        AimModule::DEBUG_MODE = true;
        for (int i = 1; i <= c.heldFailures; ++i) {
            EXPECT_FALSE(aim.TickFindTarget());
            EXPECT_EQ(aim.GetTarget(), target) << "failed call " << i;
        }
        EXPECT_FALSE(log.Contains("Lose target!"));
        EXPECT_FALSE(aim.TickFindTarget());
        AimModule::DEBUG_MODE = false;
        EXPECT_EQ(aim.GetTarget(), nullptr);
        EXPECT_TRUE(log.Contains("Lose target!"));
        EXPECT_EQ(aim._currentWaitForTarget, aim.WaitForTargetAgain);

        // The search countdown stood still while the target was held: it was set when
        // the target was found, so the next search is 0.2 s of calls away.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_FALSE(aim.TickFindTarget());
            EXPECT_EQ(aim.GetTarget(), nullptr) << "call " << i;
        }
        EXPECT_FALSE(aim.TickFindTarget());
        EXPECT_EQ(aim.GetTarget(), other);
    }
}

TEST(AimModule, GraceIsRefilledByEveryPassedCheck) {
    Stage s(CombatOptions{.frameTime = 0.0625f});
    CharacterParameters* me = s.Put(Vec3(0));
    CharacterParameters* target = s.Put({0, 0, 6});
    s.Settle();
    AimModule& aim = AimOf(me);
    aim.TickFindTarget();
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(aim.TickFindTarget());
        auto sockets = target->CheckVisibilitySockets;
        target->CheckVisibilitySockets.clear();  // out of sight for just under 0.5 s
        for (int i = 0; i < 7; ++i) EXPECT_FALSE(aim.TickFindTarget());
        target->CheckVisibilitySockets = sockets;
    }
    EXPECT_EQ(aim.GetTarget(), target);
}

TEST(AimModule, AimPointLeadsTheTargetsMovement) {
    struct Case {
        const char* name;
        float perFrame;  // metres the target moved a frame, on average
        Vec3 direction;
        float bulletSpeed;
        engine::Curve fixer;
        Vec3 lead;       // expected aim point minus target position
    };
    using K = engine::Curve::Key;
    const engine::Curve two = engine::Curve::Constant(2);
    // Linear in the squared distance: 0 at 0, 10 at 100 (a distance of 10 m).
    const engine::Curve bySquare({K{0, 0}, K{100, 10}});
    const Case cases[] = {
        {"motionless", 0, {1, 0, 0}, 100, two, {0, 0, 0}},
        {"motionless, even with a lead that cannot be computed", 0, {1, 0, 0}, 0, two, {0, 0, 0}},
        {"frames of lead times movement per frame", 0.05f, {1, 0, 0}, 100, two, {0.1f, 0, 0}},
        {"a slower bullet leads more", 0.05f, {1, 0, 0}, 50, two, {0.2f, 0, 0}},
        {"all three axes", 0.05f, {0, 0.6f, 0.8f}, 100, two, {0, 0.06f, 0.08f}},
        // The target stands 5 m away: the curve is read at 25, giving 2.5 frames.
        {"the curve is read at the squared distance", 0.1f, {1, 0, 0}, 100, bySquare, {0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0));
        CharacterParameters* target = s.Put({3, 0, 4});
        s.Settle();
        AimModule& aim = AimOf(me);
        aim.BulletSpeed = c.bulletSpeed;
        aim.DistanceForwardFixer = c.fixer;
        aim.Target = engine::Handle<CharacterParameters>(target);
        target->_positions.assign(11, c.perFrame);
        target->_lastDirection = c.direction;
        ASSERT_TRUE(aim.TickFindTarget());
        const Vec3 lead = aim.GetPosition() - target->GetTransform().Position();
        EXPECT_NEAR(lead.x, c.lead.x, 1e-5f);
        EXPECT_NEAR(lead.y, c.lead.y, 1e-5f);
        EXPECT_NEAR(lead.z, c.lead.z, 1e-5f);
    }
}

TEST(AimModule, BodyTurn) {
    struct Case {
        const char* name;
        float startYaw;  // the target is straight ahead at yaw 0
        float yawAfter;  // after one call
        Vec3 at = {0, 0, 10};
    };
    const float step = 70.0f / 60;  // MaxAimSpeed x frame time
    const Case cases[] = {
        {"within 0.1 degrees: not rotated", 0.05f, 0.05f},
        {"just past 0.1 degrees: lands on the heading", 0.15f, 0},
        {"within one frame's turn: lands on the heading", 1, 0},
        {"far off: one frame's turn", 90, 90 - step},
        {"the short way round", -90, -90 + step},
        {"height is ignored", 30, 30 - step, {0, 12, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        CharacterParameters* me = s.Put(Vec3(0), c.startYaw);
        CharacterParameters* target = s.Put(c.at);
        s.Settle();
        AimModule& aim = AimOf(me);
        aim.SeeTargetLogic = false;  // it may stand behind the eye
        aim.Target = engine::Handle<CharacterParameters>(target);
        const engine::Quat before = me->GetTransform().Rotation();
        ASSERT_TRUE(aim.TickFindTarget());
        if (c.startYaw == c.yawAfter) {
            EXPECT_EQ(me->GetTransform().Rotation(), before);
        } else {
            EXPECT_NEAR(YawDelta(c.yawAfter, Yaw(me)), 0, 1e-3f);
        }
        EXPECT_NEAR(me->GetTransform().Up().y, 1, 1e-6f) << "the body stays upright";
    }
}

TEST(AimModule, DisabledModuleDoesNothing) {
    Stage s;
    CharacterParameters* me = s.Put(Vec3(0));
    CharacterParameters* other = s.Put({0, 0, 5});
    s.Settle();
    AimModule& aim = AimOf(me);
    aim.SetEnabled(false);
    EXPECT_FALSE(aim.TickFindTarget());
    EXPECT_EQ(aim.GetTarget(), nullptr);
    EXPECT_EQ(aim._findTargetTime, 0);
    aim.SetEnabled(true);
    aim.TickFindTarget();
    ASSERT_EQ(aim.GetTarget(), other);
    // The vitals switch it off at death: a dead looker neither turns nor reports a target.
    me->MakeDamage(1000, Vec3(0), nullptr);
    EXPECT_FALSE(aim.TickFindTarget());
    EXPECT_EQ(Yaw(me), 0);
}

// The bot template's values: the view test as designed, sight lines that characters
// do not block, and a lead that matches the flight of its pistol's bullets.
TEST(AimModule, BotTemplate) {
    CombatWorld w;
    CharacterParameters* bot = w.Spawn("Bot", Vec3(0));
    CharacterParameters* blocker = w.Spawn("Bot", {0.2f, 0, 6});
    CharacterParameters* target = w.Spawn("Bot", {0, 0, 12});
    w.tw().Frames(2);
    AimModule& aim = AimOf(bot);
    EXPECT_TRUE(aim.SeeTargetLogic);
    EXPECT_EQ(aim.MaxAimingDistance, 18);
    EXPECT_EQ(aim.SeeTargetAngle, 90);
    EXPECT_EQ(aim.MaxAimSpeed, 70);
    EXPECT_EQ(aim.Char.Get(), &bot->Object());
    ASSERT_NE(aim.RaycastSocket.Get(), nullptr);
    const engine::Transform& eye = aim.RaycastSocket->GetTransform();
    EXPECT_GT(eye.Position().y, 1.5f);
    EXPECT_NEAR(glm::dot(eye.Forward(), bot->GetTransform().Forward()), 1, 1e-5f);
    // The level blocks; the characters' capsules and limbs do not.
    EXPECT_TRUE(aim.VisMask & engine::LayerBit(combat_tests::kWorldLayer));
    EXPECT_FALSE(aim.VisMask & engine::LayerBit(combat_tests::kCharacterLayer));
    EXPECT_FALSE(aim.VisMask & engine::LayerBit(combat_tests::kRagdollLayer));

    // Armed (the body sets its gun's muzzle): it sees the target past the other bot,
    // whose limbs are still on, and not through a wall.
    aim.FiringSocket = bot->Object().GetTransform().Find("WeaponSocket")->Object().Ref();
    for (auto* c : {blocker, target})
        for (engine::Collider* col : c->Object().GetComponentsInChildren<engine::Collider>(true)) col->SetEnabled(true);
    EXPECT_TRUE(aim.CheckForTarget(*target));
    w.Box({0, 1.5f, 9}, {4, 3, 0.2f});
    EXPECT_FALSE(aim.CheckForTarget(*target));

    // The lead in frames is the bullet's flight time in frames at the headless frame rate.
    engine::World& world = w.world();
    engine::SceneObject* glock = world.Instantiate("Glock");
    ASSERT_NE(glock, nullptr);
    const std::string bulletName = glock->GetComponent<WeaponController>()->Bullet.name;
    engine::SceneObject* bullet = world.Instantiate(bulletName);
    ASSERT_NE(bullet, nullptr);
    const float bulletSpeed = bullet->GetComponent<BulletController>()->MoveSpeed;
    const float frameTime = world.Config().fixedDeltaTime;
    for (float d : {1.0f, 2.5f, 5.0f, 9.0f, 13.0f, 18.0f, 25.0f}) {
        const float frames = (100 / aim.BulletSpeed) * aim.DistanceForwardFixer.Evaluate(d * d);
        const float flight = d / (bulletSpeed * frameTime);
        EXPECT_NEAR(frames, flight, 0.02f * flight + 0.02f) << d << " m";
    }
}
