// The navigation shown working before the bots: sixty walkers set down where the
// spawn sockets' characters land walk the town to random points and then to the
// zone's centre; all arrive, on the mesh, none stuck for long, the same way each run.
#include <gtest/gtest.h>

#include <vector>

#include "engine/nav/NavMeshAgent.h"
#include "game/tools/CityWalk.h"
#include "tests/support/TestWorld.h"

namespace {

struct WalkRun {
    std::vector<engine::Vec3> trace;  // every walker's position, every second
    int arrived = 0, walkers = 0, offMesh = 0, failed = 0;
    float longestStuck = 0;
    double seconds = 0;
};

WalkRun Walk(std::uint64_t seed) {
    testing_support::TestWorld tw({.seed = seed});
    EXPECT_TRUE(tw->LoadSceneNow("CityWalk"));
    WalkRun run;
    const CityWalk* walk = tw->FindObjectOfType<CityWalk>();
    if (!walk) return run;
    for (int frame = 1; frame <= 60 * 240 && !walk->AllArrived(); ++frame) {
        tw.Frame();
        if (frame % 60 == 0)
            for (const auto& w : walk->Walkers())
                if (const engine::NavMeshAgent* a = w.agent.Get()) run.trace.push_back(a->GetTransform().Position());
    }
    run.arrived = walk->Arrived();
    run.walkers = static_cast<int>(walk->Walkers().size());
    run.offMesh = walk->OffMeshFrames();
    run.failed = walk->Failed();
    run.longestStuck = walk->LongestStuck();
    run.seconds = tw->GetClock().gameTime;
    return run;
}

TEST(CityWalk, SixtyWalkersFromTheSocketsReachTheCentreOnTheMeshAndReplayTheSame) {
    const WalkRun first = Walk(5);
    EXPECT_EQ(first.walkers, 60);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.arrived, first.walkers) << "after " << first.seconds << " s";
    EXPECT_EQ(first.offMesh, 0);
    EXPECT_LT(first.longestStuck, 3.0f);
    const WalkRun again = Walk(5);
    EXPECT_EQ(again.trace, first.trace) << "the same seed walks the same paths";
    const WalkRun other = Walk(6);
    EXPECT_NE(other.trace, first.trace) << "another seed picks other points";
}

}  // namespace
