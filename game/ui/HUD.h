// The heads-up display: the match timer and the alive counter, the return-to-zone
// label with its full-screen red warning, damage arrows round the centre, the
// pick-weapon and open-box buttons, and the inventory slots that light up when the
// player takes a weapon. It holds no rules of its own: the pickups, the vitals and the
// roster call it, and its buttons call back into the pickups and the player.
//
// The buttons are shown and hidden by the pickups' trigger volumes alone. On the
// keyboard E clicks the pick-weapon button and Q the open-box button while they are on
// screen, through Button::Click, as a touch would.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/weapons/SpriteWeaponDict.h"
#include "game/weapons/WeaponName.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
class BoxController;
class CharacterController3d;
class WeaponItem;

// One inventory slot.
struct ItemStructure {
    engine::ObjectRef Item;                  // the slot: scaled, and its Image tinted
    engine::Handle<engine::Image> ItemIcon;  // the weapon's picture, hidden while empty
    engine::Handle<engine::Text> ItemName;
    engine::ObjectRef Empty;                 // shown while the slot is empty

    void Read(engine::FieldReader& r);
};

class HUD : public engine::Component {
public:
    COMPONENT_TYPE("HUD")
    void Read(engine::FieldReader& r) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    engine::Handle<CharacterController3d> Char;  // the player's controller, set by the roster
    engine::ObjectRef PickWeaponButton;
    engine::Handle<engine::Image> _weaponImg;    // the picture on the pick-weapon button
    engine::ObjectRef OpenBoxButton;
    std::vector<ItemStructure> Items;            // at least two; ShakeItem fills slot 1
    engine::Handle<engine::Text> TimeLine;       // the match timer
    engine::Handle<engine::Text> AliveLabel;     // the alive counter
    engine::Color SelectedColor{1, 0.62f, 0.2f, 0.9f};     // the filled slot's tint
    engine::Color UnselectedColor{0.05f, 0.06f, 0.08f, 0.55f};
    engine::ObjectRef Socket;                    // damage arrows are made under it
    engine::TemplateRef Arrow;                   // its Image a direct child of its root
    std::string Default;                         // weapon picture when no row matches
    std::vector<SpriteWeaponDict> Sprites;       // weapon pictures by kind and colour
    float ZoneAnimTime = 0.6f;                   // seconds: label pulse period, warning fade
    engine::Handle<engine::Image> Bg;            // the full-screen zone warning
    engine::Handle<engine::Text> ReturnZoneLabel;
    engine::Color BgTo{0.85f, 0.05f, 0.05f, 0.35f};  // where each warning flash starts

    // The picture of the first row with this kind and colour; else Default.
    const std::string& GetSpr(WeaponName wn, WeaponColor color) const { return FindSprite(Sprites, wn, color, Default); }

    // Shows "cur/max" on the alive counter.
    void UpdateAliveCount(int cur, int max);
    int AliveCount() const { return _aliveCur; }
    int AliveMax() const { return _aliveMax; }
    const std::string& AliveText() const { return _aliveText; }

    // A damage arrow turned `angle` degrees (counter-clockwise on screen) from
    // straight up, fading and shrinking away over 0.8 s of game time. Without a
    // Socket or an Arrow template it is logged and skipped.
    void ShowArrow(float angle);

    // The red warning: Bg and the label come on, Bg starts at BgTo and loses
    // 1 / ZoneAnimTime of alpha a second of game time, then both go off. A call while
    // one runs starts it again from BgTo.
    void ShowZoneHit();
    bool ZoneHitRunning() const { return _zoneAnim.Running(); }

    // The pick-weapon button: shown with the weapon's picture, growing to full size
    // over 0.3 s; it keeps the last weapon shown for good. A click gives that weapon
    // to the player and shrinks the button away (it stays active); leaving the
    // weapon's trigger hides it.
    void ShowWeapon(WeaponItem* wit);
    void HideWeapon();
    void PickWeaponClicked();
    bool PickWeaponShown() const;
    float PickWeaponScale() const { return _pickWeaponScale; }  // where its last scale tween goes
    WeaponItem* CachedWeapon() const;
    // The open-box button, keeping the last box shown; a click opens that box, which
    // then hides the button.
    void ShowOpenBox(BoxController* bc);
    void HideOpenBox();
    void PickBoxClicked();
    bool OpenBoxShown() const;
    BoxController* CachedBox() const;

    // A weapon has just been taken: slot 1 shakes, grows to 0.75 and takes the
    // selected tint, the weapon's picture (the one on the pick-weapon button) and its
    // name; every other slot shrinks to 0.5 with the unselected tint.
    void ShakeItem();

    // The timer's text after `elapsed` real seconds: whole seconds, " : ", then the
    // tenths as two digits ("12 : 03"); minutes are never split off.
    static std::string TimerText(float elapsed);

    static constexpr float kArrowLife = 0.8f;  // seconds of game time

private:
    engine::Routine ZoneFlash();
    engine::Routine ArrowFade(engine::Handle<engine::Image> image);
    void SetAliveText(std::string text);
    void Bind(const engine::ObjectRef& button, void (HUD::*onClick)());

    int _aliveCur = 0;
    int _aliveMax = 0;
    std::string _aliveText;
    float realTime = 0;  // real time at which the timer started
    bool init = false;

    engine::Handle<WeaponItem> _cashedWeapon;
    WeaponName _shownWeapon = WeaponName::NFP90;  // the weapon whose picture is on the button
    float _pickWeaponScale = 0;
    engine::RoutineHandle _zoneAnim;
    engine::Handle<BoxController> _box;
};
