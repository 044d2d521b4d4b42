// NavMeshAgent on the service's crowd: walking, the reached flag, steering round each
// other, direct moves kept on the mesh, stop and follow modes, determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderComponents.h"
#include "tests/engine/NavTestSupport.h"

namespace {

using engine::NavMeshAgent;
using engine::NavPathStatus;
using engine::Vec3;
using nav_test::Box;
using nav_test::Ground;
using nav_test::Nav;

// The object is placed before the component is added, so an agent made on a built mesh joins it at
// this spot. With no mesh yet, it stays off until one is built.
NavMeshAgent* Agent(engine::World& w, const Vec3& at, float speed = 3.5f) {
    engine::SceneObject* o = w.CreateObject("Agent");
    o->GetTransform().SetPosition(at);
    auto* a = o->AddComponent<NavMeshAgent>();
    a->SetMaxSpeed(speed);
    return a;
}

Vec3 Pos(const NavMeshAgent* a) { return a->Object().GetTransform().Position(); }
// Height is dropped, so a target given above the ground, such as y = 1, can still be compared with
// where the agent stands.
float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }

// Open ground with one wall across the middle, covering x from -1 to 1 and z from -10 to 10. Being
// an obstacle, the wall has no walkable top and no links over it, so the way across leads round an
// end. The constructor uses EXPECT_TRUE because the ASSERT macros return from the function, which
// a constructor does not allow.
struct WalkWorld {
    std::unique_ptr<engine::World> w = nav_test::NavWorld();
    WalkWorld() {
        Ground(*w);
        engine::SceneObject* wall = Box(*w, "Wall", Vec3(0, 0, 0), Vec3(2, 3, 20));
        wall->AddComponent<engine::NavMeshModifier>()->SetArea(engine::NavArea::Obstacle);
        EXPECT_TRUE(Nav(*w).BuildContentScene());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w->StepFixed();
    }
};

TEST(NavAgent, WalksRoundTheWallAndReportsArrivalOnlyThere) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-8, 0, 0));
    ASSERT_TRUE(a->OnMesh());
    EXPECT_TRUE(a->ReachedDestination());  // nowhere to go yet
    ASSERT_TRUE(a->SetDestination(Vec3(8, 0, 0)));
    EXPECT_FALSE(a->ReachedDestination());
    // SetDestination only asks for a path. It is found while the world steps, so the status is
    // read after two frames.
    EXPECT_TRUE(a->PathPending());
    ww.Frames(2);
    EXPECT_FALSE(a->PathPending());
    EXPECT_EQ(a->PathStatus(), NavPathStatus::Complete);
    float maxSpeed = 0;
    // The limit of 1200 steps makes a stuck agent fail the check below instead of looping for
    // ever.
    for (int i = 0; i < 60 * 20 && !a->ReachedDestination(); ++i) {
        ww.Frames(1);
        maxSpeed = std::max(maxSpeed, glm::length(a->Velocity()));
        const Vec3 p = Pos(a);
        // The wall's half sizes are 1 and 10. The extra 0.2 also catches an agent whose centre is
        // outside the wall but nearly touching it.
        EXPECT_FALSE(std::fabs(p.x) < 1.2f && std::fabs(p.z) < 10.2f) << "inside the wall at " << p.x << " " << p.z;
    }
    EXPECT_TRUE(a->ReachedDestination());
    EXPECT_LE(Flat(Pos(a), Vec3(8, 0, 0)), a->ReachDistance());
    EXPECT_LE(maxSpeed, 3.5f + 1e-3f);
    // The lower bound matters too: an agent that crept or never moved would pass the speed limit
    // above.
    EXPECT_GT(maxSpeed, 3.0f);
}

TEST(NavAgent, ADestinationWhereItStandsIsReachedAtOnce) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-8, 0, 5));
    // A target 0.1 m away is already within the reach distance, so the flag is true before any
    // step has run.
    ASSERT_TRUE(a->SetDestination(Pos(a) + Vec3(0.1f, 0, 0)));
    EXPECT_TRUE(a->ReachedDestination());
    EXPECT_FALSE(a->SetDestination(Vec3(0, 0, 500)));  // off the mesh: refused, nothing changes
    EXPECT_TRUE(a->ReachedDestination());
}

TEST(NavAgent, AnUnreachableDestinationEndsPartial) {
    // A roof without links is mesh the agent cannot walk to.
    auto w = nav_test::NavWorld(nav_test::NoRoofLinks());
    Ground(*w);
    Box(*w, "Tower", Vec3(10, 0, 10), Vec3(8, 8, 8));
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    NavMeshAgent* a = Agent(*w, Vec3(-10, 0, -10));
    // The roof is on the mesh, so the destination is accepted. That no path leads there shows only
    // in the status, once the search has run.
    ASSERT_TRUE(a->SetDestination(Vec3(10, 8, 10)));
    for (int i = 0; i < 5; ++i) w->StepFixed();
    EXPECT_EQ(a->PathStatus(), NavPathStatus::Partial);
    for (int i = 0; i < 60 * 12; ++i) w->StepFixed();
    // After 720 more steps, coming to the end of a partial path must still not count as arriving.
    EXPECT_FALSE(a->ReachedDestination());
}

// The two swap places along z = 15, beyond the wall's end at z = 10, so each stands in the other's
// straight way.
TEST(NavAgent, TwoAgentsWalkingAtEachOtherPassWithoutOverlapping) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-20, 0, 15));
    NavMeshAgent* b = Agent(*ww.w, Vec3(-6, 0, 15));
    a->SetDestination(Vec3(-6, 0, 15));
    b->SetDestination(Vec3(-20, 0, 15));
    float closest = 1e9f;
    for (int i = 0; i < 60 * 8; ++i) {
        ww.Frames(1);
        closest = std::min(closest, Flat(Pos(a), Pos(b)));
    }
    // The crowd may let the agents brush each other, so a fifth of the summed radii is allowed.
    // With radii of 0.5 each, the closest approach would have to stay above 0.8.
    EXPECT_GT(closest, (a->Radius() + b->Radius()) * 0.8f);
    EXPECT_LT(Flat(Pos(a), Vec3(-6, 0, 15)), 1.f);
    EXPECT_LT(Flat(Pos(b), Vec3(-20, 0, 15)), 1.f);
}

TEST(NavAgent, DirectMovesStayOnTheMesh) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-3, 0, 0));
    // A short push into the wall slides up to it.
    a->Object().GetTransform().SetPosition(Vec3(-0.5f, 0, 0));
    ww.Frames(1);
    // x = -0.5 is inside the wall. The agent must come out on the side it was pushed from, short
    // of the face at -1 by its own clearance.
    EXPECT_LT(Pos(a).x, -1.2f);
    EXPECT_GT(Pos(a).x, -2.2f);
    // A long one is a teleport: through the wall to the nearest mesh point.
    a->Object().GetTransform().SetPosition(Vec3(6, 3, 0));
    ww.Frames(1);
    EXPECT_NEAR(Pos(a).x, 6, 0.1f);
    EXPECT_LT(Pos(a).y, 0.5f);
    EXPECT_TRUE(a->Teleport(Vec3(-6, 1, -6)));
    EXPECT_NEAR(Flat(Pos(a), Vec3(-6, 0, -6)), 0, 0.1f);
    // A refused teleport returns false and leaves the agent where the last one put it.
    EXPECT_FALSE(a->Teleport(Vec3(0, 0, 400)));
    EXPECT_NEAR(Flat(Pos(a), Vec3(-6, 0, -6)), 0, 0.1f);
}

TEST(NavAgent, StoppedKeepsTheDestinationAndFollowModeLeavesTheTransform) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-20, 0, 15));
    a->SetDestination(Vec3(-5, 0, 15));
    ww.Frames(30);
    a->SetStopped(true);
    // These steps let the agent brake to a halt. Only then is its position read, because the
    // comparison after ten more frames is exact.
    ww.Frames(60);
    const Vec3 held = Pos(a);
    ww.Frames(10);
    EXPECT_EQ(Pos(a), held);
    EXPECT_LT(glm::length(a->Velocity()), 1e-3f);
    EXPECT_TRUE(a->HasDestination());
    // No new SetDestination follows, so arriving shows that the old target outlived the stop.
    a->SetStopped(false);
    ww.Frames(60 * 6);
    EXPECT_TRUE(a->ReachedDestination());

    NavMeshAgent* f = Agent(*ww.w, Vec3(-20, 0, -15));
    // Without movement the crowd still works out a velocity, but the transform is left to the
    // caller.
    f->SetAllowMovement(false);
    const Vec3 placed = Pos(f);  // snapped onto the mesh as it joined
    f->SetDestination(Vec3(-5, 0, -15));
    ww.Frames(30);
    EXPECT_EQ(Pos(f), placed);  // nobody moved it
    EXPECT_GT(glm::length(f->Velocity()), 1.f);  // but it would walk
}

TEST(NavAgent, DisabledOrDestroyedAgentsLeaveTheCrowd) {
    WalkWorld ww;
    NavMeshAgent* a = Agent(*ww.w, Vec3(-10, 0, 0));
    NavMeshAgent* b = Agent(*ww.w, Vec3(-12, 0, 0));
    EXPECT_EQ(Nav(*ww.w).AgentCount(), 2u);
    a->SetEnabled(false);
    // Disabling takes effect at once, with no step in between. The destroyed agent below is
    // counted only after two frames.
    EXPECT_EQ(Nav(*ww.w).AgentCount(), 1u);
    EXPECT_FALSE(a->OnMesh());
    a->SetEnabled(true);
    EXPECT_TRUE(a->OnMesh());
    ww.w->Destroy(&b->Object());
    ww.Frames(2);
    EXPECT_EQ(Nav(*ww.w).AgentCount(), 1u);
    a->SetDestination(Vec3(-10, 0, 10));
    // Nothing is checked after this: the crowd just has to keep running with one member gone and
    // the other walking.
    ww.Frames(5);
}

TEST(NavAgent, AgentsJoinTheMeshWhenItIsBuiltAndKeepTheirPlacesOnARebuild) {
    auto w = nav_test::NavWorld();
    NavMeshAgent* a = Agent(*w, Vec3(3, 0, 3));
    EXPECT_FALSE(a->OnMesh());
    EXPECT_FALSE(a->SetDestination(Vec3(0)));
    Ground(*w);
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    EXPECT_TRUE(a->OnMesh());
    ASSERT_TRUE(a->SetDestination(Vec3(-10, 0, -10)));
    w->StepFixed();
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    EXPECT_TRUE(a->OnMesh());
    // The single step before the rebuild may have moved the agent a little, hence the tolerance.
    // It must not jump or start again elsewhere.
    EXPECT_LT(Flat(Pos(a), Vec3(3, 0, 3)), 0.2f);
    EXPECT_TRUE(a->HasDestination());
    for (int i = 0; i < 60 * 8; ++i) w->StepFixed();
    EXPECT_TRUE(a->ReachedDestination());
}

// Every agent's position after a walk through one another, for one run.
std::vector<Vec3> CrowdRun() {
    // Each run gets a world of its own, so nothing carries over. Sixteen agents start on alternate
    // sides, 2 m apart in z, and cross to the mirrored point: agent 0 goes from (20, -14) to (-20,
    // 14). Speeds rise from 3 to 4.5, so they meet at uneven times.
    WalkWorld ww;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 16; ++i) {
        const float z = -14 + 2.0f * i;
        agents.push_back(Agent(*ww.w, Vec3(i % 2 ? -20 : 20, 0, z), 3 + 0.1f * i));
        agents.back()->SetDestination(Vec3(i % 2 ? 20 : -20, 0, -z));
    }
    ww.Frames(60 * 5);
    std::vector<Vec3> out;
    for (NavMeshAgent* a : agents) out.push_back(Pos(a));
    return out;
}

TEST(NavAgent, TheSameCrowdWalksTheSameWay) {
    const std::vector<Vec3> first = CrowdRun();
    // The positions are compared exactly, with no tolerance: the smallest difference between runs
    // fails.
    EXPECT_EQ(first, CrowdRun());
}

}  // namespace

namespace {

TEST(NavDebugView, DrawsTheOutlineLinksAndPathsForTheFrameOnly) {
    engine::DebugDraw::Enabled = true;
    {
        // The inner block ends the world before the shared drawing flag is switched off again.
        auto w = nav_test::NavWorld();
        Ground(*w, 40);
        Box(*w, "Roof", Vec3(8, 0, 8), Vec3(8, 5, 8));
        ASSERT_TRUE(Nav(*w).BuildContentScene());
        NavMeshAgent* a = Agent(*w, Vec3(-10, 0, -10));
        a->SetDestination(Vec3(10, 0, -10));
        Nav(*w).SetDebugView(true);
        w->StepFixed();
        w->StepFixed();
        int outline = 0, links = 0, paths = 0;
        // The lines carry no kind, so they are told apart by a strong green, blue or red. Each
        // comparison adds 0 or 1.
        for (const auto& l : engine::DebugDraw::Lines()) {
            outline += l.color.g > 0.8f;
            links += l.color.b > 0.9f;
            paths += l.color.r > 0.9f;
        }
        EXPECT_GT(outline, 8);
        EXPECT_GT(links, 0);
        EXPECT_GT(paths, 0);
        Nav(*w).SetDebugView(false);
        w->StepFixed();
        // One step with the view off leaves no lines, so those of the earlier frames were not
        // kept.
        EXPECT_TRUE(engine::DebugDraw::Lines().empty());
    }
    engine::DebugDraw::Enabled = false;
}

}  // namespace
