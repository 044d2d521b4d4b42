// The humanoid pose: the walk swings the legs in opposition about the hips with a
// stride that grows with speed, triggers play short motions and are consumed, dance
// loops until the character walks, hanging and armed poses place the hands, a still
// character settles back to its rest pose, and a disabled or missing animator leaves
// the limbs to whoever moves them (the ragdoll). The content's characters carry it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidPose.h"
#include "engine/core/Content.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::Animator;
using engine::HumanoidPose;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

// The arena's body plan: limb centres, and the scaled child meshes the joints are read from.
constexpr const char* kDummy = R"({
  "name": "PoseDummy",
  "components": [{"type": "Animator", "Controller": "empty"}, {"type": "HumanoidPose", "Anim": "."}],
  "children": [
    {"name": "Pelvis", "position": [0, 0.95, 0], "children": [{"name": "Mesh", "scale": [0.36, 0.22, 0.22]}]},
    {"name": "Torso", "position": [0, 1.3, 0], "children": [{"name": "Mesh", "scale": [0.42, 0.5, 0.26]}]},
    {"name": "Head", "position": [0, 1.72, 0], "children": [{"name": "Mesh", "scale": [0.28, 0.28, 0.28]}]},
    {"name": "ArmL", "position": [-0.3, 1.25, 0], "children": [{"name": "Mesh", "scale": [0.14, 0.6, 0.14]}]},
    {"name": "ArmR", "position": [0.3, 1.25, 0], "children": [{"name": "Mesh", "scale": [0.14, 0.6, 0.14]}]},
    {"name": "LegL", "position": [-0.11, 0.45, 0], "children": [{"name": "Mesh", "scale": [0.18, 0.85, 0.18]}]},
    {"name": "LegR", "position": [0.11, 0.45, 0], "children": [{"name": "Mesh", "scale": [0.18, 0.85, 0.18]}]},
    {"name": "Parachute", "position": [0, 3.4, 0], "children": [
      {"name": "LeftSocket", "position": [-0.7, -1.2, 0]}, {"name": "RightSocket", "position": [0.7, -1.2, 0]}]}
  ]})";

struct Rest {
    Vec3 position;
    Quat rotation;
};

class Pose : public ::testing::Test {
protected:
    void SetUp() override {
        rest.clear();
        tw.AddTemplate(kDummy);
        body = tw.Instantiate("PoseDummy");
        ASSERT_NE(body, nullptr);
        anim = body->GetComponent<Animator>();
        pose = body->GetComponent<HumanoidPose>();
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(pose, nullptr);
        for (int i = 0; i < HumanoidPose::kLimbCount; ++i) {
            Transform* t = Limb(static_cast<HumanoidPose::Limb>(i));
            ASSERT_NE(t, nullptr) << HumanoidPose::LimbName(static_cast<HumanoidPose::Limb>(i));
            rest.push_back({t->LocalPosition(), t->LocalRotation()});
        }
    }

    // Reading the limbs is what asks for the pose, as the renderer does before drawing.
    Transform* Limb(HumanoidPose::Limb l) const {
        pose->Apply();
        return pose->LimbTransform(l);
    }
    float Half(HumanoidPose::Limb l) const { return 0.5f * Limb(l)->Find("Mesh")->LocalScale().y; }
    // Hand or foot, and shoulder or hip, in the character's space.
    Vec3 FarEnd(HumanoidPose::Limb l) const {
        const Transform* t = Limb(l);
        return t->LocalPosition() + t->LocalRotation() * Vec3(0, -Half(l), 0);
    }
    Vec3 NearEnd(HumanoidPose::Limb l) const {
        const Transform* t = Limb(l);
        return t->LocalPosition() + t->LocalRotation() * Vec3(0, Half(l), 0);
    }
    // Degrees the limb is turned from its rest.
    float Turned(HumanoidPose::Limb l) const {
        const Quat q = Limb(l)->LocalRotation();
        const Quat r = rest[static_cast<std::size_t>(l)].rotation;
        return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(q, r)))));
    }
    // Degrees turned or centimetres moved from the rest pose, whichever is more.
    float Deviation(HumanoidPose::Limb l) const {
        return std::max(Turned(l), 100 * glm::distance(Limb(l)->LocalPosition(), rest[static_cast<std::size_t>(l)].position));
    }
    float MaxDeviation() const {
        float m = 0;
        for (int i = 0; i < HumanoidPose::kLimbCount; ++i) m = std::max(m, Deviation(static_cast<HumanoidPose::Limb>(i)));
        return m;
    }

    testing_support::TestWorld tw;
    engine::SceneObject* body = nullptr;
    Animator* anim = nullptr;
    HumanoidPose* pose = nullptr;
    std::vector<Rest> rest;
};

TEST_F(Pose, TheWalkSwingsTheLegsInOppositionAboutTheHips) {
    anim->SetFloat("speed", 4);
    float minL = 0, maxL = 0;
    int opposed = 0, together = 0, armAgainst = 0, armWith = 0;
    const Vec3 hipL = NearEnd(HumanoidPose::LegL), hipR = NearEnd(HumanoidPose::LegR);
    for (int i = 0; i < 150; ++i) {
        tw.Frame();
        const float l = FarEnd(HumanoidPose::LegL).z, r = FarEnd(HumanoidPose::LegR).z;
        minL = std::min(minL, l);
        maxL = std::max(maxL, l);
        if (std::abs(l) > 0.05f && std::abs(r) > 0.05f) (l * r < 0 ? opposed : together)++;
        // Each arm swings against the leg on its side.
        const float arm = FarEnd(HumanoidPose::ArmL).z;
        if (std::abs(l) > 0.05f && std::abs(arm) > 0.05f) (l * arm < 0 ? armAgainst : armWith)++;
        // The legs turn at the hips: the hip only rides the pelvis's small bob.
        EXPECT_LT(glm::distance(NearEnd(HumanoidPose::LegL), hipL), 0.05f);
        EXPECT_LT(glm::distance(NearEnd(HumanoidPose::LegR), hipR), 0.05f);
    }
    EXPECT_GT(maxL, 0.15f) << "the left foot never stepped forward";
    EXPECT_LT(minL, -0.15f) << "the left foot never stepped back";
    EXPECT_GT(opposed, 50);
    EXPECT_EQ(together, 0);
    EXPECT_GT(armAgainst, 40);
    EXPECT_EQ(armWith, 0);
}

TEST_F(Pose, TheStrideGrowsWithSpeedAndNoSpeedMeansNoStride) {
    const float speeds[] = {0, 1, 3, 6};
    std::vector<float> reach;
    for (float s : speeds) {
        anim->SetFloat("speed", s);
        tw.Seconds(1);  // let the stride settle
        float m = 0;
        for (int i = 0; i < 120; ++i) {
            tw.Frame();
            m = std::max(m, std::abs(FarEnd(HumanoidPose::LegL).z));
        }
        reach.push_back(m);
    }
    EXPECT_LT(reach[0], 1e-4f);
    for (std::size_t i = 1; i < reach.size(); ++i) EXPECT_GT(reach[i], reach[i - 1] + 0.02f) << "speed " << speeds[i];
}

TEST_F(Pose, AStillCharacterSettlesExactlyBackToItsRestPose) {
    anim->SetFloat("speed", 5);
    tw.Seconds(1);
    ASSERT_GT(MaxDeviation(), 5);
    anim->SetFloat("speed", 0);
    tw.Seconds(2);
    for (int i = 0; i < HumanoidPose::kLimbCount; ++i) {
        const auto l = static_cast<HumanoidPose::Limb>(i);
        SCOPED_TRACE(HumanoidPose::LimbName(l));
        EXPECT_LT(Turned(l), 0.05f);
        EXPECT_LT(glm::distance(Limb(l)->LocalPosition(), rest[static_cast<std::size_t>(i)].position), 1e-4f);
    }
}

TEST_F(Pose, WithoutAnEnabledAnimatorTheLimbsAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(testing_support::TestWorld&, Animator&)> stop;
    };
    const Case cases[] = {
        {"disabled", [](testing_support::TestWorld&, Animator& a) { a.SetEnabled(false); }},
        {"destroyed", [](testing_support::TestWorld& w, Animator& a) { w->Destroy(&a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh body per case
        anim->SetFloat("speed", 4);
        anim->SetController("rifle");
        tw.Seconds(0.5f);
        c.stop(tw, *anim);
        tw.Frame();
        // What the ragdoll would do: put the limbs anywhere.
        std::vector<Rest> placed;
        for (int i = 0; i < HumanoidPose::kLimbCount; ++i) {
            Transform* t = Limb(static_cast<HumanoidPose::Limb>(i));
            t->SetLocalPosition(t->LocalPosition() + Vec3(0.1f * static_cast<float>(i), -0.3f, 0.2f));
            t->SetLocalRotation(engine::QuatFromEuler({15.0f * static_cast<float>(i), 40, 0}));
            placed.push_back({t->LocalPosition(), t->LocalRotation()});
        }
        tw.Seconds(1);
        for (int i = 0; i < HumanoidPose::kLimbCount; ++i) {
            const Transform* t = Limb(static_cast<HumanoidPose::Limb>(i));
            EXPECT_EQ(t->LocalPosition(), placed[static_cast<std::size_t>(i)].position);
            EXPECT_EQ(t->LocalRotation(), placed[static_cast<std::size_t>(i)].rotation);
        }
    }
}

TEST_F(Pose, TriggersPlayAShortMotionOnceAndAreConsumed) {
    struct Case {
        const char* trigger;
        HumanoidPose::Limb limb;
        float minChange;  // degrees or centimetres
    };
    const Case cases[] = {
        {"fire", HumanoidPose::Torso, 2},
        {"reload", HumanoidPose::ArmL, 20},
        {"pick", HumanoidPose::Torso, 20},
        {"pick", HumanoidPose::ArmR, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.trigger << " moves " << HumanoidPose::LimbName(c.limb));
        SetUp();
        tw.Frame();
        ASSERT_LT(Turned(c.limb), 1e-3f);
        anim->SetTrigger(c.trigger);
        tw.Frame();
        EXPECT_FALSE(anim->IsTriggerSet(c.trigger));
        float most = 0;
        for (int i = 0; i < 60; ++i) {
            most = std::max(most, Deviation(c.limb));
            tw.Frame();
        }
        EXPECT_GT(most, c.minChange);
        tw.Seconds(1);
        EXPECT_LT(MaxDeviation(), 0.05f) << "the motion did not end";
    }
}

TEST_F(Pose, TheDanceLoopsUntilTheCharacterWalks) {
    anim->SetTrigger("dance");
    tw.Seconds(1);
    const Vec3 shoulder = NearEnd(HumanoidPose::ArmL);
    float lowest = 10, highest = -10;
    for (int i = 0; i < 120; ++i) {  // two seconds: more than one beat
        tw.Frame();
        lowest = std::min(lowest, FarEnd(HumanoidPose::ArmL).y - shoulder.y);
        highest = std::max(highest, FarEnd(HumanoidPose::ArmL).y - shoulder.y);
    }
    EXPECT_GT(highest, 0.2f) << "the arm never went up";
    EXPECT_GT(highest - lowest, 0.1f) << "the dance stood still";
    anim->SetFloat("speed", 3);
    tw.Seconds(1);
    anim->SetFloat("speed", 0);
    tw.Seconds(2);
    EXPECT_LT(MaxDeviation(), 0.05f) << "still dancing after walking off";
}

TEST_F(Pose, HangingRaisesTheHandsToTheGrips) {
    struct Case {
        const char* name;
        std::function<void(Animator&)> hang;
    };
    const Case cases[] = {
        {"falling", [](Animator& a) { a.SetBool("falling", true); }},
        {"parachute controller", [](Animator& a) { a.SetController("parachute"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.hang(*anim);
        tw.Seconds(1);
        const struct {
            HumanoidPose::Limb arm;
            const char* grip;
        } arms[] = {{HumanoidPose::ArmL, "Parachute/LeftSocket"}, {HumanoidPose::ArmR, "Parachute/RightSocket"}};
        for (const auto& a : arms) {
            const Vec3 shoulder = NearEnd(a.arm), hand = FarEnd(a.arm);
            EXPECT_GT(hand.y, shoulder.y + 0.4f);
            const Vec3 grip = body->GetTransform().Find(a.grip)->LocalPosition() + Vec3(0, 3.4f, 0);
            EXPECT_LT(engine::Angle(hand - shoulder, grip - shoulder), 5.0f);
        }
    }
}

TEST_F(Pose, ARifleHoldsTheHandsForwardAndEmptyHandsHang) {
    anim->SetController("rifle");
    tw.Seconds(1);
    EXPECT_GT(FarEnd(HumanoidPose::ArmR).z, 0.35f);
    EXPECT_GT(FarEnd(HumanoidPose::ArmL).z, 0.3f);
    anim->SetController("empty");
    tw.Seconds(1.5f);
    EXPECT_NEAR(FarEnd(HumanoidPose::ArmR).z, 0, 1e-3f);
    EXPECT_LT(FarEnd(HumanoidPose::ArmR).y, NearEnd(HumanoidPose::ArmR).y - 0.5f);
}

// Posing only when asked must give the limbs posing every frame gives, whenever they
// are asked for: the pose advances every frame either way, and what the arms reach for
// is taken when the frame plays, not when the limbs are written.
TEST(PoseWhenRead, GivesTheLimbsOfPosingEveryFrame) {
    testing_support::TestWorld tw;
    tw.AddTemplate(kDummy);
    engine::SceneObject* eager = tw.Instantiate("PoseDummy");
    engine::SceneObject* lazy = tw.Instantiate("PoseDummy");
    engine::SceneObject* goal = tw.Create("Goal");
    // Reads the eager one every frame, where the renderer would.
    struct Reader : engine::FrameSystem {
        HumanoidPose* pose = nullptr;
        void Render() override { pose->Apply(); }
    } reader;
    reader.pose = eager->GetComponent<HumanoidPose>();
    tw->AddSystem(&reader);
    HumanoidPose* lazyPose = lazy->GetComponent<HumanoidPose>();

    // The same script for both: walking, shooting, reloading, hanging from the grips,
    // a right hand reaching for a goal that moves after every frame.
    const struct Step {
        int frame;
        std::function<void(Animator&)> act;
    } script[] = {
        {0, [](Animator& a) { a.SetFloat("speed", 4); }},
        {20, [](Animator& a) { a.SetController("rifle"); }},
        {30, [](Animator& a) { a.SetTrigger("fire"); }},
        {45, [&](Animator& a) { a.rightHandGoal = engine::ObjectRef(goal); }},
        {60, [](Animator& a) { a.SetTrigger("reload"); }},
        {80, [](Animator& a) { a.SetBool("falling", true); }},
        {110, [](Animator& a) { a.SetBool("falling", false); a.SetFloat("speed", 0); }},
    };
    auto limbsOf = [](engine::SceneObject* o) {
        std::vector<Rest> out;
        const HumanoidPose* p = o->GetComponent<HumanoidPose>();
        for (int i = 0; i < HumanoidPose::kLimbCount; ++i) {
            const Transform* t = p->LimbTransform(static_cast<HumanoidPose::Limb>(i));
            out.push_back({t->LocalPosition(), t->LocalRotation()});
        }
        return out;
    };
    const std::vector<Rest> rest = limbsOf(eager);
    float moved = 0;
    for (int frame = 0; frame < 140; ++frame) {
        for (const Step& s : script)
            if (s.frame == frame)
                for (engine::SceneObject* o : {eager, lazy}) s.act(*o->GetComponent<Animator>());
        tw.Frame();
        goal->GetTransform().SetPosition({0.5f, 1 + 0.01f * static_cast<float>(frame), 0.6f});
        if (frame % 35 != 34) continue;
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        EXPECT_TRUE(lazyPose->Pending());
        lazyPose->Apply();
        const std::vector<Rest> a = limbsOf(eager), b = limbsOf(lazy);
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].position, b[i].position) << HumanoidPose::LimbName(static_cast<HumanoidPose::Limb>(i));
            EXPECT_EQ(a[i].rotation, b[i].rotation) << HumanoidPose::LimbName(static_cast<HumanoidPose::Limb>(i));
            moved = std::max(moved, glm::distance(a[i].position, rest[i].position));
        }
    }
    EXPECT_GT(moved, 0.01f) << "the script should pose the limbs away from their rest";
    tw->RemoveSystem(&reader);
}

TEST(PoseContent, EveryAnimatedCharacterTemplateIsPosedFromItsOwnAnimator) {
    testing_support::TestWorld tw;
    int animated = 0;
    for (const std::string& name : tw->Content()->TemplateNames()) {
        const auto* t = tw->Content()->FindTemplate(name);
        ASSERT_NE(t, nullptr);
        const auto& comps = t->recipe.components;
        const bool hasAnimator =
            std::any_of(comps.begin(), comps.end(), [](const auto& c) { return c.type == "Animator"; });
        // A figure has limbs to pose; a gun's animator drives motions of its own parts.
        const auto& kids = t->recipe.children;
        const bool hasLimbs =
            std::any_of(kids.begin(), kids.end(), [](const auto& c) { return c.name == "Torso"; });
        if (!hasAnimator || !hasLimbs) continue;
        ++animated;
        SCOPED_TRACE(name);
        auto pose = std::find_if(comps.begin(), comps.end(), [](const auto& c) { return c.type == "HumanoidPose"; });
        ASSERT_NE(pose, comps.end());
        EXPECT_EQ(pose->fields.value("Anim", std::string()), ".");
    }
    EXPECT_GE(animated, 9);  // four characters and five arena fighters
}

}  // namespace
}  // namespace engine_tests
