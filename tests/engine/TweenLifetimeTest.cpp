// Lifetimes: destroyed targets stop their tweens silently; Kill and Complete, by
// handle and by object; handles stay weak across slot reuse and the manager's end;
// callbacks may kill, complete and create tweens mid-step; the front door without a
// manager.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Ease;
using engine::SceneObject;
using engine::SequenceHandle;
using engine::Transform;
using engine::TweenHandle;
using engine::TweenManager;
using testing_support::TestWorld;
using testing_support::TestWorldOptions;

// A sixteenth is exact in binary floating point, so sums of frame times carry no rounding and many
// positions below can be compared with EXPECT_EQ. Four frames are 0.25 seconds and sixteen are one
// second.
constexpr TestWorldOptions kSixteenths{.frameTime = 1.0f / 16, .withContent = false};

// ---------------------------------------------------------------- destroyed targets

struct DestroyCase {
    const char* name;
    bool destroyParent;  // the target goes with its parent's subtree
    // In seconds. With a delay of 1, destruction after four frames comes well before the move
    // would begin.
    float delay;         // destroyed while the tween still waits
    // The tween becomes the first entry of a sequence whose second entry moves another object, so
    // the sequence has something left to do.
    bool inSequence;
};

// The first row is the plain case; each of the others changes one thing about it.
const DestroyCase kDestroyCases[] = {
    {"Target", false, 0, false},
    {"Parent", true, 0, false},
    {"DuringDelay", false, 1, false},
    {"InsideSequence", false, 0, true},
};

class TweenDestroyedTarget : public ::testing::TestWithParam<DestroyCase> {};

// Destroys the target, or its parent, a quarter second in, then runs long enough to show that the
// tween neither completes nor logs, and that nothing stays active in the manager.
TEST_P(TweenDestroyedTarget, StopsSilently) {
    const DestroyCase& c = GetParam();
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    SceneObject* parent = w.Create("Parent");
    SceneObject* target = w.Create("Target", &parent->GetTransform());
    Transform& other = w.Create("Other")->GetTransform();
    int completions = 0;
    int sequenceCompletions = 0;
    TweenHandle tween = m.MoveLocal(target->GetTransform(), {1, 0, 0}, 1).SetDelay(c.delay).OnComplete(
        [&] { ++completions; });
    TweenHandle sequence;
    // Outside the sequence case this tween simply plays on its own and ends after half a second.
    TweenHandle otherMove = m.MoveLocal(other, {2, 0, 0}, 0.5f).SetEase(Ease::Linear);
    if (c.inSequence) {
        sequence = m.Sequence().Append(tween).Append(otherMove).OnComplete([&] { ++sequenceCompletions; });
    }
    // Capturing starts only after the setup, so an empty log speaks for the destruction and the
    // frames that follow it.
    engine::LogCapture log;
    w.Frames(4);
    w->Destroy(c.destroyParent ? parent : target);
    w.Frame();  // destroyed at the end of this frame
    EXPECT_FALSE(w->Find("Target"));
    // Forty frames are 2.5 seconds, longer than the longest case would need (1 of delay plus 1 of
    // motion), so a tween that survived would have completed by now.
    w.Frames(40);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completions, 0);
    // The message is built only when the check fails, so the first line is not read from an empty
    // log.
    EXPECT_TRUE(log.Lines().empty()) << "stopped loudly: " << log.Lines()[0].text;
    if (c.inSequence) {
        // The sequence goes on with the tweens whose targets live.
        EXPECT_EQ(other.LocalPosition(), Vec3(2, 0, 0));
        // Losing an entry must not end the sequence early or keep it from completing.
        EXPECT_EQ(sequenceCompletions, 1);
    }
    EXPECT_EQ(m.ActiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, TweenDestroyedTarget, ::testing::ValuesIn(kDestroyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Kill and Complete

struct ControlCase {
    const char* name;
    // A plain function pointer, which the captureless lambdas in the table convert to. It takes
    // both the manager and the handle, so that a case can act through either.
    void (*act)(TweenManager& m, const TweenHandle& h);
    // When false, the value stays where the last step left it.
    bool atEnd;        // the value jumps to the end
    int completions;   // OnComplete calls, ever
};

// Kill leaves the value alone and skips OnComplete unless asked to complete; Complete jumps to the
// end and calls it once, also when repeated. KillAll returns the number of tweens it stopped, here
// the only one.
const ControlCase kControls[] = {
    {"Kill", [](TweenManager&, const TweenHandle& h) { h.Kill(); }, false, 0},
    {"KillCompleting", [](TweenManager&, const TweenHandle& h) { h.Kill(true); }, true, 1},
    {"Complete", [](TweenManager&, const TweenHandle& h) { h.Complete(); }, true, 1},
    {"CompleteTwice", [](TweenManager& m, const TweenHandle& h) { m.Complete(h); m.Complete(h); }, true, 1},
    {"FrontDoorKill", [](TweenManager&, const TweenHandle& h) { engine::Tween::Kill(h); }, false, 0},
    {"FrontDoorComplete", [](TweenManager&, const TweenHandle& h) { engine::Tween::Complete(h); }, true, 1},
    {"KillAll", [](TweenManager& m, const TweenHandle&) { EXPECT_EQ(m.KillAll(), 1); }, false, 0},
    {"KillAllCompleting", [](TweenManager& m, const TweenHandle&) { m.KillAll(true); }, true, 1},
};

class TweenControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(TweenControl, StopsAtOnceWhereItSays) {
    const ControlCase& c = GetParam();
    // Each control runs against a tween that plays once and one that loops forever; completing the
    // endless one must still end it at its end value.
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "once");
        TestWorld w(kSixteenths);
        Transform& t = w.Create("Target")->GetTransform();
        int completions = 0;
        TweenHandle h = Tweens(w).MoveLocal(t, {1, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
        if (endless) h.SetLoops(-1);
        // A quarter of a one-second linear move from 0 to 1, which puts x at 0.25.
        w.Frames(4);
        c.act(Tweens(w), h);
        EXPECT_FALSE(h.IsActive());
        // Checked before another frame runs, so the control has to take effect inside the call and
        // not at the next step.
        EXPECT_EQ(t.LocalPosition().x, c.atEnd ? 1 : 0.25f);
        // Well past the natural end of the move, so a tween still running, or a second OnComplete,
        // would show.
        w.Frames(20);
        EXPECT_EQ(t.LocalPosition().x, c.atEnd ? 1 : 0.25f) << "moved after it stopped";
        EXPECT_EQ(completions, c.completions);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TweenControl, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TweenControl, CompleteBeforeTheFirstStepStartsAndEndsAtOnce) {
    TestWorld w(kSixteenths);
    Transform& t = w.Create("Target")->GetTransform();
    // A start that differs from both the default scale of 1 and the end value of 2, so the final
    // check cannot pass by accident.
    t.SetLocalScale(Vec3(3));
    int completions = 0;
    TweenHandle h = Tweens(w).Scale(t, 2, 1).SetDelay(5).OnComplete([&] { ++completions; });
    // No frame has run and five seconds of delay remain; Complete has to skip the delay, write the
    // end value and call OnComplete itself.
    h.Complete();
    EXPECT_EQ(t.LocalScale(), Vec3(2));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(h.IsActive());
}

TEST(TweenControl, CompletingASequenceFinishesEveryEntryInOrder) {
    TestWorld w(kSixteenths);
    Transform& a = w.Create("A")->GetTransform();
    Transform& b = w.Create("B")->GetTransform();
    TweenManager& m = Tweens(w);
    std::vector<std::string> log;
    SequenceHandle seq = m.Sequence()
                             .Append(m.MoveLocal(a, {1, 0, 0}, 1).OnComplete([&] { log.push_back("a"); }))
                             .AppendCallback([&] { log.push_back("callback"); })
                             .Append(m.Scale(b, 2, 1).OnComplete([&] { log.push_back("b"); }))
                             .OnComplete([&] { log.push_back("done"); });
    // Stops a quarter of the way through the first entry, so completing has to finish one entry
    // under way and start and finish the others.
    w.Frames(4);
    seq.Complete();
    EXPECT_EQ(a.LocalPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(b.LocalScale(), Vec3(2));
    // The entries' own callbacks run in sequence order, with the sequence's OnComplete last.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "callback", "b", "done"}));
    w.Frames(10);
    EXPECT_EQ(log.size(), 4u);
}

TEST(TweenControl, KillByObjectTakesEveryTweenTiedToItAndNoOther) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    SceneObject* mine = w.Create("Mine");
    Transform& other = w.Create("Other")->GetTransform();
    float value = 0;
    TweenHandle move = m.MoveLocal(mine->GetTransform(), {1, 0, 0}, 1);
    TweenHandle scale = m.Scale(mine->GetTransform(), 2, 1);
    // A tween made from a getter and a setter belongs to no object by itself; SetTarget is what
    // ties this one to Mine. The untied one below has no such link and must survive.
    TweenHandle linked = m.To([&] { return value; }, [&](float v) { value = v; }, 1, 1).SetTarget(mine);
    TweenHandle inSequence = m.ShakeRotation(mine->GetTransform(), 1, 10);
    TweenHandle untied = m.To([&] { return value; }, [&](float) {}, 1, 1);
    TweenHandle elsewhere = m.MoveLocal(other, {1, 0, 0}, 1);
    // Mixes an entry tied to Mine with one that is not. The second moves only z, so it can share
    // its object with the x move of `elsewhere`.
    SequenceHandle seq = m.Sequence().Append(inSequence).Append(m.MoveAxisLocal(other, engine::Axis::Z, 1, 1));
    w.Frames(2);
    // Counts the tweens it stopped: the move, the scale, the linked one and the shake inside the
    // sequence.
    EXPECT_EQ(engine::Tween::Kill(*mine), 4);
    for (const TweenHandle& h : {move, scale, linked, inSequence}) EXPECT_FALSE(h.IsActive());
    // The sequence itself is not tied to Mine, although one of its entries was.
    for (const TweenHandle& h : {untied, elsewhere, TweenHandle(seq)}) EXPECT_TRUE(h.IsActive());
    const Vec3 frozen = mine->GetTransform().LocalPosition();
    w.Frames(40);
    EXPECT_EQ(mine->GetTransform().LocalPosition(), frozen);
    EXPECT_EQ(other.LocalPosition(), Vec3(1, 0, 1)) << "the sequence ran on without its killed entry";
}

// ---------------------------------------------------------------- weak handles

TEST(TweenHandles, AStaleHandleNeverReachesTheTweenThatReusesItsSlot) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& t = w.Create("Target")->GetTransform();
    TweenHandle old = m.MoveLocal(t, {1, 0, 0}, 0.25f);
    // Four frames play the quarter second out.
    w.Frames(5);  // finished, and released at the end of the step
    EXPECT_FALSE(old.IsActive());
    // Takes the place that the finished tween left, so the old handle now refers to a slot in use
    // by something else.
    TweenHandle fresh = m.MoveLocal(t, {0, 0, 0}, 1).SetEase(Ease::Linear);
    // Any of these calls reaching the new tween would change the position below: the delay would
    // keep x at 1, and the in-quad ease would give 0.75 halfway instead of 0.5.
    old.SetEase(Ease::InQuad).SetLoops(-1).SetDelay(3);
    old.Kill();
    old.Complete();
    EXPECT_TRUE(fresh.IsActive());
    // Handles compare unequal even when they share a slot.
    EXPECT_FALSE(old == fresh);
    w.Frames(8);
    EXPECT_EQ(t.LocalPosition().x, 0.5f) << "the stale handle changed the new tween";
}

// The slots of a finished sequence and its entries are reused by later tweens, each of
// which then runs once per step like any other.
TEST(TweenHandles, SlotsOfAFinishedSequenceAreReusedCleanly) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& t = w.Create("Target")->GetTransform();
    // Three tweens in all, counting the sequence, and a quarter second long together.
    m.Sequence().Append(m.MoveLocal(t, {1, 0, 0}, 0.125f)).Append(m.Scale(t, 2, 0.125f));
    w.Frames(5);
    EXPECT_EQ(m.ActiveCount(), 0u);
    std::vector<Transform*> targets;
    // Four new tweens, one more than the sequence and its entries had used, so the reuse covers
    // all of their slots.
    for (int i = 0; i < 4; ++i) {
        targets.push_back(&w.Create("Fresh")->GetTransform());
        m.MoveLocal(*targets.back(), {1, 0, 0}, 1).SetEase(Ease::Linear);
    }
    EXPECT_EQ(m.ActiveCount(), 4u);
    w.Frames(8);
    // Eight steps of 1/16 give 0.5. A tween still treated as an entry of the old sequence could be
    // stepped twice or not at all.
    for (Transform* fresh : targets) EXPECT_EQ(fresh->LocalPosition().x, 0.5f);
}

TEST(TweenHandles, AnEmptyHandleIsInactiveAndHarmless) {
    TestWorld w(kSixteenths);
    TweenHandle none;
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(static_cast<bool>(none));
    // Setters on an empty handle still return a handle, so a chain of calls runs through without
    // effect.
    none.SetEase(Ease::Linear).SetLoops(2).OnComplete([] {});
    none.Kill();
    none.Complete();
    SequenceHandle noSequence;
    // Covers an empty entry added to an empty sequence, neither of which has a manager behind it.
    noSequence.Append(none).AppendInterval(1).AppendCallback([] {});
    EXPECT_FALSE(noSequence.IsActive());
}

TEST(TweenHandles, AHandleOutlivingItsManagerReadsAsNotActive) {
    TweenHandle h;
    {
        TestWorld w(kSixteenths);
        // A ten-second move that has not run a frame, so it can only turn inactive because its
        // manager went away with the world at the end of the block.
        h = Tweens(w).MoveLocal(w.Create("Target")->GetTransform(), {1, 0, 0}, 10);
        EXPECT_TRUE(h.IsActive());
    }
    EXPECT_FALSE(h.IsActive());
    // The handle still refers to the destroyed manager's tween; these calls must notice that and
    // do nothing.
    h.Kill();
    h.SetEase(Ease::Linear);
}

// ---------------------------------------------------------------- callbacks changing tweens mid-step

TEST(TweenCallbacks, KillingOthersAndItselfMidStepIsSafe) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& a = w.Create("A")->GetTransform();
    Transform& b = w.Create("B")->GetTransform();
    Transform& c = w.Create("C")->GetTransform();
    TweenHandle earlier = m.MoveLocal(a, {1, 0, 0}, 1).SetEase(Ease::Linear);
    // Declared ahead of the lambda, which captures the variables by reference and so sees the
    // handles assigned to them later.
    TweenHandle later;
    TweenHandle self;
    // Runs every step: kills the tween before it in the list, the one after, and itself.
    self = m.To([] { return 0.0f; },
                [&](float) {
                    earlier.Kill();
                    later.Kill();
                    self.Kill();
                },
                1, 1);
    later = m.MoveLocal(b, {1, 0, 0}, 1).SetEase(Ease::Linear);
    // Its steady progress shows that kills made while the manager walks its tweens do not make it
    // skip or repeat the ones after them.
    m.MoveLocal(c, {1, 0, 0}, 1).SetEase(Ease::Linear);  // a bystander, after them all
    w.Frames(4);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FALSE(later.IsActive());
    EXPECT_FALSE(earlier.IsActive());
    // One frame of a one-second linear move is 1/16, or 0.0625. Tweens step in the order they were
    // made, so this one ran before the killer did.
    EXPECT_EQ(a.LocalPosition().x, 0.0625f) << "the earlier tween ran its first step before the kill";
    EXPECT_EQ(b.LocalPosition().x, 0) << "the later tween was killed before its turn";
    EXPECT_EQ(c.LocalPosition().x, 0.25f);
}

TEST(TweenCallbacks, ASequenceKilledByItsOwnCallbackStopsThere) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& a = w.Create("A")->GetTransform();
    int completions = 0;
    // Must exist before the sequence is built, since the callback captures it by reference; it is
    // assigned by the time the first step runs the callback.
    SequenceHandle seq;
    seq = m.Sequence()
              .AppendCallback([&] { seq.Kill(); })
              .Append(m.MoveLocal(a, {1, 0, 0}, 0.5f))
              .OnComplete([&] { ++completions; });
    // Longer than the half-second move, so an entry that started after the kill would have moved
    // A.
    w.Frames(10);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(a.LocalPosition(), Vec3(0));
    EXPECT_EQ(completions, 0);
}

TEST(TweenCallbacks, CompletingTheRunningSequenceFromItsCallbackFinishesItOnce) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& a = w.Create("A")->GetTransform();
    int completions = 0;
    SequenceHandle seq;
    seq = m.Sequence()
              .Append(m.MoveLocal(a, {1, 0, 0}, 0.25f))
              .AppendCallback([&] { seq.Complete(); })
              .Append(m.MoveLocal(a, {1, 1, 0}, 1))
              .OnComplete([&] { ++completions; });
    // The first move ends on the fourth frame and the callback follows in that same step,
    // completing the sequence while the manager is still stepping it. The last entry then jumps to
    // its end, though it would need another second.
    w.Frames(4);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(a.LocalPosition(), Vec3(1, 1, 0));
    w.Frames(10);
    // The step that was interrupted must not complete the sequence again once the callback
    // returns.
    EXPECT_EQ(completions, 1);
}

TEST(TweenCallbacks, ASetterCompletingItsOwnTweenFinishesItOnce) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    float value = 0;
    int completions = 0;
    TweenHandle h;
    h = m.To([&] { return value; },
             [&](float v) {
                 value = v;
                 // The value grows by 0.0625 a frame and passes 0.3 on the fifth, at 0.3125.
                 // Completing writes 1 through this same setter, so Complete is called again from
                 // within itself and must have no further effect.
                 if (v > 0.3f) h.Complete();  // also runs again from the completion itself
             },
             1, 1)
            .SetEase(Ease::Linear)
            .OnComplete([&] { ++completions; });
    w.Frames(6);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(value, 1);
    w.Frames(10);
    EXPECT_EQ(completions, 1);
}

TEST(TweenCallbacks, ATweenCreatedInACallbackStartsAtTheNextStep) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    Transform& a = w.Create("A")->GetTransform();
    Transform& b = w.Create("B")->GetTransform();
    TweenHandle created;
    // The move lasts exactly four frames, so its OnComplete adds the new tween in the middle of
    // the fourth step, possibly growing the list being walked.
    m.MoveLocal(a, {1, 0, 0}, 0.25f).OnComplete(
        [&] { created = m.MoveLocal(b, {1, 0, 0}, 1).SetEase(Ease::Linear); });
    w.Frames(4);
    ASSERT_TRUE(created.IsActive());
    EXPECT_EQ(b.LocalPosition().x, 0) << "ran in the step it was created in";
    w.Frame();
    // One frame's share, 1/16, shows that the new tween began with this step and did not catch up
    // on the one before.
    EXPECT_EQ(b.LocalPosition().x, 0.0625f);
}

TEST(TweenCallbacks, ACallbackKillingEverythingOfItsObjectWhileCompletingIsSafe) {
    TestWorld w(kSixteenths);
    TweenManager& m = Tweens(w);
    SceneObject* o = w.Create("A");
    int completions = 0;
    m.Scale(o->GetTransform(), 2, 1);
    m.MoveLocal(o->GetTransform(), {1, 0, 0}, 0.25f).OnComplete([&] {
        ++completions;
        // At this point the move is in the middle of completing, so it must not be completed again
        // from here. The scale, only a quarter done, has to reach its end value.
        m.Kill(*o, true);  // completes the scale, and would complete this one again
    });
    // Half a second in all, too short for the scale to finish by itself; the value of 2 below
    // comes from the kill.
    w.Frames(8);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(o->GetTransform().LocalScale(), Vec3(2));
    EXPECT_EQ(m.ActiveCount(), 0u);
}

// ---------------------------------------------------------------- no manager

TEST(TweenFrontDoor, WithoutAManagerLogsAndReturnsAnEmptyHandle) {
    engine::World world;  // a bare world: nobody registered a TweenManager
    Transform& t = world.CreateObject("Target")->GetTransform();
    // Made before the call, whose error has to name the missing manager.
    engine::LogCapture log;
    TweenHandle h = engine::Tween::Move(t, {1, 0, 0}, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_TRUE(log.Contains("TweenManager", engine::LogLevel::Error));
    // Starting a sequence has to cope with the missing manager in the same way as a single tween.
    EXPECT_FALSE(engine::Tween::Sequence().IsActive());
}

TEST(TweenFrontDoor, FindsTheCurrentWorldsManager) {
    TestWorld w(kSixteenths);
    // The static calls take no world, so they have to look up the manager of the current one.
    EXPECT_EQ(engine::Tween::Manager(), &Tweens(w));
    Transform& t = w.Create("Target")->GetTransform();
    TweenHandle h = engine::Tween::MoveLocal(t, {1, 0, 0}, 0.25f);
    w.Frames(4);
    // Four frames add up to exactly 0.25 seconds, so the move lands on its end value and is
    // released within the last of them.
    EXPECT_EQ(t.LocalPosition(), Vec3(1, 0, 0));
    EXPECT_FALSE(h.IsActive());
}

}  // namespace
}  // namespace tween_tests
