// Which clock a tween runs on: game time by default (scaled, frozen at time scale 0),
// real time when asked, for single tweens and sequences alike.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Ease;
using engine::Transform;
using engine::TweenHandle;
using testing_support::TestWorld;

// Sixteenths of a second: exact in binary and under the world's frame-time clamp.
constexpr testing_support::TestWorldOptions kSixteenths{.frameTime = 1.0f / 16, .withContent = false};

struct ClockCase {
    const char* name;
    bool realTime;
    bool sequence;  // the same one-second move, wrapped in a sequence that sets the clock
    float timeScale;
    int frames;
    float progress;  // expected, linear, after `frames`
};

const ClockCase kClockCases[] = {
    {"GameTimeScale1", false, false, 1, 8, 0.5f},
    {"GameTimeFrozen", false, false, 0, 32, 0},
    {"GameTimeHalfSpeed", false, false, 0.5f, 8, 0.25f},
    {"GameTimeDoubleSpeed", false, false, 2, 4, 0.5f},
    {"RealTimeFrozenGame", true, false, 0, 8, 0.5f},
    {"RealTimeHalfSpeedGame", true, false, 0.5f, 8, 0.5f},
    {"RealTimeDoubleSpeedGame", true, false, 2, 8, 0.5f},
    {"SequenceGameTimeFrozen", false, true, 0, 32, 0},
    {"SequenceRealTimeFrozenGame", true, true, 0, 8, 0.5f},
    {"SequenceGameTimeHalfSpeed", false, true, 0.5f, 8, 0.25f},
};

class TweenClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(TweenClock, AdvancesByItsOwnClock) {
    const ClockCase& c = GetParam();
    TestWorld w(kSixteenths);
    Transform& t = w.Create("Target")->GetTransform();
    w->SetTimeScale(c.timeScale);
    engine::TweenManager& m = Tweens(w);
    TweenHandle move = m.MoveLocal(t, {1, 0, 0}, 1).SetEase(Ease::Linear);
    TweenHandle driven = move;
    if (c.sequence)
        driven = m.Sequence().Append(move);
    driven.SetUpdate(c.realTime);
    w.Frames(c.frames);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, c.progress);
    EXPECT_TRUE(driven.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Each, TweenClock, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame times summed in float fall a little either side of round durations; the tween
// still ends on the frame its duration ends, not one late.
TEST(TweenClock, FinishesOnTheFrameItsDurationEndsAtCommonFrameRates) {
    for (int rate : {24, 30, 50, 60, 90, 120, 144}) {
        for (float duration : {0.5f, 1.0f, 2.0f}) {
            SCOPED_TRACE(::testing::Message() << rate << " frames a second, " << duration << " s");
            TestWorld w({.frameTime = 1.0f / static_cast<float>(rate), .withContent = false});
            Transform& t = w.Create("Target")->GetTransform();
            TweenHandle h = Tweens(w).MoveLocal(t, {1, 0, 0}, duration);
            const int frames = static_cast<int>(std::lround(duration * static_cast<float>(rate)));
            w.Frames(frames - 1);
            EXPECT_TRUE(h.IsActive());
            w.Frame();
            EXPECT_FALSE(h.IsActive());
            EXPECT_EQ(t.LocalPosition().x, 1);
        }
    }
}

TEST(TweenClock, AFrozenGameTimeTweenResumesWhereItStoodWhenTimeRuns) {
    TestWorld w(kSixteenths);
    Transform& t = w.Create("Target")->GetTransform();
    int completions = 0;
    TweenHandle h = Tweens(w).MoveLocal(t, {1, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    w.Frames(4);
    w->SetTimeScale(0);
    w.Frames(100);
    EXPECT_EQ(t.LocalPosition().x, 0.25f);
    EXPECT_TRUE(h.IsActive());
    w->SetTimeScale(1);
    w.Frames(11);
    EXPECT_EQ(t.LocalPosition().x, 0.9375f);
    w.Frame();
    EXPECT_EQ(t.LocalPosition().x, 1);
    EXPECT_EQ(completions, 1);
}

TEST(TweenClock, AGameTimeDelayWaitsWhileTimeIsFrozenARealTimeOneDoesNot) {
    TestWorld w(kSixteenths);
    Transform& game = w.Create("Game")->GetTransform();
    Transform& real = w.Create("Real")->GetTransform();
    w->SetTimeScale(0);
    Tweens(w).MoveLocal(game, {1, 0, 0}, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear);
    Tweens(w).MoveLocal(real, {1, 0, 0}, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear).SetUpdate(true);
    w.Frames(8);  // the delay and half the run, in real time
    EXPECT_EQ(game.LocalPosition().x, 0);
    EXPECT_EQ(real.LocalPosition().x, 0.5f);
}

}  // namespace
}  // namespace tween_tests
