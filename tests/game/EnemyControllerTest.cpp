// The bot's body: the landing under its chute (street and roof alike), the pistol,
// the walk in and the brain switched on; mounting a rifle; the fall-through guard;
// and the aimed-enemy switch of the brain with the real aim module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "game/ai/AIController.h"
#include "game/ai/AimModule.h"
#include "game/ai/EnemyController.h"
#include "game/ai/IdleLogic.h"
#include "game/ai/LookForEnemyLogic.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/Parachute.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/BotTableSupport.h"
#include "tests/game/CombatFixture.h"

namespace ai_tests {
namespace {

using AIModule::AIController;
using AIModule::EnemyController;
using AIModule::EnemyLogic;
using AIModule::EnemyLogicStep;
using combat_tests::CombatWorld;
using engine::Vec3;

// A 40 m ground with a 4 m high block on it, a navigation mesh over both, gravity.
class BotStage {
public:
    // The ground's top is at height 0 and the block's at 4, over x and z from 8 to 16. The mesh
    // and the behaviour table are set up before a test spawns its first bot, so the bot finds both
    // in place. An empty table is the default.
    explicit BotStage(std::vector<EnemyLogicStep> table = {}) {
        w.physics().SetGravity({0, -9.81f, 0});
        engine::SceneObject* ground = w.Box({0, -0.5f, 0}, {40, 1, 40});
        block = w.Box({12, 2, 12}, {8, 4, 8});
        w.world().GetService<engine::NavigationService>()->Build({ground, block}, "bot-stage");
        CharactersManager::Instance()->Logics = std::move(table);
    }
    // Returns null when nothing was spawned, so a failed spawn can be told from a bot that
    // misbehaves.
    EnemyController* Bot(const Vec3& at, float yaw = 0, const char* tmpl = "BotRunner") {
        CharacterParameters* c = w.Spawn(tmpl, at, yaw);
        return c ? c->Object().GetComponent<EnemyController>() : nullptr;
    }

    CombatWorld w;
    engine::SceneObject* block = nullptr;
};


TEST(EnemyController, LandsOnTheStreetOrARoofThenArmsWalksInAndStartsTheBrain) {
    struct Case {
        const char* what;
        Vec3 drop;
        float floor;
    };
    // The street bot falls 12 to the ground, the roof bot 10 to the block's top, over its middle.
    for (const Case& c : {Case{"street", {-8, 12, -8}, 0}, Case{"roof", {12, 14, 12}, 4}}) {
        SCOPED_TRACE(c.what);
        engine::LogCapture quiet;
        BotStage stage({Step(EnemyLogic::Idle, 0, -1)});
        EnemyController* ec = stage.Bot(c.drop);
        ASSERT_NE(ec, nullptr);
        // Taken before the first frame, since the number is added to the name in that frame. What
        // follows the old length is then the number alone.
        const std::string templateName = ec->Name();
        // Kept as a pointer to the object now, so that the chute can still be checked after the
        // landing, when it no longer hangs from the bot.
        engine::SceneObject* chute = ec->Para.Get() ? &ec->Para.Get()->Object() : nullptr;
        ASSERT_NE(chute, nullptr);
        stage.w.tw().Frame();
        // The name gets a number of 1 to 9999.
        const std::string suffix = ec->Name().substr(templateName.size());
        ASSERT_FALSE(suffix.empty());
        EXPECT_GE(std::stoi(suffix), 1);
        EXPECT_LE(std::stoi(suffix), 9999);
        EXPECT_FALSE(ec->Landed());
        EXPECT_FALSE(ec->Agent.Get()->Enabled()) << "the agent waits for the landing";
        // Nothing to walk to before the landing.
        ec->SayMoveToTarget({0, 0, 0});
        EXPECT_FALSE(ec->Agent.Get()->HasDestination());

        // Landing and becoming active are separate stages. The pistol is checked between them, the
        // agent and the aim only after the second.
        ASSERT_TRUE(stage.w.Until([&] { return ec->Landed(); }, 30));
        EXPECT_NEAR(ec->LandedAt().y, c.floor, 0.2f);
        EXPECT_EQ(chute->GetTransform().Parent(), nullptr) << "the chute is left where it landed";
        WeaponController* pistol = ec->DefaultWeapon.Get();
        ASSERT_NE(pistol, nullptr);
        EXPECT_TRUE(pistol->Object().ActiveInHierarchy());
        EXPECT_EQ(ec->CurrentWeapon.Get(), pistol);
        EXPECT_EQ(ec->Anim.Get()->Controller(), ec->EmptyAnim) << "the pistol keeps the first set";

        ASSERT_TRUE(stage.w.Until([&] { return ec->Active(); }, 2));
        EXPECT_TRUE(ec->Agent.Get()->Enabled());
        EXPECT_EQ(ec->Aim.Get()->FiringSocket, pistol->Socket);
        // CurrentType is read only after a first selection has been counted; before that it would
        // not show a choice of the brain.
        ASSERT_TRUE(stage.w.Until([&] { return ec->Ai.Get()->SelectionsMade() > 0; }, 1));
        EXPECT_EQ(ec->Ai.Get()->CurrentType(), EnemyLogic::Idle);
    }
}

TEST(EnemyController, ARifleIsInHandAtOnceButMountedAndAimedFromAfterTheDelay) {
    engine::LogCapture quiet;
    BotStage stage({Step(EnemyLogic::Idle, 0, -1)});
    // Starts just above the ground, so the landing is over quickly and the test is about the
    // rifle.
    EnemyController* ec = stage.Bot({0, 0.05f, 0});
    ASSERT_TRUE(stage.w.Until([&] { return ec->Active(); }, 5));
    engine::SceneObject* rifle = stage.w.world().Instantiate("AK74", {5, 0.3f, 5}, engine::IdentityQuat());
    WeaponController* wc = rifle->GetComponent<WeaponController>();
    // Muzzle and pistol are noted before SetWeapon, because CurrentWeapon changes at once and
    // would no longer lead to them.
    const engine::ObjectRef pistolMuzzle = ec->Aim.Get()->FiringSocket;
    WeaponController* pistol = ec->CurrentWeapon.Get();
    ASSERT_NE(pistol, nullptr);
    ec->SetWeapon(wc, true);
    EXPECT_EQ(ec->CurrentWeapon.Get(), wc);
    EXPECT_EQ(ec->Anim.Get()->Controller(), ec->EmptyAnim);
    // The two waits bracket the mounting: at 0.3 s nothing but CurrentWeapon may have changed, and
    // at 0.3 + 0.2 = 0.5 s all of it must have.
    stage.w.tw().Seconds(0.3f);
    EXPECT_EQ(ec->Aim.Get()->FiringSocket, pistolMuzzle) << "sight lines from the old muzzle until mounted";
    EXPECT_NEAR(glm::distance(rifle->GetTransform().Position(), Vec3(5, 0.3f, 5)), 0, 1e-4f)
        << "it lies where it was until mounted, not at the world's origin";
    EXPECT_TRUE(pistol->Object().ActiveSelf()) << "the pistol is still drawn";
    stage.w.tw().Seconds(0.2f);
    EXPECT_EQ(ec->Anim.Get()->Controller(), "rifle");
    EXPECT_EQ(ec->Aim.Get()->FiringSocket, wc->Socket);
    EXPECT_EQ(rifle->GetTransform().Parent(), &ec->WeaponSocket.Get()->GetTransform());
    EXPECT_FALSE(pistol->Object().ActiveSelf()) << "put away, not left inside the rifle";
    EXPECT_EQ(ec->Aim.Get()->BulletSpeed, wc->ProjectileSpeed()) << "leads by the rifle's bullets";
    // Keeps the equality above from being met by two zeros.
    EXPECT_GT(wc->ProjectileSpeed(), 0.0f);
}

TEST(EnemyController, ABotBelowTheWorldIsPutBackAtHeightOne) {
    engine::LogCapture quiet;
    BotStage stage({Step(EnemyLogic::Idle, 0, -1)});
    EnemyController* ec = stage.Bot({-5, 0.05f, 3});
    ASSERT_TRUE(stage.w.Until([&] { return ec->Active(); }, 5));
    // Three below the ground's top, where gravity alone would only carry it further down.
    ec->GetTransform().SetPosition({-5, -3, 3});
    stage.w.tw().Frames(2);
    const Vec3 p = ec->GetTransform().Position();
    EXPECT_NEAR(p.x, -5, 0.5f);
    EXPECT_NEAR(p.z, 3, 0.5f);
    // Only a lower limit, because the bot may already be falling back from height one to the
    // ground. The checks on x and z show that it returns over the same spot.
    EXPECT_GT(p.y, -0.1f);
}

// The switch: an armed bot idling drops idling as soon as its aim module sees an
// enemy; an unarmed one never does.
TEST(AIController, AnArmedIdlerSwitchesToFightingOnSightAndAnUnarmedOneDoesNot) {
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "armed" : "unarmed");
        engine::LogCapture quiet;
        // Alone in the match, fighting cannot run: idling wins the first selection, for
        // 30 s unless the switch cuts it short.
        BotStage stage({Step(EnemyLogic::LookForEnemy, 80, 30), Step(EnemyLogic::Idle, 0, 30)});
        EnemyController* ec = stage.Bot({-15, 0.05f, 0}, 90);
        // Cleared before any frame has run for this bot, so it lands with no weapon to draw.
        if (!armed) ec->DefaultWeapon = {};
        ASSERT_TRUE(stage.w.Until([&] { return ec->Active() && ec->Ai.Get()->SelectionsMade() > 0; }, 5));
        AIController& ai = *ec->Ai.Get();
        EXPECT_EQ(ai.CurrentType(), EnemyLogic::Idle) << "nobody else in the match yet";
        // An enemy appears in the open, in front of it within the aim's range.
        const Vec3 p = ec->GetTransform().Position();
        // Spawned only now because fighting must be impossible at the first selection; an enemy
        // present from the start could win it and leave no switch to see.
        CharacterParameters* enemy = stage.w.Spawn("BotSoldier", p + ec->GetTransform().Forward() * 8.0f);
        ASSERT_NE(enemy, nullptr);
        // Until reports whether the condition came true. The unarmed bot uses up the whole limit
        // of 3, well short of the 30 s of idling, so a switch in that time cannot come from idling
        // running out.
        const bool switched = stage.w.Until([&] { return ai.CurrentType() == EnemyLogic::LookForEnemy; }, 3);
        EXPECT_EQ(switched, armed);
    }
}

TEST(LookForEnemyLogic, FiresOnlyOnceTheTargetHasBeenSeenForTheReactionTime) {
    engine::LogCapture quiet;
    BotStage stage({Step(EnemyLogic::Idle, 0, 60)});
    EnemyController* shooter = stage.Bot({-4, 0.05f, 0}, 90);
    EnemyController* target = stage.Bot({4, 0.05f, 0}, -90);
    ASSERT_TRUE(stage.w.Until([&] { return shooter->Active() && target->Active(); }, 5));
    // Only the behaviour under test drives the shooter; the target just stands.
    for (EnemyController* ec : {shooter, target}) {
        // Both brains are stopped so that they cannot steer or fire beside the logic that the test
        // ticks by hand.
        ec->Ai.Get()->Death();
        ec->Ai.Get()->SetEnabled(false);
    }
    AIModule::LookForEnemyLogic fight;
    fight.InitLogic(*shooter);
    // Set after InitLogic, so that nothing done there can replace it.
    fight._seeAndStartFire = 0.5f;
    WeaponController* gun = shooter->CurrentWeapon.Get();
    ASSERT_NE(gun, nullptr);
    const float dt = 1.0f / 60;
    float seen = 0, firstShotAt = -1;
    // At most 120 ticks of 1/60 s, or 2 s, four times the reaction time. The loop ends at the
    // first shot.
    for (int i = 0; i < 120 && firstShotAt < 0; ++i) {
        fight.TickLogic(dt);
        // Read after the tick but before this frame's sight is added, so the value is the time
        // seen up to the shot. That order, and the step length, are why the result may be off by
        // two ticks.
        if (gun->_firing) firstShotAt = seen;
        if (shooter->Aim.Get()->GetTarget()) seen += dt;
        stage.w.tw().Frame();
    }
    ASSERT_GE(firstShotAt, 0) << "never fired";
    EXPECT_NEAR(firstShotAt, 0.5f, 2 * dt);
    EXPECT_EQ(fight._selectedTarget.Get(), target->Params.Get());
    EXPECT_TRUE(shooter->Agent.Get()->IsStopped()) << "it stands to fire";
}

// Its gun hangs from the character's root while it lives; dead, it falls with the arm.
TEST(EnemyController, ADeadBotsGunGoesDownWithItsArm) {
    engine::LogCapture quiet;
    BotStage stage({Step(EnemyLogic::Idle, 0, -1)});
    EnemyController* ec = stage.Bot({0, 0.05f, 0});
    ASSERT_TRUE(stage.w.Until([&] { return ec->Active(); }, 5));
    stage.w.tw().Seconds(0.5f);
    WeaponController* gun = ec->CurrentWeapon.Get();
    ASSERT_NE(gun, nullptr);
    // The height is read while the bot is alive and holding the gun, after half a second for it to
    // settle.
    const float heldAt = gun->GetTransform().Position().y;
    ec->Object().GetComponent<CharacterParameters>()->MakeDamage(1000, Vec3(0), nullptr);
    // Time for the body to go down. The gun is then expected under the arm in the hierarchy and at
    // least 0.5 lower, so being re-parented without falling is not enough.
    stage.w.tw().Seconds(3);
    const engine::Transform* arm = ec->GetTransform().Find(CharacterParameters::kGunArm);
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(gun->GetTransform().IsChildOf(*arm));
    EXPECT_LT(gun->GetTransform().Position().y, heldAt - 0.5f) << "on the ground with the body, not in the air";
}

}  // namespace
}  // namespace ai_tests
