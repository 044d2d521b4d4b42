// The order of one frame's stages, the clocks, application notifications, and when
// objects made part-way through a frame get their first hooks.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::Routine;
using engine::Wait::EndOfFrame;
using engine::Wait::NextFrame;
using Lines = std::vector<std::string>;

// Runs worlds frame by frame with components, a system probe and routines that write to one shared
// log, then compares the log with the expected order. Tests clear that log between frames, so each
// comparison covers a single frame. Other tests step the clocks with chosen times and queue
// notifications from outside and inside a frame. Routines take their arguments by value, because
// they are resumed after the call that started them has returned.
Routine NextThenEndOfFrame(std::string name) {
    Note(name + ".first");
    co_await NextFrame();
    Note(name + ".nextFrame");
    co_await EndOfFrame();
    Note(name + ".endOfFrame");
}

class FrameOrder : public WorldTest {
protected:
    FrameProbe probe;
    // The world holds a pointer to the probe, so it is removed here before the member goes away.
    // This also runs for tests that never added it.
    ~FrameOrder() override { tw->RemoveSystem(&probe); }
};

TEST_F(FrameOrder, EveryStageRunsOnceInItsPlace) {
    // Lets the scene text below create a Recorder by type name.
    engine::ComponentRegistry::Register<Recorder>("FrameOrder.Recorder");
    tw.AddScene(R"({"scene": "Next", "objects": [
        {"name": "Loaded", "components": [{"type": "FrameOrder.Recorder"}]}]})");

    // Names out of alphabetical order: creation order is what counts.
    Recorder* zed = Recorded("Zed");
    Recorded("Amy");
    Recorder* victim = Recorded("Victim");
    // Zed and Amy are marked so that they outlive the load and can show their order beside the
    // loaded object in frame 2.
    tw->MarkSurviveLoads(&zed->Object());
    tw->MarkSurviveLoads(tw->Find("Amy"));
    // Victim is destroyed during Update, before its own turn, yet it still gets Update and
    // LateUpdate in this frame, because destruction waits for the end.
    zed->onUpdate = [&] { tw->Destroy(&victim->Object()); };
    tw->AddSystem(&probe);
    tw->NotifyPause(true);
    // Only requested here; the scene's objects appear at the end of the next frame.
    tw->LoadSceneAsync("Next");

    // Drops the Awake and OnEnable lines logged while the objects were created.
    HookLog().clear();
    zed->StartRoutine(NextThenEndOfFrame("Routine"));
    EXPECT_EQ(HookLog(), Lines{"Routine.first"}) << "the first step runs inside StartRoutine";

    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(HookLog(), (Lines{
                             "Zed.Pause", "Amy.Pause", "Victim.Pause",     // 2 notifications
                             "physics",                                    // 3
                             "Zed.Start", "Amy.Start", "Victim.Start",     // 4
                             "Zed.Update", "Amy.Update", "Victim.Update",  // 5
                             "systems.update",
                             "Routine.nextFrame",                          // 6
                             "Zed.LateUpdate", "Amy.LateUpdate", "Victim.LateUpdate",  // 7
                             "render",                                     // 8
                             "Routine.endOfFrame",                         // 9
                             "Victim.OnDisable", "Victim.OnDestroy",       // 10 destruction,
                             "Loaded.Awake", "Loaded.OnEnable",            //    then the load
                         }));

    // The hook would otherwise call Destroy again on Victim, which no longer exists.
    zed->onUpdate = nullptr;
    HookLog().clear();
    tw.Frame();
    // Only Loaded gets Start, since the others had theirs in frame 1. It comes after the survivors
    // in Update and LateUpdate, being the newest. The routine has ended and logs nothing more.
    EXPECT_EQ(HookLog(), (Lines{"physics", "Loaded.Start", "Zed.Update", "Amy.Update",
                                "Loaded.Update", "systems.update", "Zed.LateUpdate", "Amy.LateUpdate",
                                "Loaded.LateUpdate", "render"}));
}

// Where in frame 1 a new object (and a new component on an old object) appears.
enum class MadeIn { Notification, Physics, Start, Update, Routine, LateUpdate, EndOfFrame };

std::string PrintMadeIn(const ::testing::TestParamInfo<MadeIn>& info) {
    switch (info.param) {
        case MadeIn::Notification: return "Notification";
        case MadeIn::Physics: return "Physics";
        case MadeIn::Start: return "Start";
        case MadeIn::Update: return "Update";
        case MadeIn::Routine: return "Routine";
        case MadeIn::LateUpdate: return "LateUpdate";
        case MadeIn::EndOfFrame: return "EndOfFrame";
    }
    return "?";
}

// Takes the wait as a parameter so that one routine serves both the NextFrame and the EndOfFrame
// case.
Routine RunAfter(engine::detail::WaitAwaiter wait, std::function<void()> fn) {
    co_await wait;
    fn();
}

class MidFrameCreation : public FrameOrder, public ::testing::WithParamInterface<MadeIn> {};

TEST_P(MidFrameCreation, StartsOnTheNextFrameThenUpdates) {
    engine::SceneObject* old = tw.Create("Old");
    Recorder* host = Recorded("Host");
    bool made = false;
    auto make = [&] {
        // Hooks such as Update and the physics probe run in frame 2 as well; without this guard
        // they would make a second set of objects there.
        if (made) return;
        made = true;
        tw.Create("New")->AddComponent<Recorder>();
        old->AddComponent<Recorder>();
    };
    tw->AddSystem(&probe);
    switch (GetParam()) {
        case MadeIn::Notification:
            host->onPause = [&](bool) { make(); };
            tw->NotifyPause(true);
            break;
        case MadeIn::Physics: probe.onPhysics = make; break;
        case MadeIn::Start: host->onStart = make; break;
        case MadeIn::Update: host->onUpdate = make; break;
        // The routine reaches its wait inside StartRoutine, before the frame begins, so the
        // function runs in the routine stage of frame 1.
        case MadeIn::Routine: host->StartRoutine(RunAfter(NextFrame(), make)); break;
        case MadeIn::LateUpdate: host->onLateUpdate = make; break;
        case MadeIn::EndOfFrame: host->StartRoutine(RunAfter(EndOfFrame(), make)); break;
    }

    tw.Frame();
    ASSERT_TRUE(made);
    for (const char* who : {"New", "Old"}) {
        SCOPED_TRACE(who);
        const std::string n = who;
        // Even objects made in the notification or physics stage, ahead of the Start stage, get no
        // Start until the next frame.
        EXPECT_EQ(LinesOf(n + "."), (Lines{n + ".Awake", n + ".OnEnable"})) << "frame 1";
    }

    HookLog().clear();
    tw.Frame();
    for (const char* who : {"New", "Old"}) {
        SCOPED_TRACE(who);
        const std::string n = who;
        EXPECT_EQ(LinesOf(n + "."), (Lines{n + ".Start", n + ".Update", n + ".LateUpdate"}))
            << "frame 2";
    }
}

INSTANTIATE_TEST_SUITE_P(AllStages, MidFrameCreation,
                         ::testing::Values(MadeIn::Notification, MadeIn::Physics, MadeIn::Start,
                                           MadeIn::Update, MadeIn::Routine, MadeIn::LateUpdate,
                                           MadeIn::EndOfFrame),
                         PrintMadeIn);

// ---------------------------------------------------------------- clocks

struct ClockCase {
    // Free text with spaces; the name generator below turns it into a valid test name.
    const char* what;
    float real;
    float timeScale;
    // The real time after limiting it to the range 0 to 0.1 seconds.
    float expectReal;
    // The limited time multiplied by the scale, so 0.5 at scale 2 gives 0.1 * 2 = 0.2 and not 0.1.
    float expectGame;
};

class Clocks : public WorldTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(Clocks, FrameTimeIsClampedThenScaled) {
    const ClockCase& c = GetParam();
    tw->SetTimeScale(c.timeScale);
    FrameProbe probe;
    tw->AddSystem(&probe);
    // Three equal steps also check the running totals: the "clamped then scaled" row ends at 0.3
    // real and 0.6 game seconds.
    for (int frame = 1; frame <= 3; ++frame) {
        tw->Step(c.real);
        const engine::Clock& k = tw->GetClock();
        EXPECT_FLOAT_EQ(k.realDeltaTime, c.expectReal);
        EXPECT_FLOAT_EQ(k.deltaTime, c.expectGame);
        EXPECT_FLOAT_EQ(probe.lastPhysicsDelta, c.expectGame) << "physics steps game time";
        // The totals gather rounding from repeated addition, so they are compared with a
        // tolerance.
        EXPECT_NEAR(k.realTime, frame * c.expectReal, 1e-5);
        EXPECT_NEAR(k.gameTime, frame * c.expectGame, 1e-5);
        EXPECT_EQ(k.frameCount, static_cast<std::uint64_t>(frame));
        // Game code's view of the same clocks.
        EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), c.expectGame);
        EXPECT_FLOAT_EQ(engine::Time::RealDeltaTime(), c.expectReal);
        EXPECT_EQ(engine::Time::FrameCount(), static_cast<std::uint64_t>(frame));
    }
    // The probe is a local variable and must be unregistered before it goes out of scope.
    tw->RemoveSystem(&probe);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clocks,
    ::testing::Values(ClockCase{"plain", 0.02f, 1, 0.02f, 0.02f},
                      ClockCase{"long frame clamped", 0.5f, 1, 0.1f, 0.1f},
                      ClockCase{"clamped then scaled", 0.5f, 2, 0.1f, 0.2f},
                      ClockCase{"negative time is none", -0.3f, 1, 0, 0},
                      ClockCase{"slow motion", 0.04f, 0.25f, 0.04f, 0.01f},
                      ClockCase{"paused", 0.05f, 0, 0.05f, 0}),
    [](const auto& info) {
        std::string n = info.param.what;
        // gtest allows only letters, digits and underscores in names, so "slow motion" becomes
        // "slow_motion". The cast matters because isalnum is undefined for negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(FrameOrder, NegativeTimeScaleMeansFrozen) {
    engine::Time::SetTimeScale(-2);
    // The scale is stored as 0, not as -2, so game time stands still while real time goes on.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    tw.Frame();
    EXPECT_EQ(tw->GetClock().deltaTime, 0.0f);
    EXPECT_GT(tw->GetClock().realDeltaTime, 0.0f);
}

TEST_F(FrameOrder, StepFromInsideAFrameIsRefused) {
    Recorder* r = Recorded("Nested");
    // The nested call happens while the outer frame is in its Update stage.
    r->onUpdate = [&] { tw->Step(0.05f); };
    engine::LogCapture log;
    tw.Frame();
    // A nested frame that ran would have made the count 2 and called Update again.
    EXPECT_EQ(tw->GetClock().frameCount, 1u);
    EXPECT_EQ(LinesOf("Nested.Update").size(), 1u);
    EXPECT_TRUE(log.Contains("inside a frame", engine::LogLevel::Error));
    // The refused call must not leave the world believing that it is still inside a frame.
    EXPECT_FALSE(tw->InFrame());
}

// ---------------------------------------------------------------- notifications

TEST_F(FrameOrder, NotificationsWaitForTheNextFrameAndSkipInactiveComponents) {
    Recorder* awake = Recorded("Awake");
    // Two ways to be skipped: here the whole object is inactive, while the next line disables just
    // the component.
    Recorded("Sleeping")->Object().SetActive(false);
    Recorded("Disabled")->SetEnabled(false);
    tw->NotifyPause(true);
    tw->NotifyFocus(false);
    // The prefix "Awake.P" matches a Pause line but not the "Awake.Awake" line logged at creation.
    EXPECT_TRUE(LinesOf("Awake.P").empty()) << "nothing is delivered outside a frame";

    // A hook that notifies again: that one waits for the frame after.
    awake->onPause = [&](bool paused) {
        // Queues a second notification only for the pause, so delivering the resume does not queue
        // another one.
        if (paused) tw->NotifyPause(false);
    };
    HookLog().clear();
    tw.Frame();
    // Pause was queued before the focus change, and delivery keeps that order.
    EXPECT_EQ(LinesOf("Awake.")[0], "Awake.Pause");
    EXPECT_EQ(LinesOf("Awake.")[1], "Awake.Blur");
    EXPECT_FALSE(Logged("Awake.Resume"));
    EXPECT_TRUE(LinesOf("Sleeping.").empty());
    EXPECT_TRUE(LinesOf("Disabled.").empty());

    HookLog().clear();
    tw.Frame();
    // The resume queued during the previous frame arrives now, and the two older notifications are
    // not delivered again.
    EXPECT_TRUE(Logged("Awake.Resume"));
    EXPECT_FALSE(Logged("Awake.Pause"));
    EXPECT_FALSE(Logged("Awake.Blur"));
}

}  // namespace
}  // namespace engine_tests
