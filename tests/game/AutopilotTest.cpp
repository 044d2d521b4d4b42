// The autopilot plays the player through the joystick axes and the HUD's buttons: it
// walks to a weapon and takes it, runs from the red zone, stands to fire at an enemy,
// and a whole match with it replays from its seed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/nav/NavigationService.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/MatchDigest.h"
#include "game/core/MatchReport.h"
#include "game/core/RedZoneController.h"
#include "game/items/DropManager.h"
#include "game/player/Autopilot.h"
#include "game/player/CharacterController3d.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/CombatFixture.h"

namespace {

using combat_tests::CombatWorld;
using engine::Vec3;

// A 100 m ground with a navigation mesh and gravity, the input service and the
// autopilot, and the project's player landed at the origin facing +z.
class PilotStage {
public:
    explicit PilotStage(combat_tests::CombatOptions options = {}) : w(options) {
        w.physics().SetGravity({0, -9.81f, 0});
        engine::SceneObject* ground = w.Box({0, -0.5f, 0}, {100, 1, 100});
        w.world().GetService<engine::NavigationService>()->Build({ground}, "pilot-stage");
        w.world().AddSystem(&input);
        w.world().SetService(&input);
        w.world().AddSystem(&pilot);
    }
    ~PilotStage() {
        w.world().RemoveSystem(&pilot);
        w.world().RemoveSystem(&input);
        w.world().SetService<engine::Input>(nullptr);
    }
    CharacterController3d* Land(const Vec3& at = {0, 0.05f, 0}) {
        CharacterParameters* c = w.Spawn("Player", at);
        if (!c) return nullptr;
        auto* pc = c->Object().GetComponent<CharacterController3d>();
        pc->StartLogic();
        if (!w.Until([&] { return pc->Landed(); }, 10)) return nullptr;
        return pc;
    }

    engine::LogCapture quiet;
    CombatWorld w;
    engine::Input input;
    Autopilot pilot;
};

TEST(Autopilot, WalksToAWeaponAndTakesItWithThePickButton) {
    PilotStage s;
    CharacterController3d* pc = s.Land();
    ASSERT_NE(pc, nullptr);
    // Behind and to the side: it has to turn, then walk.
    engine::SceneObject* gun = s.w.world().Instantiate("AK74Pickup", {5, 0, -6}, engine::IdentityQuat());
    ASSERT_NE(gun, nullptr);
    DropManager::Instance()->AddGun(gun->Ref());
    WeaponController* rifle = gun->GetComponent<WeaponController>();
    ASSERT_TRUE(s.w.Until([&] { return pc->CurrentWeapon.Get() == rifle; }, 20));
    EXPECT_GE(s.pilot.Presses(), 1);
    EXPECT_LT(std::hypot(pc->GetTransform().Position().x - 5, pc->GetTransform().Position().z + 6), 1.2f);
}

TEST(Autopilot, RunsIntoTheZoneFromOutsideItEvenPastAnEnemy) {
    PilotStage s({.zone = {{"CurrentRadius", 30}, {"DamagePerSec", 0}, {"ShowTime", 0}}});
    CharacterController3d* pc = s.Land({40, 0.05f, 0});
    ASSERT_NE(pc, nullptr);
    // An enemy in sight, out there with it: the zone comes first.
    ASSERT_NE(s.w.Spawn("TestTarget", {40, 0, 9}, 180), nullptr);
    s.w.tw().Frames(30);
    EXPECT_EQ(s.pilot.CurrentGoal(), Autopilot::Goal::Zone);
    EXPECT_FALSE(pc->Firing());
    // In past the margin, on to twice it (18 m from the centre), then other things.
    ASSERT_TRUE(s.w.Until([&] { return std::fabs(pc->GetTransform().Position().x) < 30 - 2 * Autopilot::kZoneMargin + 0.5f; }, 20));
    s.w.tw().Seconds(0.5f);
    EXPECT_NE(s.pilot.CurrentGoal(), Autopilot::Goal::Zone);
}

TEST(Autopilot, KeepsToTheInnerHalfOfASmallZone) {
    PilotStage s({.zone = {{"CurrentRadius", 6}, {"DamagePerSec", 0}, {"ShowTime", 0}}});
    CharacterController3d* pc = s.Land({4, 0.05f, 0});  // inside, but past half of it
    ASSERT_NE(pc, nullptr);
    s.w.tw().Frames(30);
    EXPECT_EQ(s.pilot.CurrentGoal(), Autopilot::Goal::Zone);
    ASSERT_TRUE(s.w.Until([&] { return std::fabs(pc->GetTransform().Position().x) < 6 * 0.25f + 0.2f; }, 10));
}

TEST(Autopilot, StandsStillSoTheAimFiresAtAnEnemyInRange) {
    PilotStage s;
    CharacterController3d* pc = s.Land();
    ASSERT_NE(pc, nullptr);
    s.w.tw().Seconds(1);  // armed
    ASSERT_NE(s.w.Spawn("TestTarget", {3, 0, 9}, 180), nullptr);
    ASSERT_TRUE(s.w.Until([&] { return pc->Firing(); }, 3));
    EXPECT_EQ(s.pilot.CurrentGoal(), Autopilot::Goal::Fight);
    EXPECT_EQ(s.pilot.Axes(), engine::Vec2(0));
    EXPECT_EQ(pc->LastAxes(), engine::Vec2(0)) << "the player read the axes the pilot fed";
}

// The battle scene with the autopilot for a while: the player lands and walks, and the
// same seed gives the same frames.
std::uint64_t PilotedMatch(std::uint64_t seed, float seconds, float& walked) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.seed = seed, .withPhysics = true});
    engine::Input input;
    tw->AddSystem(&input);
    tw->SetService(&input);
    Autopilot pilot;
    tw->AddSystem(&pilot);
    tw->LoadSceneNow("Startup");
    EXPECT_TRUE(tw->LoadSceneNow("VuzoruVaredoRozo"));
    tw.Frame();
    std::uint64_t digest = 0;
    walked = 0;
    CharactersManager* roster = CharactersManager::Instance();
    engine::Vec3 last = roster->Player.Get()->GetTransform().Position();
    while (tw->GetClock().gameTime < seconds) {
        tw.Frame();
        digest = digest * 1099511628211ull ^ MatchDigest(tw.world());
        if (const CharacterParameters* p = roster->Player.Get(); p && !p->death) {
            const engine::Vec3 at = p->GetTransform().Position();
            const auto* pc = p->Object().GetComponent<CharacterController3d>();
            if (pc->Landed()) walked += std::hypot(at.x - last.x, at.z - last.z);
            last = at;
        }
    }
    tw->RemoveSystem(&pilot);
    tw->RemoveSystem(&input);
    tw->SetService<engine::Input>(nullptr);
    return digest;
}

TEST(Autopilot, AMatchWithItReplaysFromItsSeed) {
    float walkedA = 0, walkedB = 0;
    // A seed whose player lands clear of an early fight and so walks (in many the
    // player stands and fires, or dies, within the 30 s).
    const std::uint64_t a = PilotedMatch(6, 30, walkedA);
    const std::uint64_t b = PilotedMatch(6, 30, walkedB);
    EXPECT_EQ(a, b);
    EXPECT_EQ(walkedA, walkedB);
    EXPECT_GT(walkedA, 5) << "the player walked on its own";
}

}  // namespace
