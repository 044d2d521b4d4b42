// The heads-up display. It draws the match timer and the alive counter; the rest
// (damage arrows, pick and open buttons, inventory slots, the zone warning) keeps what
// the match tells it until the interface work builds it. The pick-weapon and open-box
// buttons are shown and hidden by the pickups' trigger volumes alone.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/weapons/WeaponName.h"
#include "game/weapons/SpriteWeaponDict.h"

namespace engine {
class Text;
}
class BoxController;
class CharacterController3d;
class WeaponItem;

class HUD : public engine::Component {
public:
    COMPONENT_TYPE("HUD")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    engine::Handle<CharacterController3d> Char;  // the player's controller
    engine::Handle<engine::Text> TimeLine;       // the match timer
    engine::Handle<engine::Text> AliveLabel;     // the alive counter
    std::string Default;                         // weapon picture when no row matches
    std::vector<SpriteWeaponDict> Sprites;       // weapon pictures by kind and colour

    // The picture of the first row with this kind and colour; else Default.
    const std::string& GetSpr(WeaponName wn, WeaponColor color) const { return FindSprite(Sprites, wn, color, Default); }

    // Shows "cur/max" on the alive counter.
    void UpdateAliveCount(int cur, int max);
    // Shows a damage arrow pointing `angle` degrees (0..180) off the player's forward.
    void ShowArrow(float angle);
    const std::vector<float>& Arrows() const { return _arrows; }

    int AliveCount() const { return _aliveCur; }
    int AliveMax() const { return _aliveMax; }
    const std::string& AliveText() const { return _aliveText; }

    // The pick-weapon button: shown with the weapon's kind and colour; it keeps the
    // last weapon shown for good. A click gives that weapon to the player and shrinks
    // the button away; the weapon's trigger, switched off, then hides it as well.
    void ShowWeapon(WeaponItem* wit);
    void HideWeapon();
    void PickWeaponClicked();
    bool PickWeaponShown() const { return _pickWeaponActive; }
    float PickWeaponScale() const { return _pickWeaponScale; }  // where its last scale tween goes
    WeaponItem* CachedWeapon() const;
    WeaponName ShownWeapon() const { return _shownWeapon; }
    WeaponColor ShownColor() const { return _shownColor; }
    // The open-box button, keeping the last box shown; a click opens that box, which
    // then hides the button.
    void ShowOpenBox(BoxController* bc);
    void HideOpenBox();
    void PickBoxClicked();
    // A weapon has just been taken: the inventory slot lights up.
    void ShakeItem() { ++_shakes; }
    int Shakes() const { return _shakes; }
    bool OpenBoxShown() const { return _openBoxActive; }
    BoxController* CachedBox() const;

    // The timer's text after `elapsed` real seconds: whole seconds, " : ", then the
    // tenths as two digits ("12 : 03"); minutes are never split off.
    static std::string TimerText(float elapsed);

private:
    void SetAliveText(std::string text);

    int _aliveCur = 0;
    int _aliveMax = 0;
    std::string _aliveText;
    std::vector<float> _arrows;
    float realTime = 0;  // real time at which the timer started
    bool init = false;

    engine::Handle<WeaponItem> _cashedWeapon;
    WeaponName _shownWeapon = WeaponName::NFP90;
    WeaponColor _shownColor = WeaponColor::None;
    bool _pickWeaponActive = false;
    float _pickWeaponScale = 0;
    engine::Handle<BoxController> _box;
    bool _openBoxActive = false;
    int _shakes = 0;
};
