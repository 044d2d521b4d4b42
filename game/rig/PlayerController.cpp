/*
 * Turns mouse and key input into aiming, firing, reloading and switching for the weapon at
 * curWeapon. InstallParameters copies that weapon's settings into the inherited state, which the
 * other methods then read, so it has to run after a change of curWeapon. Shoot spends a round and
 * calls Spawn, which clears readyToFire and starts a timed routine to set it again. A beam is kept
 * in bulletInstance until EndShot; ordinary shots are left to their timed destruction.
 */
#include "game/rig/PlayerController.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/CameraMath.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"

namespace Tarvik {

namespace {
constexpr float kAimDistance = 500;
}

// Clamped at zero because a countdown can overshoot: 3.14 gives "3.1" and -0.02 gives "0.0".
std::string FormatBarrel(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(std::max(seconds, 0.0f)));
    return text;
}

void PlayerController::Read(engine::FieldReader& r) {
    r.Field("Weapons", weapons);
    r.Field("BillAnimator", billAnimator);
    r.Field("CurWeapon", curWeapon);
    r.Field("UiView", uiView);
    // Load, called from Start, replaces most of these values with the weapon's own; ReadyToFire
    // and LookAt keep what was read.
    ReadState(r);
}

void PlayerController::Start() {
    if (!billAnimator) billAnimator = engine::Handle<SimpleBillAnimator>(Object().GetComponent<SimpleBillAnimator>());
    InstallParameters();
}

engine::Camera* PlayerController::ShooterCamera() {
    if (GameManager* gm = GameManager::Find()) return gm->GetCamera();
    return engine::Camera::Main();
}

engine::SceneObject* PlayerController::CurrentWeaponObject() const {
    if (curWeapon < 0 || curWeapon >= static_cast<int>(weapons.size())) return nullptr;
    const WeaponComponentContainer* w = weapons[static_cast<std::size_t>(curWeapon)].Get();
    return w ? &w->Object() : nullptr;
}

void PlayerController::Update() {
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    // Aiming comes before the buttons, so the weapon has already turned when Spawn reads the fire
    // socket.
    if (lookAt && input)
        if (const engine::Camera* cam = ShooterCamera()) AimAt(*cam, input->MousePosition());
    if (input) {
        if (input->WasPressed(engine::MouseButton::Left)) Shoot();
        if (input->WasReleased(engine::MouseButton::Left)) EndShot();
        if (input->WasPressed(engine::Key::R)) Reload();
        if (input->WasPressed(engine::Key::Q)) PreviousWeapon();
        if (input->WasPressed(engine::Key::E)) NextWeapon();
    }
    // A live beam only counts down here. The second branch keeps an automatic firing while the
    // button is held, and readyToFire holds it to its rate.
    if (laser && bulletInstance.Alive()) {
        curBarrel -= engine::Time::DeltaTime();
        if (UIView* ui = uiView.Get()) ui->SetBullets(FormatBarrel(curBarrel));
        if (curBarrel <= 0) EndShot();
    } else if (firing && triggerMode && fireRate > 0 && readyToFire) {
        Shoot();
    }
}

void PlayerController::AimAt(const engine::Camera& camera, engine::Vec2 pixel) {
    auto* physics = GetWorld().GetService<engine::PhysicsWorld>();
    engine::SceneObject* weapon = CurrentWeaponObject();
    if (!physics || !weapon) return;
    const engine::Vec2 screen = engine::UiSystem::ScreenSizeOf(GetWorld());
    const engine::CameraView view =
        engine::MakeCameraView(camera, static_cast<int>(screen.x), static_cast<int>(screen.y));
    const engine::Ray ray = engine::ScreenPointToRay(view, pixel);
    if (auto hit = physics->Raycast(ray.origin, ray.direction, kAimDistance))
        weapon->GetTransform().LookAt(hit->point);
}

void PlayerController::InstallParameters() {
    engine::SceneObject* object = CurrentWeaponObject();
    WeaponComponentContainer* weapon = object ? object->GetComponent<WeaponComponentContainer>() : nullptr;
    if (!weapon) {
        engine::Log::Warning(engine::Str("Attention! There is no weapon ", curWeapon, " in the list of :", Name()));
        return;
    }
    Load(*weapon);
    if (SimpleBillAnimator* hands = billAnimator.Get()) {
        hands->rightHand = weapon->GetRightHand();
        hands->leftHand = weapon->GetLeftHand();
        hands->leftHandHolder = weapon->GetLeftHolderHand();
        hands->weapon = object->Ref();
    }
    if (UIView* ui = uiView.Get()) {
        ui->SetName(object->Name());
        ui->SetIndex(std::to_string(curWeapon + 1));
        ShowBullets();
        // Rounds win over seconds: 30 rounds show as "/30", a beam with no rounds and 3 seconds as
        // "/3.0".
        ui->SetMaxBullets("/" + (bulletsMax > 0 ? std::to_string(bulletsMax) : FormatBarrel(maxBarrel)));
    }
}

void PlayerController::ShowBullets() {
    UIView* ui = uiView.Get();
    if (!ui) return;
    ui->SetBullets(curBullets > 0 ? std::to_string(curBullets) : FormatBarrel(curBarrel));
}

void PlayerController::Shoot() {
    if (!readyToFire) return;
    const bool hasCapacity = maxBarrel != 0 || bulletsMax != 0;
    // A weapon with neither rounds nor beam time has no capacity to run out of, so it fires
    // without limit. One that has either needs a round or some beam time left: maxBarrel 3 with no
    // rounds fires while curBarrel is above 0.
    if (hasCapacity && curBullets <= 0 && !(curBarrel > 0)) return;
    engine::Animator* gun = gunAnimator.Get();
    if (gun) {
        gun->SetTrigger("Shot");
        gun->SetBool("Firing", true);
    }
    curBullets -= 1;
    Spawn();
    firing = true;
    // The test is for exactly zero: a weapon without rounds goes from 0 to -1 and so keeps firing
    // set.
    if (curBullets == 0) {
        if (gun) gun->SetBool("HasBullets", false);
        firing = false;
        if (gun) gun->SetBool("Firing", false);
    }
}

// Expects Shoot to have taken the round off curBullets already, so 0 here means the last one was
// just fired.
void PlayerController::Spawn() {
    if (!bullets.empty()) {
        if (curIndex < static_cast<int>(bullets.size())) {
            if (engine::SceneObject* cartridge = bullets[static_cast<std::size_t>(curIndex)].Get())
                cartridge->SetActive(false);
            StartRoutine(DrumTurn());
            ++curIndex;
        }
        if (curBullets == 0) {
            engine::Animator* gun = gunAnimator.Get();
            if (gun) gun->SetBool("HasBullets", false);
            firing = false;
            if (gun) gun->SetBool("Firing", false);
        }
    }
    readyToFire = false;
    StartRoutine(FireReady(fireDelta));
    // The fire socket's absence was reported when the weapon was taken.
    const engine::SceneObject* socket = fireSocket.Get();
    if (!socket) return;
    const engine::Vec3 at = socket->GetTransform().Position();
    const engine::Quat rotation = socket->GetTransform().Rotation();
    engine::World& world = GetWorld();
    engine::SceneObject* shot = bullet.Empty() ? nullptr : world.Instantiate(bullet.name, at, rotation);
    engine::SceneObject* flash = muzzle.Empty() ? nullptr : world.Instantiate(muzzle.name, at, rotation);
    // Parented to the weapon, the beam turns with the aim. It gets no timed destruction, since
    // EndShot removes it, and Update writes its label.
    if (laser) {
        engine::SceneObject* weapon = CurrentWeaponObject();
        bulletInstance = shot ? shot->Ref() : engine::ObjectRef();
        muzzleInstance = flash ? flash->Ref() : engine::ObjectRef();
        if (weapon) {
            if (shot) shot->GetTransform().SetParent(&weapon->GetTransform(), true);
            if (flash) flash->GetTransform().SetParent(&weapon->GetTransform(), true);
        }
        return;
    }
    if (flash) world.Destroy(flash, 0.1f);
    if (shot) world.Destroy(shot, 4);
    ShowBullets();
}

// Spawn starts this with fireDelta, so 600 shots a minute gives a wait of 0.1 s.
engine::Routine PlayerController::FireReady(float seconds) {
    co_await engine::Wait::Seconds(seconds);
    readyToFire = true;
}

// Six cartridges give a step of 60 degrees, turned at 60 degrees per second; seven give 51, as the
// division is between integers. A drum's reload stops the turn early. readyToFire is set here as
// well as in FireReady, so whichever ends first allows the next shot.
engine::Routine PlayerController::DrumTurn() {
    const int count = static_cast<int>(bullets.size());
    const float step = count > 0 ? static_cast<float>(360 / count) : 0.0f;
    float turned = 0;
    while (true) {
        co_await engine::Wait::EndOfFrame();
        if (turned >= step || reloading) break;
        // The last bit of a turn is cut short, so the drum stops on a chamber.
        const float by = std::min(step * engine::Time::DeltaTime(), step - turned);
        if (engine::SceneObject* holder = bulletsHolder.Get())
            holder->GetTransform().Rotate(engine::kForward, by, engine::Space::Self);
        turned += by;
    }
    readyToFire = true;
}

// Only a beam fills the two instance handles, so ordinary bullets fly on. A beam weapon is ready
// again at once, while the others still wait for the routines Spawn started.
void PlayerController::EndShot() {
    if (engine::Animator* gun = gunAnimator.Get()) gun->SetBool("Firing", false);
    engine::World& world = GetWorld();
    if (engine::SceneObject* flash = muzzleInstance.Get()) world.Destroy(flash);
    if (engine::SceneObject* shot = bulletInstance.Get()) world.Destroy(shot);
    // Gone at the frame's end; from now on they are no longer this weapon's.
    muzzleInstance = bulletInstance = {};
    firing = false;
    if (laser) readyToFire = true;
}

void PlayerController::Reload() {
    engine::Animator* gun = gunAnimator.Get();
    if (gun) gun->SetTrigger("Reload");
    curBullets = bulletsMax;
    if (SimpleBillAnimator* hands = billAnimator.Get()) hands->MakeReloading();
    if (gun) gun->SetBool("HasBullets", true);
    ShowBullets();
    curIndex = 0;
    for (const engine::ObjectRef& c : bullets) {
        if (engine::SceneObject* cartridge = c.Get()) cartridge->SetActive(true);
        if (engine::SceneObject* holder = bulletsHolder.Get()) holder->GetTransform().SetLocalEulerAngles({0, 0, 0});
        // Stays set for 0.1 s so that a running DrumTurn can see it at a frame's end and stop,
        // rather than turn the drum away from the zero just set.
        reloading = true;
        StartRoutine(ClearReloading());
    }
}

engine::Routine PlayerController::ClearReloading() {
    co_await engine::Wait::Seconds(0.1f);
    reloading = false;
}

void PlayerController::EndReloading() {
    if (SimpleBillAnimator* hands = billAnimator.Get()) hands->EndReloading();
}

void PlayerController::PreviousWeapon() {
    if (curWeapon <= 0) return;
    SwitchTo(curWeapon - 1);
}

void PlayerController::NextWeapon() {
    // The size is made an int before the subtraction, as an unsigned 0 - 1 would wrap; an empty
    // list gives -1 and returns here. The last weapon does not lead round to the first.
    if (curWeapon >= static_cast<int>(weapons.size()) - 1) return;
    SwitchTo(curWeapon + 1);
}

void PlayerController::SwitchTo(int index) {
    // A beam still out would stay behind on the holstered weapon, and come back out
    // with it, still counting down.
    if (bulletInstance.Alive() || muzzleInstance.Alive()) EndShot();
    if (engine::SceneObject* held = CurrentWeaponObject()) held->SetActive(false);
    curWeapon = index;
    if (engine::SceneObject* next = CurrentWeaponObject()) next->SetActive(true);
    // EndShot above had to run while gunAnimator and laser still belonged to the old weapon; Load
    // replaces both here.
    InstallParameters();
    if (UIView* ui = uiView.Get()) {
        if (const engine::SceneObject* next = CurrentWeaponObject()) ui->SetName(next->Name());
        ShowBullets();
    }
}

}  // namespace Tarvik
