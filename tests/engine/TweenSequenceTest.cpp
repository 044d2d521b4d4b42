// Sequences: Append, Join, Insert, intervals and callbacks land at the right times in
// the right order; loops restart from the start; nesting, delays, the sequence's own
// ease, and what may not be placed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Ease;
using engine::SequenceHandle;
using engine::Transform;
using engine::TweenHandle;
using engine::TweenManager;
using testing_support::TestWorld;

// Sixteenths of a second: every time below is a whole number of frames, exactly.
constexpr testing_support::TestWorldOptions kSixteenths{.frameTime = 1.0f / 16, .withContent = false};

// Members initialise in declaration order, so `w` has to stay first: `m`, `a` and `b` are
// references obtained from it. Each test builds its own Scene, which starts the frame count and
// the log afresh.
struct Scene {
    TestWorld w{kSixteenths};
    TweenManager& m = Tweens(w);
    Transform& a = w.Create("A")->GetTransform();
    Transform& b = w.Create("B")->GetTransform();
    std::vector<std::string> log;  // "<frame>:<what>"

    // The prefix is the clock's frame count at the moment the callback runs, so one log comparison
    // checks both when things ran and in what order, even for several entries in the same frame.
    void Note(const std::string& what) { log.push_back(std::to_string(w->GetClock().frameCount) + ":" + what); }
    // `what` is copied into the callback because it runs long after this call has returned; `this`
    // is only a pointer, so the Scene must stay alive and in place while the tweens run.
    std::function<void()> Noting(std::string what) {
        return [this, what] { Note(what); };
    }
    // Linear easing keeps expected values proportional to time: a 0.5 s move stands at 0.5 after 4
    // frames of 1/16 s. The handle comes back not yet placed, so a test can add a delay or
    // callback before handing it to a sequence.
    TweenHandle MoveA(const Vec3& to, float seconds) { return m.MoveLocal(a, to, seconds).SetEase(Ease::Linear); }
    TweenHandle ScaleB(float to, float seconds) { return m.Scale(b, to, seconds).SetEase(Ease::Linear); }
};

// One expected snapshot, with `frame` counted from the creation of the world rather than from the
// previous row.
struct Frame {
    int frame;
    Vec3 a;       // A's local position
    float bScale;
};

TEST(TweenSequence, AppendJoinIntervalAndCallbackRunInOrderAndOnTime) {
    Scene s;
    SequenceHandle seq = s.m.Sequence()
                             .Append(s.MoveA({1, 0, 0}, 0.5f).OnComplete(s.Noting("first")))  // 0 .. 0.5
                             .Join(s.ScaleB(2, 0.25f).OnComplete(s.Noting("joined")))        // 0 .. 0.25
                             .AppendInterval(0.25f)                                           // 0.5 .. 0.75
                             .AppendCallback(s.Noting("callback"))                            // 0.75
                             .Append(s.MoveA({1, 1, 0}, 0.5f))                                // 0.75 .. 1.25
                             .Join(s.ScaleB(3, 0.25f))                                        // 0.75 .. 1.0
                             .OnComplete(s.Noting("done"));
    // Rows must be in ascending order, since the loop below can only step forward. Frames 8 and 11
    // bracket the interval, where nothing may move. Exact comparison works because these times and
    // values are binary fractions that floats hold without rounding.
    const Frame kFrames[] = {
        {1, {0.125f, 0, 0}, 1.25f},  {4, {0.5f, 0, 0}, 2},   {6, {0.75f, 0, 0}, 2},  {8, {1, 0, 0}, 2},
        {11, {1, 0, 0}, 2},          {12, {1, 0, 0}, 2},     {14, {1, 0.25f, 0}, 2.5f}, {16, {1, 0.5f, 0}, 3},
        {19, {1, 0.875f, 0}, 3},
    };
    for (const Frame& f : kFrames) {
        // Steps only the frames still lacking: going from row 1 to row 4 runs three.
        s.w.Frames(f.frame - static_cast<int>(s.w->GetClock().frameCount));
        SCOPED_TRACE(::testing::Message() << "frame " << f.frame);
        EXPECT_EQ(s.a.LocalPosition(), f.a) << Text(s.a.LocalPosition());
        EXPECT_EQ(s.b.LocalScale(), Vec3(f.bScale));
        EXPECT_TRUE(seq.IsActive());
    }
    s.w.Frame();  // 1.25 s
    EXPECT_EQ(s.a.LocalPosition(), Vec3(1, 1, 0));
    EXPECT_FALSE(seq.IsActive());
    // Running on well past the end shows that no callback fires a second time.
    s.w.Frames(20);
    EXPECT_EQ(s.log, (std::vector<std::string>{"4:joined", "8:first", "12:callback", "20:done"}));
}

// The first move ends at 0.25 s, but the inserted scale runs from 0.5 to 1.0 s, so completion
// moves to frame 16. The gap between them stays empty, and the callback inserted last still runs
// at its own time, 0.125 s or frame 2.
TEST(TweenSequence, InsertPlacesAtAnAbsoluteTimeAndLengthensTheSequenceIfNeeded) {
    Scene s;
    SequenceHandle seq = s.m.Sequence()
                             .Append(s.MoveA({1, 0, 0}, 0.25f))
                             .Insert(0.5f, s.ScaleB(2, 0.5f))
                             .InsertCallback(0.125f, s.Noting("early"))
                             .OnComplete(s.Noting("done"));
    // Frame 8 is exactly 0.5 s, the scale's first moment, so B must still have its start value.
    // Four frames later the scale is halfway, at 1.5.
    s.w.Frames(8);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1)) << "started before its time";
    s.w.Frames(4);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1.5f));
    s.w.Frames(4);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(s.log, (std::vector<std::string>{"2:early", "16:done"}));
}

// One loop is 1 s, or 16 frames. The scale joins the second move and so runs from 0.5 to 0.75 s;
// the appended callback sits at the very end of the loop, and the one inserted at 0 at its
// beginning.
TEST(TweenSequence, EndlessLoopsRestartFromTheStartEveryLoop) {
    Scene s;
    int starts = 0;
    int callbacks = 0;
    int completions = 0;
    SequenceHandle seq = s.m.Sequence()
                             .Append(s.MoveA({1, 0, 0}, 0.5f))
                             .Append(s.MoveA({1, 1, 0}, 0.5f))
                             .Join(s.ScaleB(2, 0.25f))
                             .AppendCallback([&] { ++callbacks; })
                             .InsertCallback(0, [&] { ++starts; })
                             .SetLoops(-1)
                             .OnComplete([&] { ++completions; });
    for (int loop = 0; loop < 6; ++loop) {
        SCOPED_TRACE(::testing::Message() << "loop " << loop);
        s.w.Frames(4);
        // Counted four frames into the loop, because on the boundary frame itself the next loop
        // has already begun and its start callback belongs to that loop.
        EXPECT_EQ(starts, loop + 1) << "the callback at the start runs every loop";
        EXPECT_EQ(s.a.LocalPosition(), Vec3(0.5f, 0, 0));
        EXPECT_EQ(s.b.LocalScale(), Vec3(1)) << "the joined scale starts with the second move";
        s.w.Frames(8);
        EXPECT_EQ(s.a.LocalPosition(), Vec3(1, 0.5f, 0));
        EXPECT_EQ(s.b.LocalScale(), Vec3(2));
        // Landing exactly on the boundary shows the start values of the new loop, not the end
        // values of the old one.
        s.w.Frames(4);  // a whole loop: back to the very start
        EXPECT_EQ(s.a.LocalPosition(), Vec3(0));
        EXPECT_EQ(s.b.LocalScale(), Vec3(1));
        EXPECT_EQ(callbacks, loop + 1);
    }
    EXPECT_TRUE(seq.IsActive());
    // An endless sequence never reaches completion, however many loops it has run.
    EXPECT_EQ(completions, 0);
}

// Two moves of one value, behind an interval: at each new loop the value is back where
// the first move started, not where the second did.
TEST(TweenSequence, ALoopRestartLeavesTheEarliestStartValueStanding) {
    // The second move starts from (1, 0, 0). If a restart put back that value last, A would stand
    // there during the interval instead of at the origin, since no tween is writing to it then.
    Scene s;
    s.m.Sequence()
        .AppendInterval(0.25f)
        .Append(s.MoveA({1, 0, 0}, 0.25f))
        .Append(s.MoveA({1, 1, 0}, 0.25f))
        .SetLoops(-1);
    for (int loop = 0; loop < 3; ++loop) {
        SCOPED_TRACE(::testing::Message() << "loop " << loop);
        s.w.Frames(2);  // inside the interval
        EXPECT_EQ(s.a.LocalPosition(), Vec3(0));
        // Eleven frames into the loop is 0.6875 s; the second move began at 0.5 s, so it is 0.1875
        // / 0.25 = 0.75 done.
        s.w.Frames(9);
        EXPECT_EQ(s.a.LocalPosition(), Vec3(1, 0.75f, 0));
        s.w.Frame();  // the next loop begins
        EXPECT_EQ(s.a.LocalPosition(), Vec3(0));
    }
}

// Join takes the start time of whatever was appended last, and an interval counts as such. Had the
// scale joined the move instead, it would already be at 1.5 on frame 2.
TEST(TweenSequence, JoinAfterAnIntervalStartsWithTheInterval) {
    Scene s;
    s.m.Sequence().Append(s.MoveA({1, 0, 0}, 0.25f)).AppendInterval(0.5f).Join(s.ScaleB(2, 0.25f));
    s.w.Frames(2);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1)) << "started with the move, before the interval";
    s.w.Frames(4);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1.5f)) << "the joined scale runs with the interval, from 0.25 s";
}

// A loop of 1/64 s fits four times into a 1/16 s frame, so a step must walk through every loop it
// covers rather than wrap the time once and lose callbacks. The sixteenth end falls exactly on a
// boundary, which also starts loop seventeen.
TEST(TweenSequence, EveryLoopRunsItsCallbacksEvenSeveralInOneFrame) {
    Scene s;
    int ends = 0;
    int starts = 0;
    s.m.Sequence()
        .InsertCallback(0, [&] { ++starts; })
        .AppendInterval(1.0f / 64)
        .AppendCallback([&] { ++ends; })
        .SetLoops(-1);
    s.w.Frames(4);  // a quarter of a second: sixteen loops
    EXPECT_EQ(ends, 16);
    EXPECT_EQ(starts, 17) << "the seventeenth loop has begun";
}

// Three loops of 0.25 s end on frame 12. The inner completion fires on frames 4, 8 and 12, the
// outer one only on the last, and A then stays at the end value instead of being rewound.
TEST(TweenSequence, FiniteLoopsCompleteOnceAndTheirTweensCompleteEachLoop) {
    Scene s;
    int inner = 0;
    int outer = 0;
    SequenceHandle seq = s.m.Sequence()
                             .Append(s.MoveA({1, 0, 0}, 0.25f).OnComplete([&] { ++inner; }))
                             .SetLoops(3)
                             .OnComplete([&] { ++outer; });
    s.w.Frames(11);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 0);
    EXPECT_TRUE(seq.IsActive());
    s.w.Frame();
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(s.a.LocalPosition(), Vec3(1, 0, 0));
    s.w.Frames(30);
    EXPECT_EQ(outer, 1);
}

// The two delays add up: 0.5 s for the sequence plus 0.25 s for the tween put the move at 0.75 to
// 1.0 s. Frame 12 is its first moment, frame 14 its middle and frame 16 its end.
TEST(TweenSequence, DelaysOfTheSequenceAndOfItsTweensPlaceThemLater) {
    Scene s;
    SequenceHandle seq = s.m.Sequence()
                             .Append(s.MoveA({1, 0, 0}, 0.25f).SetDelay(0.25f))  // 0.25 .. 0.5 after its own delay
                             .AppendCallback(s.Noting("after"))
                             .SetDelay(0.5f)
                             .OnComplete(s.Noting("done"));
    s.w.Frames(12);
    EXPECT_EQ(s.a.LocalPosition(), Vec3(0));
    s.w.Frames(2);
    EXPECT_EQ(s.a.LocalPosition(), Vec3(0.5f, 0, 0));
    s.w.Frames(2);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(s.log, (std::vector<std::string>{"16:after", "16:done"}));
}

// The outer sequence treats both inner loops as one 0.5 s block from 0.25 to 0.75 s. Frames 6 and
// 10 each lie 0.125 s into an inner loop, hence 1.5 both times. On frame 12 the inner callback
// must come before the outer callback and completion.
TEST(TweenSequence, NestedSequencesKeepTheirTimingAndLoops) {
    Scene s;
    SequenceHandle inner = s.m.Sequence()
                               .Append(s.ScaleB(2, 0.25f))
                               .AppendCallback(s.Noting("inner loop"))
                               .SetLoops(2);  // 0.5 s in all
    SequenceHandle outer = s.m.Sequence()
                               .Append(s.MoveA({1, 0, 0}, 0.25f))
                               .Append(inner)
                               .AppendCallback(s.Noting("after inner"))
                               .OnComplete(s.Noting("done"));
    s.w.Frames(6);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1.5f)) << "first loop of the inner sequence";
    s.w.Frames(4);
    EXPECT_EQ(s.b.LocalScale(), Vec3(1.5f)) << "second loop of the inner sequence, from its start";
    s.w.Frames(2);
    EXPECT_EQ(s.b.LocalScale(), Vec3(2));
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FALSE(inner.IsActive());
    EXPECT_EQ(s.log, (std::vector<std::string>{"8:inner loop", "12:inner loop", "12:after inner", "12:done"}));
}

// The parent loops every 8 frames. On the eighth the inner callback has to run before the rewind,
// so the count goes up while B is already back at 1.
TEST(TweenSequence, ANestedSequencePlaysAgainInEveryLoopOfItsParent) {
    Scene s;
    int innerCallbacks = 0;
    SequenceHandle inner = s.m.Sequence().Append(s.ScaleB(2, 0.25f)).AppendCallback([&] { ++innerCallbacks; });
    s.m.Sequence().Append(s.MoveA({1, 0, 0}, 0.25f)).Append(inner).SetLoops(-1);
    for (int loop = 0; loop < 4; ++loop) {
        SCOPED_TRACE(::testing::Message() << "loop " << loop);
        s.w.Frames(6);
        EXPECT_EQ(s.b.LocalScale(), Vec3(1.5f));
        s.w.Frames(2);
        EXPECT_EQ(innerCallbacks, loop + 1);
        EXPECT_EQ(s.b.LocalScale(), Vec3(1)) << "the new loop starts with the inner sequence rewound too";
    }
}

// The move inside is linear, so the bend comes from the sequence alone: halfway through, OutQuad
// gives 1 - 0.5 * 0.5 = 0.75.
TEST(TweenSequence, ItsOwnEaseBendsTheTimeline) {
    Scene s;
    s.m.Sequence().Append(s.MoveA({1, 0, 0}, 1)).SetEase(Ease::OutQuad);
    s.w.Frames(8);
    EXPECT_FLOAT_EQ(s.a.LocalPosition().x, 0.75f);
}

// With no length at all, the sequence still waits for a step: the log shows frame 1, not 0, so
// nothing runs while it is being built. Callbacks at the same time keep the order in which they
// were appended.
TEST(TweenSequence, ASequenceOfOnlyCallbacksRunsThemAndCompletesInItsFirstStep) {
    Scene s;
    SequenceHandle seq = s.m.Sequence()
                             .AppendCallback(s.Noting("one"))
                             .AppendCallback(s.Noting("two"))
                             .OnComplete(s.Noting("done"));
    s.w.Frame();
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(s.log, (std::vector<std::string>{"1:one", "1:two", "1:done"}));
}

// ---------------------------------------------------------------- what may not be placed

// A held sequence stands where it is (an endless loop stays alive) and goes on from
// there when played; a tween inside a sequence cannot be held on its own.
TEST(TweenSequence, PauseHoldsWhereItIsAndPlayGoesOnFromThere) {
    Scene s;
    TweenHandle inner = s.MoveA({1, 0, 0}, 0.5f);
    SequenceHandle seq = s.m.Sequence().Append(inner).SetLoops(-1);
    s.w.Frames(4);  // 0.25 s
    EXPECT_TRUE(Near(s.a.LocalPosition(), {0.5f, 0, 0}, 1e-4f));
    seq.Pause();
    EXPECT_FALSE(seq.IsPlaying());
    s.w.Frames(40);
    EXPECT_TRUE(Near(s.a.LocalPosition(), {0.5f, 0, 0}, 1e-4f)) << "a held sequence moved";
    EXPECT_TRUE(seq.IsActive()) << "a held endless loop died";
    {
        // The capture lives only in this block, so the first line it holds comes from the refused
        // Play.
        engine::LogCapture log;
        inner.Play();
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    }
    s.w.Frames(4);
    EXPECT_TRUE(Near(s.a.LocalPosition(), {0.5f, 0, 0}, 1e-4f)) << "the inner tween played alone";
    seq.Play();
    EXPECT_TRUE(seq.IsPlaying());
    // Held time must not count. Had the 44 held frames been added, the sequence would be on frame
    // 50, two frames into an 8-frame loop, and A would be at 0.25 instead of 0.75.
    s.w.Frames(2);  // 0.375 s into the loop
    EXPECT_TRUE(Near(s.a.LocalPosition(), {0.75f, 0, 0}, 1e-4f));
    // Created held: nothing moves until played.
    SequenceHandle later = s.m.Sequence().Append(s.ScaleB(2, 0.25f)).Paused();
    // Twice the scale's length passes, so a sequence that ignored Paused would have finished by
    // now.
    s.w.Frames(8);
    EXPECT_TRUE(Near(s.b.LocalScale(), {1, 1, 1}, 1e-4f));
    later.Play();
    s.w.Frames(4);
    EXPECT_TRUE(Near(s.b.LocalScale(), {2, 2, 2}, 1e-4f));
}

struct RefusalCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // googletest accepts.
    const char* name;
    // Sets up something that must be refused; `make` creates the sequence under test
    // (a 0.25 s scale of B) at the moment the case needs it.
    void (*attempt)(Scene& s, const std::function<SequenceHandle()>& make);
};

// The lambdas capture nothing, which lets them convert to plain function pointers; all they need
// arrives through `s` and `make`.
const RefusalCase kRefusals[] = {
    {"TweenAlreadyStepped",
     [](Scene& s, const std::function<SequenceHandle()>& make) {
         // The tween takes one step on its own first. `make` is called after that frame, so the
         // sequence under test is itself still fresh and the tween is the only reason to refuse.
         TweenHandle t = s.MoveA({1, 0, 0}, 1);
         s.w.Frame();
         make().Append(t);
     }},
    {"TweenInAnotherSequence",
     [](Scene& s, const std::function<SequenceHandle()>& make) {
         TweenHandle t = s.MoveA({1, 0, 0}, 1);
         s.m.Sequence().Append(t);
         make().Append(t);
     }},
    {"SequenceIntoItself",
     [](Scene&, const std::function<SequenceHandle()>& make) {
         SequenceHandle seq = make();
         seq.Append(seq);
     }},
    {"IntoASequenceThatStarted",
     [](Scene& s, const std::function<SequenceHandle()>& make) {
         // Here the order is reversed: the frame runs after `make`, so the sequence has started
         // while the tween is new.
         SequenceHandle seq = make();
         s.w.Frame();
         seq.Join(s.MoveA({1, 0, 0}, 1));
     }},
};

class TweenSequenceRefuses : public ::testing::TestWithParam<RefusalCase> {};

// The untouched sequence is 0.25 s long, so it must complete on the fourth frame after its
// creation. A refused 1 s move that slipped in would delay that to frame 16 when joined, or frame
// 20 when appended.
TEST_P(TweenSequenceRefuses, LogsAnErrorAndLeavesTheSequenceAsItWas) {
    Scene s;
    int done = 0;
    int createdAt = -1;
    // Capturing begins before the attempt, since the error is logged inside it.
    engine::LogCapture log;
    GetParam().attempt(s, [&] {
        createdAt = static_cast<int>(s.w->GetClock().frameCount);
        return s.m.Sequence().Append(s.ScaleB(2, 0.25f)).OnComplete([&] { ++done; });
    });
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    // Counts from the creation frame because some cases have already stepped the world: if one
    // frame ran after `make`, only two more are needed here.
    s.w.Frames(createdAt + 3 - static_cast<int>(s.w->GetClock().frameCount));
    EXPECT_EQ(done, 0);
    s.w.Frame();
    EXPECT_EQ(done, 1) << "the sequence's length changed";
}

INSTANTIATE_TEST_SUITE_P(Each, TweenSequenceRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tween_tests
