// The bots' idle wandering and zone run, on a bot body standing on a flat ground.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "engine/physics/Collider.h"
#include "game/ai/EnemyController.h"
#include "game/ai/IdleLogic.h"
#include "game/ai/RunInZoneLogic.h"
#include "game/core/RedZoneController.h"
#include "tests/support/TestWorld.h"

namespace ai_tests {
namespace {

using AIModule::EnemyController;
using AIModule::IdleLogic;
using AIModule::IdleState;
using AIModule::RunInZoneLogic;
using engine::Vec3;

TEST(IdleLogic, TheDrawOnZeroToTenPicksThePhase) {
    const IdleLogic idle;
    const std::vector<std::pair<float, IdleState>> cases = {
        {0, IdleState::Staying},  {2.49f, IdleState::Staying}, {2.5f, IdleState::Turning},
        {6.99f, IdleState::Turning}, {7, IdleState::Moving},  {10, IdleState::Moving},
    };
    for (const auto& [r, state] : cases) EXPECT_EQ(idle.MakeStateDecision(r), state) << "r = " << r;
}

// A bot body on a 300 m strip of ground with a navigation mesh, landed (it stands still, so
// it lands a few frames in) and with its agent on the mesh; a zone at the origin.
class StandingBot {
public:
    StandingBot() : _tw({.seed = 4}) {
        auto* ground = _tw.Create("Ground");
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        // A strip along x is all the cases need, and builds fast.
        ground->AddComponent<engine::BoxCollider>()->SetSize({300, 1, 16});
        engine::NavigationService& nav = *_tw->GetService<engine::NavigationService>();
        nav.Build({ground}, "test-ground");
        zone = _tw.Create("Zone")->AddComponent<RedZoneController>();
        auto* bot = _tw.Create("Bot");
        agent = bot->AddComponent<engine::NavMeshAgent>();
        ec = bot->AddComponent<EnemyController>();
        ec->Agent = engine::Handle<engine::NavMeshAgent>(agent);
        for (int i = 0; i < 300 && !ec->Active(); ++i) _tw.Frame();
    }
    void Place(const Vec3& p, float radius) {
        zone->CurrentRadius = radius;
        ASSERT_TRUE(agent->Teleport(p));
    }
    testing_support::TestWorld& tw() { return _tw; }

    RedZoneController* zone = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    EnemyController* ec = nullptr;

private:
    testing_support::TestWorld _tw;
};

TEST(RunInZoneLogic, RunsToAPointWellInsideOrNotAtAll) {
    StandingBot b;
    ASSERT_TRUE(b.ec->Active());
    struct Case {
        const char* what;
        float radius;
        float botDistance;    // on the +x axis
        bool runs;
        float pointDistance;  // from the centre, along the line
    };
    const std::vector<Case> cases = {
        {"inside, within 8 m of the edge: 8 m further in", 100, 95, true, 87},
        {"outside: 16 m inside the edge", 100, 130, true, 84},
        {"exactly on the edge counts as outside", 100, 100, true, 84},
        {"well inside: no run", 100, 50, false, 0},
        {"a zone under 8 m: to the centre", 6, 10, true, 0},
        {"a zone under 8 m, within 3 m of the centre: no run", 6, 2, false, 0},
        {"before the zone shows (radius 1000): no run", 1000, 130, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.Place({c.botDistance, 0, 0}, c.radius);
        const Vec3 p = RunInZoneLogic::CanGetThisLogic(*b.ec);
        if (!c.runs) {
            EXPECT_EQ(p, Vec3(0));
            continue;
        }
        ASSERT_NE(p, Vec3(0));
        EXPECT_NEAR(std::hypot(p.x, p.z), c.pointDistance, 0.05f);
        EXPECT_NEAR(p.z, 0, 0.05f);
        EXPECT_NEAR(p.y, b.ec->GetTransform().Position().y, 0.05f);
    }
}

TEST(RunInZoneLogic, HandsBackAfterOneAndAHalfSecondsNearItsPointAndWalksThereMeanwhile) {
    StandingBot b;
    b.Place({30, 0, 0}, 100);
    RunInZoneLogic run;
    run.SetDestination({20, 0, 0});
    run.InitLogic(*b.ec);
    EXPECT_TRUE(b.agent->HasDestination());
    for (int i = 0; i < 60 * 6; ++i) {
        run.TickLogic(1.0f / 60);
        b.tw().Frame();
    }
    const Vec3 p = b.ec->GetTransform().Position();
    EXPECT_LT(std::hypot(p.x - 20, p.z), 3.0f);
    EXPECT_LT(run.LeftTimeReached, 0);
}

TEST(IdleLogic, TheFirstWalkingPhaseOnlyBringsABackwardCreepToAStop) {
    StandingBot b;
    b.Place({0, 0, 0}, 100);
    b.tw().Frame();
    IdleLogic idle;
    idle._ec = engine::Handle<EnemyController>(b.ec);
    idle._state = IdleState::Moving;
    idle._currentMoveSpeed = -0.2f;  // left from a turning phase
    const Vec3 start = b.ec->GetTransform().Position();
    const Vec3 forward = b.ec->GetTransform().Forward();
    for (int i = 0; i < 120; ++i) {
        idle.TickLogic(1.0f / 60);
        b.tw().Frame();
    }
    EXPECT_EQ(idle._currentMoveSpeed, 0);
    const float along = glm::dot(b.ec->GetTransform().Position() - start, forward);
    EXPECT_LT(along, 0);      // it crept back
    EXPECT_GT(along, -0.2f);  // and stopped: 0.2 x 3 m/s slowing over 0.2 s
}

}  // namespace
}  // namespace ai_tests
