// A killed character falls as one figure: its limbs stay jointed through a missile's
// blast and come to rest on the ground, near where it fell, and through another blast
// once at rest; and it falls the same whether or not anything drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidPose.h"
#include "game/ai/EnemyController.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "tests/game/CombatFixture.h"

using combat_tests::CombatWorld;
using engine::Vec3;

namespace {

struct JointGap {
    float worst = 0;
    void Measure(CharacterParameters& c) {
        // Where the anchor sits on each body, from each body's own pose.
        for (engine::Joint* j : c.Object().GetComponentsInChildren<engine::Joint>()) {
            if (!j->connectedBody.Get()) continue;
            const Vec3 onSelf = j->GetTransform().TransformPoint(j->anchor);
            worst = std::max(worst, glm::distance(onSelf, AnchorOnOther(*j)));
        }
    }
    // The anchor carried by the other body since the joint took hold (the rest pose).
    std::map<const engine::Joint*, Vec3> restInOther;
    Vec3 AnchorOnOther(const engine::Joint& j) {
        const engine::Transform& o = j.connectedBody.Get()->GetTransform();
        auto it = restInOther.find(&j);
        if (it == restInOther.end()) {
            const Vec3 onSelf = j.GetTransform().TransformPoint(j.anchor);
            it = restInOther.emplace(&j, o.InverseTransformPoint(onSelf)).first;
        }
        return o.TransformPoint(it->second);
    }
};

TEST(Ragdoll, AMissileKillLeavesOneFigureThatComesToRestOnTheGround) {
    engine::LogCapture quiet;
    CombatWorld w;
    w.physics().SetGravity({0, -9.81f, 0});
    w.Box({0, -0.5f, 0}, {80, 1, 80});
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -12});
    CharacterParameters* bot = w.Spawn("BotRunner", {0, 0, 0});
    w.tw().Frames(2);
    JointGap gaps;
    gaps.Measure(*bot);  // the rest pose, before anything moves
    ASSERT_EQ(gaps.restInOther.size(), 6u) << "waist, neck, shoulders and hips";
    bot->CurrentHealth = 50;
    w.Launch("Missile", {0, 0.6f, -4}, {0, 0, 1}, shooter, WeaponName::RPG);
    ASSERT_TRUE(w.Until([&] { return bot->death; }, 1));

    float highest = 0;
    // Settled after about 3.5 s; asleep 2 s later.
    for (int i = 0; i < 60 * 7; ++i) {
        w.tw().Frame();
        gaps.Measure(*bot);
        for (engine::Rigidbody* b : bot->Object().GetComponentsInChildren<engine::Rigidbody>())
            highest = std::max(highest, b->GetTransform().Position().y);
    }
    EXPECT_LT(gaps.worst, 0.15f) << "a limb came off";
    EXPECT_LT(highest, 6.0f) << "thrown into the sky";
    // Down and still, within a few metres of where it stood.
    for (engine::Rigidbody* b : bot->Object().GetComponentsInChildren<engine::Rigidbody>()) {
        if (&b->Object() == &bot->Object()) continue;
        const Vec3 p = b->GetTransform().Position();
        EXPECT_LT(p.y, 0.6f) << b->Object().Name();
        EXPECT_LT(glm::length(Vec3(p.x, 0, p.z)), 8.0f) << b->Object().Name();
        EXPECT_LT(glm::length(b->Velocity()), 0.5f) << b->Object().Name();
        EXPECT_TRUE(b->IsSleeping()) << b->Object().Name() << ": a body at rest should cost nothing";
    }
}

// Lying still, a corpse is frozen out of the simulation's step; a second blast throws
// it again, whole, and it comes back to rest.
TEST(Ragdoll, ACorpseAtRestIsThrownAgainByABlastAndStaysOneFigure) {
    engine::LogCapture quiet;
    CombatWorld w;
    w.physics().SetGravity({0, -9.81f, 0});
    w.Box({0, -0.5f, 0}, {80, 1, 80});
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -12});
    CharacterParameters* bot = w.Spawn("BotRunner", {0, 0, 0});
    w.tw().Frames(2);
    JointGap gaps;
    gaps.Measure(*bot);
    bot->MakeDamage(1000, Vec3(0), w.Projectile(shooter));
    w.tw().Seconds(8);
    std::vector<engine::Rigidbody*> limbs;
    for (engine::Rigidbody* b : bot->Object().GetComponentsInChildren<engine::Rigidbody>())
        if (&b->Object() != &bot->Object()) limbs.push_back(b);
    ASSERT_EQ(limbs.size(), 7u);
    for (engine::Rigidbody* b : limbs) ASSERT_TRUE(b->IsSleeping()) << b->Object().Name();
    EXPECT_EQ(w.physics().SteppedBodyCount(), 0u) << "the corpse should rest frozen";
    const Vec3 pelvis = limbs[0]->GetTransform().Position();

    w.Launch("Missile", pelvis + Vec3(0, 1.5f, -4), glm::normalize(Vec3(0, -1.5f, 4)), shooter, WeaponName::RPG);
    float moved = 0;
    for (int i = 0; i < 60 * 8; ++i) {
        w.tw().Frame();
        gaps.Measure(*bot);
        moved = std::max(moved, glm::distance(limbs[0]->GetTransform().Position(), pelvis));
    }
    EXPECT_GT(moved, 0.5f) << "the blast should have thrown it";
    EXPECT_EQ(w.physics().SteppedBodyCount(), 0u) << "and it rests frozen again";
    EXPECT_LT(gaps.worst, 0.15f) << "a limb came off";
    for (engine::Rigidbody* b : limbs) {
        EXPECT_TRUE(b->IsSleeping()) << b->Object().Name() << ": at rest again";
        EXPECT_GT(b->GetTransform().Position().y, 0.05f) << b->Object().Name() << " is in the ground";
    }
}

// While it lives a character is one body in the simulation, its capsule: the limbs
// wait outside it, whatever the pose does to them, and take its place at death.
TEST(Ragdoll, ALivingCharactersLimbsJoinTheSimulationOnlyAtDeath) {
    engine::LogCapture quiet;
    CombatWorld w;
    w.Box({0, -0.5f, 0}, {80, 1, 80});
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -12});
    const std::size_t withShooter = w.physics().SimulatedObjectCount();
    CharacterParameters* bot = w.Spawn("BotRunner", {0, 0, 0});
    bot->Object().GetComponent<engine::Animator>()->SetFloat("speed", 5);
    w.tw().Frames(30);
    EXPECT_EQ(w.physics().SimulatedObjectCount(), withShooter + 1) << "the capsule alone";
    bot->MakeDamage(1000, Vec3(0), w.Projectile(shooter));
    w.tw().Frame();
    // The money it leaves is one more: the trigger volume a passer-by picks it up with.
    EXPECT_EQ(w.physics().SimulatedObjectCount(), withShooter + engine::HumanoidPose::kLimbCount + 1)
        << "the limbs and the money, and no capsule";
}

// A character killed mid-stride falls the same whether its pose was written every
// frame (drawn, as in a window) or only when the ragdoll took the limbs over (headless).
struct Fall {
    std::vector<Vec3> atDeath, later;  // limb positions in the world
    std::vector<engine::Quat> turnAtDeath, turnLater;
    float legSwing = 0;  // degrees the left leg was turned from its rest at death
};

Fall KillMidStride(bool drawn) {
    engine::LogCapture quiet;
    CombatWorld w;
    w.physics().SetGravity({0, -9.81f, 0});
    w.Box({0, -0.5f, 0}, {80, 1, 80});
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -12});
    CharacterParameters* bot = w.Spawn("BotRunner", {0, 0, 0});
    // Its own body would walk it off after landing: the test poses it by hand.
    bot->Object().GetComponent<AIModule::EnemyController>()->SetEnabled(false);
    auto* pose = bot->Object().GetComponent<engine::HumanoidPose>();
    const engine::Quat legRest = pose->LimbTransform(engine::HumanoidPose::LegL)->LocalRotation();
    // What the renderer does every frame: read, and so write, the pose.
    struct Reader : engine::FrameSystem {
        engine::HumanoidPose* pose = nullptr;
        void Render() override { pose->Apply(); }
    } reader;
    reader.pose = pose;
    if (drawn) w.world().AddSystem(&reader);
    auto* anim = bot->Object().GetComponent<engine::Animator>();
    anim->SetFloat("speed", 5);
    anim->SetController("rifle");
    w.tw().Frames(37);
    bot->MakeDamage(1000, bot->GetTransform().Position() + Vec3(0, 1.3f, -0.3f), w.Projectile(shooter));
    Fall f;
    auto limbs = [&](std::vector<Vec3>& at, std::vector<engine::Quat>& turn) {
        for (int i = 0; i < engine::HumanoidPose::kLimbCount; ++i) {
            const engine::Transform* t = pose->LimbTransform(static_cast<engine::HumanoidPose::Limb>(i));
            at.push_back(t->Position());
            turn.push_back(t->Rotation());
        }
    };
    limbs(f.atDeath, f.turnAtDeath);
    const engine::Quat leg = pose->LimbTransform(engine::HumanoidPose::LegL)->LocalRotation();
    f.legSwing = glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(leg, legRest)))));
    w.tw().Frames(60);
    limbs(f.later, f.turnLater);
    if (drawn) w.world().RemoveSystem(&reader);
    return f;
}

TEST(Ragdoll, TakesOverTheSamePoseWhetherOrNotTheCharacterWasDrawn) {
    const Fall drawn = KillMidStride(true);
    const Fall headless = KillMidStride(false);
    EXPECT_GT(drawn.legSwing, 5.0f) << "killed mid-stride, not standing at rest";
    EXPECT_EQ(drawn.atDeath, headless.atDeath);
    EXPECT_EQ(drawn.turnAtDeath, headless.turnAtDeath);
    EXPECT_EQ(drawn.later, headless.later);
    EXPECT_EQ(drawn.turnLater, headless.turnLater);
    EXPECT_NE(drawn.atDeath, drawn.later) << "the ragdoll should have fallen";
}

}  // namespace
