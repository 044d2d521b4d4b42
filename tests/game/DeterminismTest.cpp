// A seeded arena match replays frame for frame by its digest: run again, run beside
// another match on a second thread, or run with cosmetic effects added.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/core/MatchDigest.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr int kFrames = 15 * 60;  // long enough for shots, hits and deaths

// Called before each frame with the frame's number (0-based).
using FrameHook = std::function<void(testing_support::TestWorld&, int frame)>;

std::vector<std::uint64_t> ArenaDigests(std::uint64_t seed, const FrameHook& hook = {}) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.seed = seed, .withPhysics = true});
    tw->LoadSceneNow("Startup");
    tw->LoadSceneNow("Arena");
    std::vector<std::uint64_t> digests;
    digests.reserve(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        if (hook) hook(tw, f);
        tw.Frame();
        digests.push_back(MatchDigest(tw.world()));
    }
    return digests;
}

// The first frame where the runs part, or -1.
int FirstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

}  // namespace

TEST(Determinism, ASeedReplaysFrameForFrameAndAnotherSeedDoesNot) {
    const auto first = ArenaDigests(5);
    EXPECT_EQ(FirstDifference(first, ArenaDigests(5)), -1);
    EXPECT_NE(FirstDifference(first, ArenaDigests(6)), -1) << "the digest does not see the match";
}

// Additions that draw random numbers in the middle of a match. Cosmetic ones must not
// move it by a bit; the one gameplay draw shows the digest would catch it if they did.
struct Disturbance {
    const char* name;
    FrameHook hook;
    bool changesTheMatch;
};

const Disturbance kDisturbances[] = {
    {"ShakesStartedMidMatch",
     [](testing_support::TestWorld& tw, int f) {
         if (f % 100 != 50) return;
         engine::Transform& t = tw.Create("Shaken")->GetTransform();
         engine::Tween::ShakePosition(t, 0.5f, 1.0f);
         engine::Tween::ShakeRotation(t, 0.5f, 30.0f);
         engine::Tween::ShakeScale(t, 0.5f, 0.2f);
     },
     false},
    {"CosmeticStreamDraws",
     [](testing_support::TestWorld& tw, int f) {
         if (f == 150)
             for (int i = 0; i < 1000; ++i) tw->GetCosmeticRandom().Range(-180.0f, 180.0f);
     },
     false},
    {"OneGameplayDraw",
     [](testing_support::TestWorld& tw, int f) {
         if (f == 150) tw->GetRandom().Value();
     },
     true},
};

void PrintTo(const Disturbance& d, std::ostream* os) { *os << d.name; }

class DeterminismUnder : public ::testing::TestWithParam<Disturbance> {};

TEST_P(DeterminismUnder, CosmeticDrawsLeaveTheMatchAlone) {
    const Disturbance& d = GetParam();
    const int parted = FirstDifference(ArenaDigests(8), ArenaDigests(8, d.hook));
    if (d.changesTheMatch)
        EXPECT_GE(parted, 150) << "the match parted before the draw";
    else
        EXPECT_EQ(parted, -1) << "the match parted at frame " << parted;
}

INSTANTIATE_TEST_SUITE_P(Each, DeterminismUnder, ::testing::ValuesIn(kDisturbances),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Determinism, TwoMatchesOnTwoThreadsPlayAsOneAfterTheOther) {
    const std::uint64_t seeds[2] = {11, 12};
    std::vector<std::uint64_t> alone[2], side[2];
    for (int i = 0; i < 2; ++i) alone[i] = ArenaDigests(seeds[i]);
    {
        std::thread a([&] { side[0] = ArenaDigests(seeds[0]); });
        std::thread b([&] { side[1] = ArenaDigests(seeds[1]); });
        a.join();
        b.join();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(seeds[i]);
        ASSERT_EQ(side[i].size(), static_cast<std::size_t>(kFrames));
        EXPECT_EQ(FirstDifference(alone[i], side[i]), -1);
    }
    EXPECT_NE(FirstDifference(alone[0], alone[1]), -1) << "both seeds play the same match";
}
