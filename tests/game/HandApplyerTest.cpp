// Hand placement: a socket set anywhere in a frame before the pose runs (a later
// component's update, a timed routine) is what the pose reaches for in that frame;
// the sockets win over the parachute's grips the pose finds by name; a hand without a
// socket gives back only the goal this component set; TurnOffIK lets go for good; the
// characters carry it ahead of their pose.
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidPose.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/ai/HandApplyer.h"
#include "tests/support/TestWorld.h"

namespace {

using AIModule::HandApplyer;
using engine::HumanoidPose;
using engine::Vec3;

// Sets the left socket in its Update, or from a routine resumed after the updates.
struct SocketSetter : engine::Component {
    HandApplyer* hander = nullptr;
    engine::ObjectRef socket;
    bool armed = false;
    void Update() override {
        if (!armed) return;
        armed = false;
        hander->LeftHandSocket = socket;
    }
    engine::Routine SetNextFrame() {
        co_await engine::Wait::NextFrame();
        hander->LeftHandSocket = socket;
    }
};

class Hands : public ::testing::Test {
protected:
    void SetUp() override {
        character = tw.Instantiate("Character");
        ASSERT_NE(character, nullptr);
        anim = character->GetComponent<engine::Animator>();
        pose = character->GetComponent<HumanoidPose>();
        hander = character->GetComponent<HandApplyer>();
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(hander, nullptr);
        a = tw.Create("A");
        a->GetTransform().SetPosition({0.3f, 1.2f, 0.6f});
        b = tw.Create("B");
        b->GetTransform().SetPosition({-0.6f, 1.7f, 0.5f});
    }

    // Where the arm reaches, from its shoulder, as the pose last played (the character
    // stands at the origin unturned, so its space is the world's).
    Vec3 Reach(HumanoidPose::Limb arm) {
        pose->Apply();
        const engine::Transform* t = pose->LimbTransform(arm);
        const float half = 0.5f * t->Find("Mesh")->LocalScale().y;
        return t->LocalRotation() * Vec3(0, -2 * half, 0);
    }
    // Degrees between where the arm reaches and where `target` is from the shoulder.
    float Off(HumanoidPose::Limb arm, const engine::SceneObject* target) {
        pose->Apply();
        const engine::Transform* t = pose->LimbTransform(arm);
        const float half = 0.5f * t->Find("Mesh")->LocalScale().y;
        const Vec3 shoulder = t->LocalPosition() + t->LocalRotation() * Vec3(0, half, 0);
        return engine::Angle(Reach(arm), target->GetTransform().Position() - shoulder);
    }

public:  // the cases' lambdas reach in through a reference
    testing_support::TestWorld tw;
    engine::SceneObject* character = nullptr;
    engine::Animator* anim = nullptr;
    HumanoidPose* pose = nullptr;
    HandApplyer* hander = nullptr;
    engine::SceneObject* a = nullptr;
    engine::SceneObject* b = nullptr;
};

TEST_F(Hands, ASocketSetDuringTheFrameIsWhatThePoseReachesForInThatFrame) {
    struct Case {
        const char* name;
        std::function<void(SocketSetter&)> set;
    };
    const Case cases[] = {
        {"by a later component's update", [](SocketSetter& s) { s.armed = true; }},
        {"by a timed routine", [](SocketSetter& s) { s.StartRoutine(s.SetNextFrame()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto* setter = tw.Create("Setter")->AddComponent<SocketSetter>();
        setter->hander = hander;
        setter->socket = b->Ref();
        anim->SetController("rifle");
        hander->LeftHandSocket = a->Ref();
        tw.Seconds(1);  // the armed pose has settled
        ASSERT_LT(Off(HumanoidPose::ArmL, a), 1.0f);
        c.set(*setter);
        tw.Frame();
        EXPECT_EQ(anim->leftHandGoal.Get(), b);
        EXPECT_LT(Off(HumanoidPose::ArmL, b), 1.0f) << "the arm still reaches for the old socket";
    }
}

TEST_F(Hands, WhileHangingTheSocketsWinOverTheParachuteGripsAndTheLandingHandsThemBack) {
    anim->SetBool("falling", true);
    hander->LeftHandSocket = a->Ref();
    hander->RightHandSocket = b->Ref();
    tw.Seconds(1);
    EXPECT_LT(Off(HumanoidPose::ArmL, a), 1.0f);
    EXPECT_LT(Off(HumanoidPose::ArmR, b), 1.0f);

    // Landed: the body clears the sockets, the hanging ends; the arms come down.
    hander->LeftHandSocket = {};
    hander->RightHandSocket = {};
    anim->SetBool("falling", false);
    tw.Frame();
    EXPECT_FALSE(anim->leftHandGoal.Alive());
    EXPECT_FALSE(anim->rightHandGoal.Alive());
    tw.Seconds(1.5f);
    for (HumanoidPose::Limb arm : {HumanoidPose::ArmL, HumanoidPose::ArmR})
        EXPECT_LT(Reach(arm).y, -0.5f) << HumanoidPose::LimbName(arm) << " still up";
}

TEST_F(Hands, AHandWithoutASocketGivesBackOnlyItsOwnGoal) {
    struct Case {
        const char* name;
        std::function<void(Hands&)> loseSocket;
    };
    const Case cases[] = {
        {"socket cleared", [](Hands& h) { h.hander->LeftHandSocket = {}; }},
        {"socket destroyed", [](Hands& h) { h.tw->Destroy(h.a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Somebody else holds the right hand; this component never had a socket for it.
        anim->rightHandGoal = b->Ref();
        hander->LeftHandSocket = a->Ref();
        tw.Frame();
        ASSERT_EQ(anim->leftHandGoal.Get(), a);
        c.loseSocket(*this);
        tw.Frames(2);
        EXPECT_EQ(anim->leftHandGoal.Id(), engine::ObjectRef().Id()) << "left pinned to a socket it lost";
        EXPECT_EQ(anim->rightHandGoal.Get(), b) << "took a goal it never set";
    }
}

TEST_F(Hands, TurnOffIKLetsBothHandsGoForGood) {
    hander->LeftHandSocket = a->Ref();
    anim->rightHandGoal = b->Ref();
    tw.Frame();
    hander->TurnOffIK();
    EXPECT_FALSE(anim->leftHandGoal.Alive());
    EXPECT_FALSE(anim->rightHandGoal.Alive());
    hander->SetHand(b->Ref());
    hander->RightHandSocket = a->Ref();
    tw.Frames(3);
    EXPECT_FALSE(anim->leftHandGoal.Alive());
    EXPECT_FALSE(anim->rightHandGoal.Alive());
}

TEST(HandsOrder, ListedAfterThePoseItSaysSo) {
    struct Case {
        const char* name;
        const char* components;
        bool warned;
    };
    const Case cases[] = {
        {"before the pose", R"([{"type": "Animator"}, {"type": "AIModule.HandApplyer", "Anim": "."},
                               {"type": "HumanoidPose", "Anim": "."}])", false},
        {"after the pose", R"([{"type": "Animator"}, {"type": "HumanoidPose", "Anim": "."},
                              {"type": "AIModule.HandApplyer", "Anim": "."}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        testing_support::TestWorld tw;
        tw.AddTemplate(std::string(R"({"name": "Body", "components": )") + c.components + "}");
        ASSERT_NE(tw.Instantiate("Body"), nullptr);
        ASSERT_NE(tw.Instantiate("Character"), nullptr);  // the content's order is the right one
        tw.Frame();
        EXPECT_EQ(log.Contains("after the pose", engine::LogLevel::Warning), c.warned);
    }
}

}  // namespace
