// How a weapon talks to whoever holds it.
#pragma once

class WeaponController;

class ICharacter {
public:
    virtual ~ICharacter() = default;
    // After every shot of the held weapon (the player's camera shakes; a bot does nothing).
    virtual void MakeShotShake() = 0;
    // When the held weapon starts reloading: play the "reload" trigger.
    virtual void Reload() = 0;
    // Take `wc` into the hands; with setRifle also switch to the armed animation set.
    virtual void SetWeapon(WeaponController* wc, bool setRifle) = 0;
};
