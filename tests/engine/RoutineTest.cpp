// Timed routines: when each kind of wait ends (under any time scale), run order,
// handles, and which changes to the owner stop them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Log.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::Routine;
using engine::RoutineHandle;
using engine::detail::WaitAwaiter;
namespace Wait = engine::Wait;

// Starts coroutines on a Recorder, steps the world frame by frame, and checks in which frame each
// one resumes or that it no longer does. Routines report through pointers to the test's locals or
// through the hook log. A routine's first step runs inside StartRoutine, and later steps run as
// the frames advance. Two parameterised tables cover the kinds of wait under several time scales
// and the changes to an owner that stop its routines; single tests cover order, handles and
// refused starts.
constexpr float kFrame = 0.1f;  // frames of a tenth of a second: waits land between them
// The first frame stepped counts as 1, so 0 is free to mean that no frame is expected.
constexpr std::uint64_t kNever = 0;

// The wait is taken by value, so the coroutine keeps its own copy while suspended. The vector is
// only pointed to and must outlive the routine.
Routine MarkFrameAfter(WaitAwaiter wait, std::vector<std::uint64_t>* frames) {
    co_await wait;
    frames->push_back(engine::Time::FrameCount());
}

// Has no end of its own, so it shows whether something else stopped it. The wait comes before the
// count, so starting it adds nothing and each frame it runs adds one.
Routine Ticker(int* ticks) {
    while (true) {
        co_await Wait::NextFrame();
        ++*ticks;
    }
}

// The name is copied into the coroutine. A reference to the caller's temporary would dangle by the
// time the wait ends.
Routine Named(std::string name, WaitAwaiter wait) {
    co_await wait;
    Note(name);
}

class Routines : public WorldTest {
protected:
    Routines() : WorldTest(kFrame) {}
    // Member initialisers run after the base constructor, so the world already exists when the
    // owner is made in it.
    Recorder* owner = Recorded("Owner");
};

// ---------------------------------------------------------------- waits

enum class StartIn { BeforeFrame, Update, LateUpdate, EndOfFrame };

// The wait is held as a function, so it is made only when the routine is about to start, in the
// phase that startIn names.
struct WaitCase {
    const char* name;
    StartIn startIn;
    WaitAwaiter (*wait)();
    float timeScale;
    std::uint64_t expectFrame;  // frame whose routine phase resumes it; kNever: not in 30
};

// Routines is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WaitEnds : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitEnds, InTheExpectedFrame) {
    const WaitCase& c = GetParam();
    tw->SetTimeScale(c.timeScale);
    std::vector<std::uint64_t> frames;
    auto start = [&] { owner->StartRoutine(MarkFrameAfter(c.wait(), &frames)); };
    bool started = false;
    // The update hooks fire every frame, and without the flag each frame would start one more
    // routine.
    auto startOnce = [&] {
        if (started) return;
        started = true;
        start();
    };
    switch (c.startIn) {
        case StartIn::BeforeFrame: start(); break;
        case StartIn::Update: owner->onUpdate = startOnce; break;
        case StartIn::LateUpdate: owner->onLateUpdate = startOnce; break;
        case StartIn::EndOfFrame:
            // Started by another routine while the first frame ends.
            owner->StartRoutine([](Recorder* o, WaitAwaiter (*w)(), std::vector<std::uint64_t>* f) -> Routine {
                co_await Wait::EndOfFrame();
                // Runs while frame 1 is ending, so the new routine has missed that frame's phases
                // and even its EndOfFrame wait ends in frame 2.
                o->StartRoutine(MarkFrameAfter(w(), f));
            }(owner, c.wait, &frames));
            break;
    }
    EXPECT_TRUE(frames.empty()) << "no wait ends inside StartRoutine";
    // Stops at the first resume. A wait that never ends gets 30 frames, or 3 s of real time, to
    // prove it.
    for (int i = 0; i < 30 && frames.empty(); ++i) tw.Frame();
    if (c.expectFrame == kNever)
        EXPECT_TRUE(frames.empty()) << "resumed in frame " << frames.front();
    else
        EXPECT_EQ(frames, std::vector<std::uint64_t>{c.expectFrame});
}

// These wrappers fix the arguments, so that every kind of wait fits the plain function pointer in
// WaitCase.
WaitAwaiter NextFrameW() { return Wait::NextFrame(); }
WaitAwaiter EndOfFrameW() { return Wait::EndOfFrame(); }
WaitAwaiter Game0() { return Wait::Seconds(0); }
WaitAwaiter Game025() { return Wait::Seconds(0.25f); }
WaitAwaiter Game022() { return Wait::Seconds(0.22f); }
WaitAwaiter Real025() { return Wait::RealSeconds(0.25f); }
WaitAwaiter UntilTrue() { return Wait::Until([] { return true; }); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitEnds,
    ::testing::Values(
        // frame k ends at k/10 s of real time
        WaitCase{"NextFrame", StartIn::BeforeFrame, NextFrameW, 1, 1},
        WaitCase{"NextFrameFromUpdate", StartIn::Update, NextFrameW, 1, 2},
        WaitCase{"NextFrameFromLateUpdate", StartIn::LateUpdate, NextFrameW, 1, 2},
        WaitCase{"NextFrameFromEndOfFrame", StartIn::EndOfFrame, NextFrameW, 1, 2},
        WaitCase{"EndOfFrame", StartIn::BeforeFrame, EndOfFrameW, 1, 1},
        WaitCase{"EndOfFrameFromUpdate", StartIn::Update, EndOfFrameW, 1, 1},
        WaitCase{"EndOfFrameFromEndOfFrame", StartIn::EndOfFrame, EndOfFrameW, 1, 2},
        WaitCase{"ZeroSecondsIsNextFrame", StartIn::Update, Game0, 1, 2},
        WaitCase{"UntilAlreadyTrueStillWaitsAFrame", StartIn::Update, UntilTrue, 1, 2},
        WaitCase{"GameSeconds", StartIn::BeforeFrame, Game025, 1, 3},
        WaitCase{"GameSecondsFromUpdate", StartIn::Update, Game025, 1, 4},
        WaitCase{"GameSecondsHalfSpeed", StartIn::BeforeFrame, Game022, 0.5f, 5},
        WaitCase{"GameSecondsDoubleSpeed", StartIn::BeforeFrame, Game025, 2, 2},
        WaitCase{"GameSecondsFrozen", StartIn::BeforeFrame, Game025, 0, kNever},
        WaitCase{"RealSeconds", StartIn::BeforeFrame, Real025, 1, 3},
        WaitCase{"RealSecondsHalfSpeed", StartIn::BeforeFrame, Real025, 0.5f, 3},
        WaitCase{"RealSecondsFrozenGame", StartIn::BeforeFrame, Real025, 0, 3},
        WaitCase{"NextFrameFrozenGame", StartIn::BeforeFrame, NextFrameW, 0, 1},
        WaitCase{"EndOfFrameFrozenGame", StartIn::BeforeFrame, EndOfFrameW, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, RepeatedWaitsCountFromTheirOwnResume) {
    int ticks = 0;
    // State is passed as parameters, not captured: captures live in the lambda object, a temporary
    // that is gone before the first resume, while parameters are copied into the coroutine.
    owner->StartRoutine([](int* t) -> Routine {
        while (true) {
            // The first wait is due at 0.15 and ends at 0.2, so the next is due at 0.35 and ends
            // at 0.4. Counting from the due times would fit six waits into the ten frames, not
            // five.
            co_await Wait::Seconds(0.15f);
            ++*t;
        }
    }(&ticks));
    tw.Frames(10);  // wakes at 0.2, 0.4, ... : each wait starts where the last ended
    EXPECT_EQ(ticks, 5);
}

TEST_F(Routines, UntilIsCheckedOncePerFrameFromTheNextFrame) {
    int checks = 0;
    bool ready = false;
    std::vector<std::uint64_t> frames;
    owner->StartRoutine(MarkFrameAfter(Wait::Until([&] {
                                           ++checks;
                                           return ready;
                                       }),
                                       &frames));
    // Starting the routine does not evaluate the condition, even though its first step has already
    // run.
    EXPECT_EQ(checks, 0);
    tw.Frames(3);
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(frames.empty());
    // Set between frames 3 and 4, so the fourth check succeeds in frame 4 and frame 5 makes none.
    ready = true;
    tw.Frames(2);
    EXPECT_EQ(checks, 4) << "no more checks once it resumed";
    EXPECT_EQ(frames, std::vector<std::uint64_t>{4});
}

TEST_F(Routines, TimeScaleChangeMidWaitStretchesTheRest) {
    std::vector<std::uint64_t> frames;
    owner->StartRoutine(MarkFrameAfter(Wait::Seconds(0.42f), &frames));
    tw.Frames(2);            // 0.2 s of game time
    tw->SetTimeScale(0);
    tw.Frames(10);           // frozen
    EXPECT_TRUE(frames.empty());
    tw->SetTimeScale(0.5f);  // the remaining 0.22 s take 5 frames
    tw.Frames(4);
    EXPECT_TRUE(frames.empty());
    tw.Frame();
    // Two frames at full speed, ten frozen and five at half speed make 17. After frame 16 game
    // time is 0.4 s, short of 0.42; frame 17 brings it to 0.45.
    EXPECT_EQ(frames, std::vector<std::uint64_t>{17});
}

// ---------------------------------------------------------------- running and order

TEST_F(Routines, HandleRunsUntilTheRoutineEnds) {
    std::vector<std::uint64_t> frames;
    RoutineHandle h = owner->StartRoutine(MarkFrameAfter(Wait::NextFrame(), &frames));
    EXPECT_TRUE(h.Running());
    tw.Frame();
    EXPECT_FALSE(h.Running());

    // With no wait in its body the routine finishes inside StartRoutine, so the handle is already
    // over when it is returned.
    RoutineHandle instant = owner->StartRoutine([]() -> Routine { co_return; }());
    EXPECT_FALSE(instant.Running()) << "it ended in its first step";
    EXPECT_FALSE(RoutineHandle{}.Running());

    // A later routine in the same slot does not make the old handles run again.
    tw.Frame();
    // A handle has to tell the slot's present routine from earlier ones; matching by slot alone
    // could make the old handles report this one.
    RoutineHandle later = owner->StartRoutine(MarkFrameAfter(Wait::NextFrame(), &frames));
    EXPECT_TRUE(later.Running());
    EXPECT_FALSE(h.Running());
    EXPECT_FALSE(instant.Running());
}

TEST_F(Routines, ResumeInStartOrderEvenWhenSlotsAreReused) {
    owner->StartRoutine(Named("r.A", Wait::NextFrame()));
    owner->StartRoutine(Named("r.B", Wait::Seconds(0.15f)));
    owner->StartRoutine(Named("r.C", Wait::Seconds(0.15f)));
    tw.Frame();  // A ends; its slot is free for the next routine
    // D may land in A's slot, ahead of B and C. All four are due in frame 2, since 0.15 s is
    // passed at 0.2, so resuming by slot would put D first.
    owner->StartRoutine(Named("r.D", Wait::NextFrame()));
    owner->StartRoutine(Named("r.E", Wait::NextFrame()));
    // Drops A's line from the first frame, leaving only the order of the second.
    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(LinesOf("r."), (std::vector<std::string>{"r.B", "r.C", "r.D", "r.E"}));
}

TEST_F(Routines, FirstStepOfANestedRoutineRunsInsideTheOuterStep) {
    owner->StartRoutine([](Recorder* o) -> Routine {
        Note("outer.before");
        // The inner routine runs up to its first wait before this call returns, so its line falls
        // between the two outer ones.
        o->StartRoutine([]() -> Routine {
            Note("inner.first");
            co_await Wait::NextFrame();
            Note("inner.second");
        }());
        Note("outer.after");
        co_await Wait::NextFrame();
        Note("outer.second");
    }(owner));
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Owner.Awake", "Owner.OnEnable", "outer.before",
                                                   "inner.first", "outer.after"}));
    HookLog().clear();
    tw.Frame();
    // Both second steps must run exactly once; their order relative to each other is left open.
    EXPECT_EQ(LinesOf("inner.").size() + LinesOf("outer.").size(), 2u);
    EXPECT_TRUE(Logged("inner.second"));
    EXPECT_TRUE(Logged("outer.second"));
}

TEST_F(Routines, StoppedLaterInTheSamePassDoesNotResume) {
    // Declared first because the stopper needs its address, and filled in before the stopper's
    // wait ends, which is when it is read.
    RoutineHandle second;
    // Started before the victim, so it resumes first in the pass where both are due. The victim
    // must then be skipped although its wait has ended.
    owner->StartRoutine([](Recorder* o, RoutineHandle* victim) -> Routine {
        co_await Wait::NextFrame();
        o->StopRoutine(*victim);
        Note("stopper");
    }(owner, &second));
    second = owner->StartRoutine(Named("victim", Wait::NextFrame()));
    tw.Frames(2);
    EXPECT_TRUE(Logged("stopper"));
    EXPECT_FALSE(Logged("victim"));
    EXPECT_FALSE(second.Running());
}

TEST_F(Routines, RoutineThatStopsItselfEndsAtItsNextWait) {
    int ticks = 0;
    RoutineHandle h = owner->StartRoutine([](Recorder* o, int* t) -> Routine {
        co_await Wait::NextFrame();
        ++*t;
        // A coroutine cannot be destroyed while it is executing, so the stop takes effect at the
        // next wait and the second increment is never reached.
        o->StopAllRoutines();
        co_await Wait::NextFrame();
        ++*t;
    }(owner, &ticks));
    tw.Frames(3);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(h.Running());
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    int ticks = 0;
    // Ticks in all three frames, including the one in which the other routine throws and those
    // after it.
    owner->StartRoutine(Ticker(&ticks));
    engine::LogCapture log;
    RoutineHandle bad = owner->StartRoutine([]() -> Routine {
        co_await Wait::NextFrame();
        throw std::runtime_error("boom");
    }());
    tw.Frames(3);
    EXPECT_FALSE(bad.Running());
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(log.Contains("exception", engine::LogLevel::Error));
}

// ---------------------------------------------------------------- what stops them

enum class Change {
    DeactivateObject, DeactivateParent, DestroyObject, DestroyParent, DestroyComponent,
    StopAll, StopByHandle, DisableComponent, DisableOtherComponent,
};

// A ticksAfter of 5 also means that the routine survives the change, and the test relies on that
// for the handle and for the final count.
struct StopCase {
    const char* name;
    Change change;
    int ticksAfter;  // NextFrame ticks in the 5 frames after the change
};

class StopWhen : public Routines, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWhen, OwnerChanges) {
    const StopCase& c = GetParam();
    engine::SceneObject* parent = tw.Create("Parent");
    engine::SceneObject* o = tw.Create("Runner", &parent->GetTransform());
    Recorder* runner = o->AddComponent<Recorder>();
    // A second component on the same object, so that disabling a neighbour can be told apart from
    // disabling the routine's own component.
    Recorder* other = o->AddComponent<Recorder>();
    int ticks = 0;
    RoutineHandle h = runner->StartRoutine(Ticker(&ticks));
    tw.Frames(2);
    // The two ticks before the change are the baseline subtracted below.
    ASSERT_EQ(ticks, 2);

    switch (c.change) {
        case Change::DeactivateObject: o->SetActive(false); break;
        case Change::DeactivateParent: parent->SetActive(false); break;
        case Change::DestroyObject: tw->Destroy(o); break;
        case Change::DestroyParent: tw->Destroy(parent); break;
        case Change::DestroyComponent: tw->Destroy(runner); break;
        case Change::StopAll: runner->StopAllRoutines(); break;
        case Change::StopByHandle: runner->StopRoutine(h); break;
        case Change::DisableComponent: runner->SetEnabled(false); break;
        case Change::DisableOtherComponent: other->SetEnabled(false); break;
    }
    tw.Frames(5);
    EXPECT_EQ(ticks - 2, c.ticksAfter);
    EXPECT_EQ(h.Running(), c.ticksAfter == 5);

    // Coming back does not bring a stopped routine back.
    if (c.change == Change::DeactivateObject) o->SetActive(true);
    // Only the deactivated objects are switched back on; the pointers to destroyed ones are no
    // longer touched after the frames above.
    if (c.change == Change::DeactivateParent) parent->SetActive(true);
    tw.Frames(2);
    // A survivor has 5 ticks plus 2 from the extra frames, making 7. A stopped routine stays at
    // its earlier 0 or 1.
    EXPECT_EQ(ticks - 2, c.ticksAfter == 5 ? 7 : c.ticksAfter);
}

// Deactivation and explicit stops act at once and give 0. Disabling a component gives 5, because a
// routine depends on its object being active and not on its component being enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopWhen,
    ::testing::Values(StopCase{"DeactivateObject", Change::DeactivateObject, 0},
                      StopCase{"DeactivateParent", Change::DeactivateParent, 0},
                      // Destruction waits for the end of the frame: one more tick first.
                      StopCase{"DestroyObject", Change::DestroyObject, 1},
                      StopCase{"DestroyParent", Change::DestroyParent, 1},
                      StopCase{"DestroyComponent", Change::DestroyComponent, 1},
                      StopCase{"StopAll", Change::StopAll, 0},
                      StopCase{"StopByHandle", Change::StopByHandle, 0},
                      StopCase{"DisableComponentKeepsRunning", Change::DisableComponent, 5},
                      StopCase{"DisableOtherComponent", Change::DisableOtherComponent, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, DeactivatingItsOwnObjectFromInsideStopsIt) {
    int ticks = 0;
    owner->StartRoutine([](Recorder* o, int* t) -> Routine {
        while (true) {
            co_await Wait::NextFrame();
            // The deactivation happens while the routine itself is running; the loop then reaches
            // its wait and is not resumed from there.
            if (++*t == 2) o->Object().SetActive(false);
        }
    }(owner, &ticks));
    tw.Frames(3);
    // Reactivating the object does not revive the routine, so the count stays at 2 through three
    // more frames.
    owner->Object().SetActive(true);
    tw.Frames(3);
    EXPECT_EQ(ticks, 2);
}

TEST_F(Routines, CannotStartOnAnInactiveObject) {
    engine::SceneObject* o = tw.Create("Off");
    Recorder* r = o->AddComponent<Recorder>();
    o->SetActive(false);
    bool ran = false;
    engine::LogCapture log;
    // The body has no wait and would set the flag during this call, so a false flag shows that not
    // even the first step ran.
    RoutineHandle h = r->StartRoutine([](bool* flag) -> Routine {
        *flag = true;
        co_return;
    }(&ran));
    EXPECT_FALSE(h.Running());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Contains("Off", engine::LogLevel::Warning));
}

TEST_F(Routines, StartedFromOnDestroyIsRefused) {
    bool ran = false;
    // Runs as the object is being destroyed at the end of the frame, when a new routine would be
    // left with a dead owner.
    owner->onDestroy = [&] {
        owner->StartRoutine([](bool* flag) -> Routine {
            *flag = true;
            co_return;
        }(&ran));
    };
    engine::LogCapture log;
    tw->Destroy(&owner->Object());
    tw.Frame();
    EXPECT_FALSE(ran);
    // Nothing may stay behind in the scheduler for the destroyed owner.
    EXPECT_EQ(tw->GetScheduler().LiveCount(), 0u);
}

}  // namespace
}  // namespace engine_tests
