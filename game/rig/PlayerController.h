// The rig's demonstration shooter, for a desktop: the current weapon turns to where
// the mouse points (a ray from the match camera, else the main camera); the left
// button fires (held, an automatic keeps firing at its rate), R reloads, Q and E
// take the previous and next weapon. The label shows the weapon's name, its number,
// the rounds left (or a beam's seconds) and its capacity.
//
// A beam weapon (barrelSize > 0) keeps its beam out while the button is held, its
// seconds running down on the label, and ends it when they run out; a reload does not
// give them back, taking the weapon again does. A drum's cartridges disappear one per
// shot while the drum turns one chamber (360 / cartridges whole degrees) in a second.
// The projectiles are new objects at the fire socket, not pooled, and hurt no one.
//
// Only the weapon in hand should be active; taking another deactivates the one held.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "game/rig/RigWeaponState.h"
#include "game/rig/SimpleBillAnimator.h"
#include "game/rig/UIView.h"
#include "game/rig/WeaponComponentContainer.h"

namespace engine {
class Camera;
}

namespace Tarvik {

class PlayerController : public engine::Component, public RigWeaponState {
public:
    COMPONENT_TYPE("Tarvik.PlayerController")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    std::vector<engine::Handle<WeaponComponentContainer>> weapons;
    engine::Handle<SimpleBillAnimator> billAnimator;  // none: the one on this object
    int curWeapon = 0;
    engine::Handle<UIView> uiView;

    // What the mouse and keys do; callable directly (tests, a demo's own driver).
    void Shoot();
    void EndShot();
    void Reload();
    void PreviousWeapon();
    void NextWeapon();
    // The gun's reload animation is over: the left hand goes back to the fore-grip.
    void EndReloading();

    // Turns the current weapon to look at the point under the screen pixel (bottom-left
    // origin) of the camera, if the ray meets anything within 500 m.
    void AimAt(const engine::Camera& camera, engine::Vec2 pixel);
    // The match's camera, or the main one without a match.
    static engine::Camera* ShooterCamera();

private:
    void InstallParameters();
    void ShowBullets();
    void SwitchTo(int index);
    void Spawn();
    engine::SceneObject* CurrentWeaponObject() const;
    engine::Routine FireReady(float seconds);
    engine::Routine DrumTurn();
    engine::Routine ClearReloading();
};

// The label's figure for a beam's seconds.
std::string FormatBarrel(float seconds);

}  // namespace Tarvik
