// A motion played on an animator trigger: out to its offset and back over its duration,
// its events reaching the animator's object at their share of the motion, faster with
// its speed parameter, started over by a second trigger, dropped when deactivated.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/TriggerMotion.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::Vec3;

// Notes each event with the frame it came in.
class EventLog : public engine::Component, public engine::AnimationEventReceiver {
public:
    std::vector<std::pair<std::string, int>> events;
    int frame = 0;
    void Update() override { ++frame; }
    void OnAnimationEvent(std::string_view name) override { events.emplace_back(std::string(name), frame); }
};

struct Rig {
    engine::Animator* anim;
    engine::TriggerMotion* motion;
    engine::SceneObject* target;
    EventLog* log;
};

Rig MakeRig(testing_support::TestWorld& tw) {
    engine::SceneObject* gun = tw.Create("Gun");
    engine::SceneObject* mag = tw.Create("Magazine", &gun->GetTransform());
    mag->GetTransform().SetLocalPosition({0, -0.1f, 0});
    Rig r{gun->AddComponent<engine::Animator>(), gun->AddComponent<engine::TriggerMotion>(), mag,
          gun->AddComponent<EventLog>()};
    r.motion->trigger = "Reload";
    r.motion->target = mag->Ref();
    r.motion->duration = 1;
    r.motion->offset = {0, -0.3f, 0};
    r.motion->speedParameter = "ReloadSpeed";
    // Off the frame boundaries, so float sums of the frame time cannot move them a frame.
    r.motion->events = {{0.49f, "HolderChanged"}, {0.99f, "ReloadingEnded"}};
    return r;
}

TEST(TriggerMotion, EventsComeAtTheirShareOfTheMotion) {
    struct Case {
        const char* name;
        float speed;                      // the animator float; 0 leaves the speed at 1
        std::vector<int> triggerFrames;   // frames (counted from 1) whose Update sets the trigger
        std::vector<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {"one reload", 0, {1}, {{"HolderChanged", 30}, {"ReloadingEnded", 60}}},
        {"twice as fast", 2, {1}, {{"HolderChanged", 15}, {"ReloadingEnded", 30}}},
        // Set again at three quarters: the first end never comes, the second play's does.
        {"started over", 0, {1, 46}, {{"HolderChanged", 30}, {"HolderChanged", 75}, {"ReloadingEnded", 105}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestWorld tw{{.withContent = false}};
        Rig r = MakeRig(tw);
        if (c.speed > 0) r.anim->SetFloat("ReloadSpeed", c.speed);
        tw.Frame();  // the motion starts up: its rest pose
        r.log->frame = 0;
        for (int f = 1; f <= 130; ++f) {
            for (int t : c.triggerFrames)
                if (t == f) r.anim->SetTrigger("Reload");
            tw.Frame();
        }
        EXPECT_EQ(r.log->events, c.expected);
        EXPECT_FALSE(r.motion->Playing());
        EXPECT_EQ(r.target->GetTransform().LocalPosition(), Vec3(0, -0.1f, 0)) << "back at rest";
    }
}

TEST(TriggerMotion, SwingsOutToTheOffsetHalfWay) {
    testing_support::TestWorld tw{{.withContent = false}};
    Rig r = MakeRig(tw);
    tw.Frame();
    r.anim->SetTrigger("Reload");
    tw.Frames(30);
    EXPECT_TRUE(r.motion->Playing());
    EXPECT_NEAR(r.target->GetTransform().LocalPosition().y, -0.4f, 1e-3f);
    tw.Frames(15);  // three quarters: sin(3/4 pi) of the way out
    EXPECT_NEAR(r.target->GetTransform().LocalPosition().y, -0.1f - 0.3f * 0.7071f, 1e-3f);
}

TEST(TriggerMotion, DeactivatedMidWayGoesToRestAndDropsItsEvents) {
    testing_support::TestWorld tw{{.withContent = false}};
    Rig r = MakeRig(tw);
    tw.Frame();
    r.anim->SetTrigger("Reload");
    tw.Frames(20);
    r.anim->Object().SetActive(false);
    EXPECT_EQ(r.target->GetTransform().LocalPosition(), Vec3(0, -0.1f, 0));
    r.anim->Object().SetActive(true);
    tw.Frames(60);
    EXPECT_TRUE(r.log->events.empty());
    EXPECT_FALSE(r.motion->Playing());
}

TEST(TriggerMotion, TriggersSetBeforeItStartedAreNotPlayed) {
    testing_support::TestWorld tw{{.withContent = false}};
    Rig r = MakeRig(tw);
    r.anim->SetTrigger("Reload");
    tw.Frames(70);
    EXPECT_TRUE(r.log->events.empty());
    EXPECT_TRUE(r.anim->IsTriggerSet("Reload")) << "watched, never consumed";
}

}  // namespace
}  // namespace engine_tests
