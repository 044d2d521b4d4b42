// The player's character and camera rig: the landing under the chute, the joystick
// turn and walk, the automatic aim and fire while standing, mounting weapons, the
// camera kick and the three framings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AimModule.h"
#include "game/core/CharacterParameters.h"
#include "game/core/Parachute.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/CombatFixture.h"

namespace player_tests {
namespace {

using combat_tests::CombatWorld;
using engine::Vec3;

// A 60 m ground with gravity, the input service, and the match's player template.
class PlayerStage {
public:
    PlayerStage() {
        w.physics().SetGravity({0, -9.81f, 0});
        w.Box({0, -0.5f, 0}, {60, 1, 60});
        w.world().AddSystem(&input);
        w.world().SetService(&input);
    }
    ~PlayerStage() {
        w.world().RemoveSystem(&input);
        w.world().SetService<engine::Input>(nullptr);
    }
    // The player at `at`, play started the way the roster starts it.
    CharacterController3d* Player(const Vec3& at, float yaw = 0) {
        CharacterParameters* c = w.Spawn("Player", at, yaw);
        if (!c) return nullptr;
        params = c;
        auto* pc = c->Object().GetComponent<CharacterController3d>();
        pc->StartLogic();
        return pc;
    }
    // Lands the player standing on the ground, armed with its pistol.
    CharacterController3d* LandedPlayer(const Vec3& at = {0, 0.05f, 0}, float yaw = 0) {
        CharacterController3d* pc = Player(at, yaw);
        if (!pc || !w.Until([&] { return pc->Landed() && pc->CurrentWeapon.Get(); }, 10)) return nullptr;
        w.tw().Seconds(0.5f);  // in hand
        return pc;
    }
    void Axes(float h, float v) {
        input.SetAxis("Horizontal", h);
        input.SetAxis("Vertical", v);
    }
    static float Yaw(const engine::Transform& t) {
        const Vec3 f = t.Forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    }

    engine::LogCapture quiet;
    CombatWorld w;
    engine::Input input;
    CharacterParameters* params = nullptr;
};

TEST(PlayerController, HangsUnderTheChuteUntilItRestsThenArmsAndFramesTheWalk) {
    PlayerStage s;
    CharacterController3d* pc = s.Player({0, 12, 0});
    ASSERT_NE(pc, nullptr);
    CameraController* rig = pc->CamController.Get();
    ASSERT_NE(rig, nullptr);
    engine::Transform* cam = rig->CameraTransform();
    ASSERT_NE(cam, nullptr);
    s.w.tw().Frame();
    // The air framing held exactly from the first frame, without a tween.
    const engine::Transform& air = rig->AirParams.CameraSocket.Get()->GetTransform();
    EXPECT_NEAR(glm::distance(cam->LocalPosition(), air.LocalPosition()), 0, 1e-4f);

    s.w.tw().Seconds(1.0f);
    EXPECT_FALSE(pc->Landed()) << "still falling";
    EXPECT_EQ(pc->CurrentWeapon.Get(), nullptr);
    ASSERT_TRUE(s.w.Until([&] { return pc->Landed(); }, 20));
    EXPECT_LT(pc->GetTransform().Position().y, 0.2f);
    ASSERT_NE(pc->Para.Get(), nullptr);
    EXPECT_TRUE(pc->Para.Get()->Closing());

    // The pistol is taken 0.4 s after landing and is in hand 0.4 s later.
    s.w.tw().Seconds(0.3f);
    EXPECT_EQ(pc->CurrentWeapon.Get(), nullptr);
    s.w.tw().Seconds(0.6f);
    WeaponController* pistol = pc->CurrentWeapon.Get();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol, pc->DefaultWeapon.Get());
    EXPECT_TRUE(pistol->Object().ActiveSelf());
    EXPECT_TRUE(pistol->GetTransform().IsChildOf(pc->WeaponSocket.Get()->GetTransform()));
    ASSERT_NE(pc->Aim.Get(), nullptr);
    EXPECT_EQ(pc->Aim.Get()->FiringSocket, pistol->Socket);

    // The walk framing and its far clip, reached over AnimationTime.
    s.w.tw().Seconds(rig->AnimationTime);
    const engine::Transform& land = rig->LandParams.CameraSocket.Get()->GetTransform();
    EXPECT_NEAR(glm::distance(cam->LocalPosition(), land.LocalPosition()), 0, 0.02f);
    EXPECT_NEAR(rig->Cam.Get()->farClip, rig->LandParams.ClippingPlane, 0.5f);
}

TEST(PlayerController, AFallThatStartsSlowlyIsNoLandingInMidAir) {
    PlayerStage s;
    CharacterController3d* pc = s.Player({0, 30, 0});
    ASSERT_NE(pc, nullptr);
    // Held still at the spawn socket for a few frames, as a character waiting to drop is:
    // its slow frames must not read as resting on the ground.
    auto* body = pc->Object().GetComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    s.w.tw().Frames(10);
    body->SetKinematic(false);
    s.w.tw().Seconds(1.0f);
    EXPECT_FALSE(pc->Landed());
    EXPECT_FALSE(pc->Para.Get()->Closing());
    ASSERT_TRUE(s.w.Until([&] { return pc->Landed(); }, 30));
    EXPECT_LT(pc->GetTransform().Position().y, 0.2f);
}

TEST(PlayerController, AHeightStillChangingByHalfAMetreASecondIsNoLanding) {
    PlayerStage s;
    CharacterController3d* pc = s.Player({0, 0.05f, 0});
    ASSERT_NE(pc, nullptr);
    auto* body = pc->Object().GetComponent<engine::Rigidbody>();
    body->SetKinematic(true);  // a lift the test moves
    for (int i = 0; i < 120; ++i) {
        pc->GetTransform().SetPosition(pc->GetTransform().Position() + Vec3(0, 0.6f / 60, 0));
        s.w.tw().Frame();
    }
    EXPECT_FALSE(pc->Landed());
    for (int i = 0; i < 10; ++i) s.w.tw().Frame();  // the lift stops
    EXPECT_TRUE(pc->Landed());
}

TEST(PlayerController, TheJoystickTurnsAndWalksAndWallsStopTheWalk) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    engine::Transform& t = pc->GetTransform();
    // Full right for half a second: 60 degrees to the right.
    s.Axes(1, 0);
    s.w.tw().Seconds(0.5f);
    s.Axes(0, 0);
    EXPECT_NEAR(PlayerStage::Yaw(t), 60, 2.5f);

    // Full forward for a second: about MoveSpeed metres along the new heading.
    const Vec3 from = t.Position();
    s.Axes(0, 1);
    s.w.tw().Seconds(1.0f);
    s.Axes(0, 0);
    s.w.tw().Seconds(0.2f);
    const Vec3 moved = t.Position() - from;
    EXPECT_NEAR(std::hypot(moved.x, moved.z), pc->MoveSpeed, 0.35f);
    EXPECT_NEAR(std::atan2(moved.x, moved.z) * 57.29578f, 60, 3);
    EXPECT_LT(std::fabs(moved.y), 0.1f);

    // Backwards into a wall at an angle: the body stops at it and slides along it.
    s.w.Box(t.Position() - Vec3(0, 0, 2), {20, 3, 0.4f});
    const float wallFace = t.Position().z - 2 + 0.2f;
    s.Axes(0, -1);
    s.w.tw().Seconds(2.0f);
    s.Axes(0, 0);
    EXPECT_GT(t.Position().z, wallFace + 0.3f) << "the capsule's radius from the wall's face";
    EXPECT_LT(t.Position().x, 0.0f) << "slid along the wall";
}

TEST(PlayerController, FiresWhileStandingWithATargetAndStopsWhenMoving) {
    struct Case {
        float h, v;
        bool standing;
    } cases[] = {{0, 0, true}, {0.2f, 0.2f, true}, {-0.2f, 0.2f, true}, {0.21f, 0, false}, {0, -0.21f, false}};
    for (const Case& c : cases) {
        PlayerStage s;
        CharacterController3d* pc = s.LandedPlayer();
        ASSERT_NE(pc, nullptr);
        // A target 8 m ahead, in range and in view.
        CharacterParameters* enemy = s.w.Spawn("TestTarget", {0, 0, 8}, 180);
        ASSERT_NE(enemy, nullptr);
        s.w.tw().Seconds(0.5f);
        EXPECT_TRUE(pc->Firing()) << "standing still with a target";
        WeaponController* gun = pc->CurrentWeapon.Get();
        gun->GetTransform().SetLocalPosition({0.1f, 0, 0});  // knocked off its rest pose
        s.Axes(c.h, c.v);
        s.w.tw().Frame();
        EXPECT_EQ(pc->Firing(), c.standing) << c.h << ", " << c.v;
        if (!c.standing) {
            EXPECT_EQ(gun->GetTransform().LocalPosition(), Vec3(0)) << "back to rest in the hand";
        }
    }
}

TEST(PlayerController, KeepsFiringFourTenthsOfASecondAfterLosingTheTarget) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    CharacterParameters* enemy = s.w.Spawn("TestTarget", {0, 0, 8}, 180);
    ASSERT_TRUE(s.w.Until([&] { return pc->Firing(); }, 2));
    // The target goes out of range: the aim module drops it after its grace time,
    // then the fire lasts MAX_NOT_AIMED_TIME more.
    enemy->GetTransform().SetPosition({0, 0, 200});
    ASSERT_TRUE(s.w.Until([&] { return !pc->AimedTarget(); }, 2));
    const double lost = s.w.world().GetClock().gameTime;
    ASSERT_TRUE(s.w.Until([&] { return !pc->Firing(); }, 2));
    const double firedOn = s.w.world().GetClock().gameTime - lost;
    EXPECT_NEAR(firedOn, CharacterController3d::MAX_NOT_AIMED_TIME, 1.5 / 60);
}

TEST(PlayerController, KeyBKicksTheCameraAndTheViewRecoversInSevenTenths) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    engine::Camera* lens = pc->CamController.Get()->Cam.Get();
    ASSERT_NE(lens, nullptr);
    const int before = pc->ShotShakes();
    s.input.TapKey(engine::Key::B);
    s.w.tw().Frames(2);
    EXPECT_EQ(pc->ShotShakes(), before + 1);
    EXPECT_LT(lens->fieldOfView, pc->FovValues.x);
    EXPECT_GE(lens->fieldOfView, pc->FovValues.y);
    s.w.tw().Seconds(0.5f);
    EXPECT_LT(lens->fieldOfView, pc->FovValues.x) << "recovers at 10 degrees a second";
    s.w.tw().Seconds(0.3f);
    EXPECT_EQ(lens->fieldOfView, pc->FovValues.x);
}

TEST(PlayerController, ASecondWeaponWithinTheMountDelayDestroysTheFirst) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    engine::ObjectRef pistol = pc->CurrentWeapon.Get()->Object().Ref();
    engine::SceneObject* first = s.w.world().Instantiate("AK74", {3, 0.5f, 0}, engine::IdentityQuat());
    engine::SceneObject* second = s.w.world().Instantiate("Thompson", {-3, 0.5f, 0}, engine::IdentityQuat());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    engine::ObjectRef firstRef = first->Ref();
    pc->SetWeapon(first->GetComponent<WeaponController>(), true);
    s.w.tw().Seconds(0.2f);
    pc->SetWeapon(second->GetComponent<WeaponController>(), true);
    s.w.tw().Seconds(1.2f);
    EXPECT_EQ(pistol.Get(), nullptr) << "the weapon in hand is not dropped";
    EXPECT_EQ(firstRef.Get(), nullptr) << "the second mount destroys the first pick";
    ASSERT_EQ(pc->CurrentWeapon.Get(), second->GetComponent<WeaponController>());
    EXPECT_TRUE(second->GetTransform().IsChildOf(pc->WeaponSocket.Get()->GetTransform()));
    EXPECT_EQ(second->GetTransform().LocalPosition(), Vec3(0));
}

TEST(PlayerController, TheWinFreezesThePlayerAndFramesTheVictoryInOneSecond) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    CameraController* rig = pc->CamController.Get();
    rig->AnimationTime = 3;  // the win's own second holds whatever this is
    WeaponController* gun = pc->CurrentWeapon.Get();
    pc->BlockAfterEndGame();
    rig->StopEndGame();
    const Vec3 at = pc->GetTransform().Position();
    const float yaw = PlayerStage::Yaw(pc->GetTransform());
    s.Axes(1, 1);
    s.w.tw().Seconds(1.05f);
    EXPECT_FALSE(gun->Object().ActiveSelf());
    EXPECT_TRUE(pc->EndGameBlocked());
    EXPECT_LT(glm::distance(pc->GetTransform().Position(), at), 0.05f);
    EXPECT_NEAR(PlayerStage::Yaw(pc->GetTransform()), yaw, 0.1f);
    const engine::Transform& win = rig->WinParams.CameraSocket.Get()->GetTransform();
    EXPECT_NEAR(glm::distance(rig->CameraTransform()->LocalPosition(), win.LocalPosition()), 0, 0.02f);
}

TEST(PlayerController, TheWalkingCameraComesInFrontOfAWallBehindThePlayerAndBackOut) {
    PlayerStage s;
    CharacterController3d* pc = s.LandedPlayer();
    ASSERT_NE(pc, nullptr);
    CameraController* rig = pc->CamController.Get();
    auto* clearance = rig->Object().GetComponent<CameraClearance>();
    ASSERT_NE(clearance, nullptr);
    s.w.tw().Seconds(rig->AnimationTime + 0.1f);
    const Vec3 framed = rig->CameraTransform()->LocalPosition();
    EXPECT_FALSE(clearance->Blocked());
    // A wall 2.5 m behind the player, between its head and the framing's socket.
    engine::SceneObject* wall = s.w.Box(pc->GetTransform().Position() - Vec3(0, 0, 2.5f), {10, 8, 0.4f});
    s.w.tw().Frames(2);
    EXPECT_TRUE(clearance->Blocked());
    const Vec3 in = rig->CameraTransform()->LocalPosition();
    EXPECT_GT(in.z, -2.5f + 0.2f) << "in front of the wall's face";
    EXPECT_LT(in.z, 0.0f) << "still behind the player";
    s.w.world().Destroy(wall);
    s.w.tw().Seconds(2);
    EXPECT_FALSE(clearance->Blocked());
    EXPECT_LT(glm::distance(rig->CameraTransform()->LocalPosition(), framed), 1e-3f) << "back to the framing";
}

}  // namespace
}  // namespace player_tests
