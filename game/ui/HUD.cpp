/*
 * Drives the player's display: timer, alive count, zone warning, damage arrows, the pick-up and
 * open-box buttons and the inventory slots. State comes in through the Show, Hide and Update
 * calls, and the HUD keeps handles to the weapon and box on offer. Awake binds both buttons to
 * their click handlers; Update turns keys and gamepad buttons into clicks on those same buttons,
 * so touch and keys end in one handler. The zone flash and arrow fades run as routines, while
 * button and slot motion is left to tweens.
 */
#include "game/ui/HUD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/items/BoxController.h"
#include "game/items/WeaponItem.h"
#include "game/player/CharacterController3d.h"

using engine::Vec3;

void ItemStructure::Read(engine::FieldReader& r) {
    r.Field("Item", Item);
    r.Field("ItemIcon", ItemIcon);
    r.Field("ItemName", ItemName);
    r.Field("Empty", Empty);
}

void HUD::Read(engine::FieldReader& r) {
    r.Field("PickWeaponButton", PickWeaponButton);
    r.Field("WeaponImg", _weaponImg);
    r.Field("OpenBoxButton", OpenBoxButton);
    r.Field("Items", Items);
    r.Field("TimeLine", TimeLine);
    r.Field("AliveLabel", AliveLabel);
    r.Field("SelectedColor", SelectedColor);
    r.Field("UnselectedColor", UnselectedColor);
    r.Field("Socket", Socket);
    r.Field("Arrow", Arrow);
    r.Field("Default", Default);
    r.Field("Sprites", Sprites);
    r.Field("ZoneAnimTime", ZoneAnimTime);
    r.Field("Bg", Bg);
    r.Field("ReturnZoneLabel", ReturnZoneLabel);
    r.Field("BgTo", BgTo);
}

// Shared by both buttons: onClick names the member to run on a click. An unset reference, or an
// object without a Button, is skipped without a warning.
void HUD::Bind(const engine::ObjectRef& button, void (HUD::*onClick)()) {
    engine::SceneObject* o = button.Get();
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (b) b->AddListener(*this, [this, onClick] { (this->*onClick)(); });
}

void HUD::Awake() {
    Bind(PickWeaponButton, &HUD::PickWeaponClicked);
    Bind(OpenBoxButton, &HUD::PickBoxClicked);
}

void HUD::Start() {
    if (engine::Text* label = ReturnZoneLabel.Get()) {
        engine::Transform& t = label->GetTransform();
        // Pulses the label without end, half of ZoneAnimTime towards 1.2 and half towards 0.8. It
        // is started once here and is separate from ZoneFlash, which only switches the label's
        // object on and off.
        engine::Tween::Sequence()
            .Append(engine::Tween::Scale(t, 1.2f, ZoneAnimTime * 0.5f))
            .Append(engine::Tween::Scale(t, 0.8f, ZoneAnimTime * 0.5f))
            .SetLoops(-1);
    } else {
        engine::Log::Warning("There is no return zone.");
    }
    // 60/60 until the roster reports; a roster that generated first (on a map with
    // fewer sockets, a smaller count) keeps its own figure.
    if (_aliveMax == 0) SetAliveText(std::to_string(60) + "/" + std::to_string(60));
}

void HUD::Update() {
    // The timer's zero is taken on the first Update, so it starts from 0 however long the program
    // had been running. It counts real time, not game time.
    if (!init) {
        init = true;
        realTime = engine::Time::RealTime();
    }
    if (auto* input = GetWorld().GetService<engine::Input>()) {
        // A debugging aid: K shows a damage arrow from a random side.
        if (input->WasPressed(engine::Key::K)) ShowArrow(GetWorld().GetCosmeticRandom().Range(-180.0f, 180.0f));
        // A button shrinking away after a click is no longer there to be pressed.
        // A gamepad's South (A) button picks up and its West (X) opens, as E and Q do.
        const bool pick = input->WasPressed(engine::Key::E) || input->WasPressed(engine::GamepadButton::South);
        const bool open = input->WasPressed(engine::Key::Q) || input->WasPressed(engine::GamepadButton::West);
        // PickWeaponClicked zeroes _pickWeaponScale at once while the button stays active, so the
        // scale test is what blocks a second press. The Shown tests also prove that the references
        // resolve, which is why the buttons are used unchecked here.
        if (pick && PickWeaponShown() && _pickWeaponScale > 0)
            if (auto* b = PickWeaponButton->GetComponent<engine::Button>()) b->Click();
        if (open && OpenBoxShown())
            if (auto* b = OpenBoxButton->GetComponent<engine::Button>()) b->Click();
    }
    if (engine::Text* t = TimeLine.Get()) t->text = TimerText(engine::Time::RealTime() - realTime);
}

std::string HUD::TimerText(float elapsed) {
    // The tenths are a float remainder rounded half away from zero, so 9.5 and over
    // shows as 10.
    const float tenths = std::fmod(elapsed * 10, 10.0f);
    char buffer[48];
    // For 12.34 seconds the remainder is 3.4, which prints as "12 : 03". Seconds are not split
    // into minutes: 75 prints as "75 : 00".
    std::snprintf(buffer, sizeof buffer, "%d : %02ld", static_cast<int>(elapsed), std::lround(tenths));
    return buffer;
}

// A non-zero _aliveMax also tells Start that a count has already arrived and must not be
// overwritten.
void HUD::UpdateAliveCount(int cur, int max) {
    _aliveCur = cur;
    _aliveMax = max;
    SetAliveText(std::to_string(cur) + "/" + std::to_string(max));
}

// The text is kept in _aliveText as well, so it is held even when there is no label.
void HUD::SetAliveText(std::string text) {
    _aliveText = std::move(text);
    if (engine::Text* t = AliveLabel.Get()) t->text = _aliveText;
}

// ---- the zone warning ----

void HUD::ShowZoneHit() {
    // One flash at a time: a new hit drops the running fade and starts again from BgTo, as two
    // fades would both write the same colour.
    if (_zoneAnim.Running()) StopRoutine(_zoneAnim);
    _zoneAnim = {};
    _zoneAnim = StartRoutine(ZoneFlash());
}

engine::Routine HUD::ZoneFlash() {
    engine::Image* bg = Bg.Get();
    engine::Text* label = ReturnZoneLabel.Get();
    if (bg) bg->Object().SetActive(true);
    if (label) label->Object().SetActive(true);
    // Alpha lost per second. With ZoneAnimTime 2 it is 0.5, so a BgTo alpha of 0.5 is gone after
    // one second; only a starting alpha of 1 lasts the whole ZoneAnimTime.
    const float speed = 1 / ZoneAnimTime;
    engine::Color cur = BgTo;
    if (bg) {
        bg->color = BgTo;
        cur = bg->color;
    }
    while (true) {
        if (!(cur.a > 0)) {
            // The handles are resolved again inside the loop because the objects may go during a
            // wait; the pointers taken at the top are used only before the first one.
            if (engine::Image* b = Bg.Get()) b->Object().SetActive(false);
            if (engine::Text* l = ReturnZoneLabel.Get()) l->Object().SetActive(false);
            co_return;
        }
        cur.a -= speed * engine::Time::DeltaTime();
        if (engine::Image* b = Bg.Get()) b->color = cur;
        co_await engine::Wait::EndOfFrame();
    }
}

// ---- damage arrows ----

void HUD::ShowArrow(float angle) {
    engine::SceneObject* socket = Socket.Get();
    if (!socket || Arrow.Empty()) {
        engine::Log::Warning("HUD " + Name() + ": no arrow socket or template; the damage arrow is skipped");
        return;
    }
    engine::SceneObject* arrow = GetWorld().Instantiate(Arrow.name, Vec3(0), engine::IdentityQuat(), &socket->GetTransform());
    if (!arrow) return;
    arrow->GetTransform().SetLocalPosition(Vec3(0));
    arrow->GetTransform().SetLocalEulerAngles({0, 0, angle});
    arrow->SetActive(true);
    engine::Image* image = arrow->GetComponentInChildren<engine::Image>();
    if (!image) {
        engine::Log::Warning("HUD " + Name() + ": the arrow template " + Arrow.name + " has no image");
        GetWorld().Destroy(arrow);
        return;
    }
    // No routine handle is kept, unlike for the zone flash: each arrow fades by itself, so several
    // can show together. The image travels as a handle because the arrow may be destroyed before
    // its fade ends.
    StartRoutine(ArrowFade(engine::Handle<engine::Image>(image)));
}

engine::Routine HUD::ArrowFade(engine::Handle<engine::Image> image) {
    float coef = 0;
    // Makes coef run from 0 to 1 in kArrowLife seconds. It drives alpha and scale together: at
    // coef 0.25 both are 0.75.
    constexpr float rate = 1 / kArrowLife;
    engine::Color c = image ? image->color : engine::Color{1, 1, 1, 1};
    c.a = 1;
    while (true) {
        engine::Image* img = image.Get();
        if (!img) co_return;  // the arrow went with its socket
        // Tested before the step, so the pass that reaches 1 still sets alpha and scale to 0, and
        // the arrow is destroyed on the pass after it.
        if (coef >= 1) {
            // The template's image is a direct child of its root: the root goes.
            engine::Transform* root = img->GetTransform().Parent();
            GetWorld().Destroy(root ? &root->Object() : &img->Object());
            co_return;
        }
        coef += engine::Time::DeltaTime() * rate;
        const float alpha = std::lerp(1.0f, 0.0f, std::clamp(coef, 0.0f, 1.0f));
        img->color = {c.r, c.g, c.b, alpha};
        img->GetTransform().SetLocalScale(Vec3(alpha));
        co_await engine::Wait::EndOfFrame();
    }
}

// ---- the pick-weapon and open-box buttons ----

void HUD::ShowWeapon(WeaponItem* wit) {
    if (!wit) return;
    _shownWeapon = wit->Weap;
    if (engine::Image* img = _weaponImg.Get()) img->SetSprite(GetSpr(wit->Weap, wit->WeapCol));
    if (engine::SceneObject* button = PickWeaponButton.Get()) {
        button->SetActive(true);
        // Ends a shrink left over from an earlier click; otherwise two tweens would pull the scale
        // in opposite directions.
        engine::Tween::Kill(*button);
        engine::Tween::Scale(button->GetTransform(), 1.0f, 0.3f);
    }
    // Holds the scale the button is heading for, not its present one, so the keys work as soon as
    // it starts to grow.
    _pickWeaponScale = 1;
    _cashedWeapon = engine::Handle<WeaponItem>(wit);
}

WeaponItem* HUD::CachedWeapon() const { return _cashedWeapon.Get(); }

// Only the button is switched off. The cached weapon and _pickWeaponScale stay as they are, and
// the keys are blocked because PickWeaponShown turns false.
void HUD::HideWeapon() {
    if (engine::SceneObject* button = PickWeaponButton.Get()) button->SetActive(false);
}

// Looks at the whole hierarchy, so hiding a parent of the button disables its keys too.
bool HUD::PickWeaponShown() const {
    const engine::SceneObject* button = PickWeaponButton.Get();
    return button && button->ActiveInHierarchy();
}

// The weapon on offer may have gone since ShowWeapon; its Equip is then skipped, but the player's
// PickItem still runs and the button still shrinks. The button is left active at scale 0 until
// HideWeapon or the next ShowWeapon.
void HUD::PickWeaponClicked() {
    if (WeaponItem* weapon = _cashedWeapon.Get()) weapon->Equip();
    if (CharacterController3d* player = Char.Get()) player->PickItem();
    if (engine::SceneObject* button = PickWeaponButton.Get()) {
        engine::Tween::Kill(*button);
        engine::Tween::Scale(button->GetTransform(), 0.0f, 0.3f);
    }
    _pickWeaponScale = 0;
}

void HUD::ShowOpenBox(BoxController* bc) {
    _box = engine::Handle<BoxController>(bc);
    if (engine::SceneObject* button = OpenBoxButton.Get()) button->SetActive(true);
}

BoxController* HUD::CachedBox() const { return _box.Get(); }

void HUD::HideOpenBox() {
    if (engine::SceneObject* button = OpenBoxButton.Get()) button->SetActive(false);
}

bool HUD::OpenBoxShown() const {
    const engine::SceneObject* button = OpenBoxButton.Get();
    return button && button->ActiveInHierarchy();
}

// The box is looked up at click time, so a click after it has been destroyed does nothing.
// HideOpenBox leaves the cached box in place.
void HUD::PickBoxClicked() {
    if (BoxController* box = _box.Get()) box->OpenClicked(true);
}

// ---- the inventory slots ----

namespace {
// The tween reaches the image through a handle, since the image may be destroyed while it runs:
// the getter then gives a default colour and the setter writes nothing. A slot without an Image is
// not tinted.
void TintTo(engine::SceneObject& slot, const engine::Color& to, float duration) {
    engine::Image* img = slot.GetComponent<engine::Image>();
    if (!img) return;
    const engine::Handle<engine::Image> h(img);
    engine::Tween::To(
        [h] { return h ? h->color : engine::Color{}; }, [h](const engine::Color& c) { if (h) h->color = c; }, to,
        duration)
        .SetTarget(img);
}
}  // namespace

// Shows slot 1 as the one just filled: the others shrink to 0.5 and take UnselectedColor, while
// slot 1 shakes, settles at 0.75 and takes SelectedColor. Its icon and name come from what
// ShowWeapon last set, so ShowWeapon must have run for the taken weapon first.
void HUD::ShakeItem() {
    // Slot 1 is indexed directly below, so a shorter list must stop here.
    if (Items.size() < 2) {
        engine::Log::Warning("HUD " + Name() + ": fewer than two inventory slots");
        return;
    }
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i == 1) continue;
        engine::SceneObject* slot = Items[i].Item.Get();
        if (!slot) continue;
        engine::Tween::Scale(slot->GetTransform(), 0.5f, 0.3f);
        TintTo(*slot, UnselectedColor, 0.3f);
    }
    ItemStructure& taken = Items[1];
    if (engine::SceneObject* slot = taken.Item.Get()) {
        engine::Transform& t = slot->GetTransform();
        engine::Tween::Sequence()
            .Append(engine::Tween::ShakeScale(t, 0.4f, 1.0f, 10, 90, true))
            .Append(engine::Tween::Scale(t, 0.75f, 0.3f));
        TintTo(*slot, SelectedColor, 0.3f);
    }
    if (engine::Image* icon = taken.ItemIcon.Get()) {
        // Copies the picture already on the pick-up button instead of looking it up again by kind
        // and colour.
        if (const engine::Image* shown = _weaponImg.Get()) icon->SetSprite(shown->Sprite());
        icon->Object().SetActive(true);
    }
    if (engine::Text* name = taken.ItemName.Get()) name->text = ToString(_shownWeapon);
    if (engine::SceneObject* empty = taken.Empty.Get()) empty->SetActive(false);
}
