// A killed character falls as one figure: its limbs stay jointed through a missile's
// blast and come to rest on the ground, near where it fell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

}  // namespace
