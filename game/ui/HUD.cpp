#include "game/ui/HUD.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Content.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/items/BoxController.h"
#include "game/items/WeaponItem.h"
#include "game/player/CharacterController3d.h"

void HUD::Read(engine::FieldReader& r) {
    r.Field("TimeLine", TimeLine);
    r.Field("AliveLabel", AliveLabel);
    r.Field("Default", Default);
    r.Field("Sprites", Sprites);
}

// 60/60 until the roster reports; a roster that generated first (on a map with fewer
// sockets, a smaller count) keeps its own figure.
void HUD::Start() {
    if (_aliveMax == 0) SetAliveText(std::to_string(60) + "/" + std::to_string(60));
}

void HUD::Update() {
    if (!init) {
        init = true;
        realTime = engine::Time::RealTime();
    }
    // A debugging aid: K shows a damage arrow from a random side.
    if (auto* input = GetWorld().GetService<engine::Input>(); input && input->WasPressed(engine::Key::K))
        ShowArrow(GetWorld().GetCosmeticRandom().Range(-180.0f, 180.0f));
    if (engine::Text* t = TimeLine.Get()) t->text = TimerText(engine::Time::RealTime() - realTime);
}

std::string HUD::TimerText(float elapsed) {
    // The tenths are a float remainder rounded half away from zero, so 9.5 and over
    // shows as 10.
    const float tenths = std::fmod(elapsed * 10, 10.0f);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d : %02ld", static_cast<int>(elapsed), std::lround(tenths));
    return buffer;
}

void HUD::UpdateAliveCount(int cur, int max) {
    _aliveCur = cur;
    _aliveMax = max;
    SetAliveText(std::to_string(cur) + "/" + std::to_string(max));
}

void HUD::SetAliveText(std::string text) {
    _aliveText = std::move(text);
    if (engine::Text* t = AliveLabel.Get()) t->text = _aliveText;
}

void HUD::ShowArrow(float angle) { _arrows.push_back(angle); }

void HUD::ShowWeapon(WeaponItem* wit) {
    if (!wit) return;
    _shownWeapon = wit->Weap;
    _shownColor = wit->WeapCol;
    _pickWeaponActive = true;
    _pickWeaponScale = 1;
    _cashedWeapon = engine::Handle<WeaponItem>(wit);
}

WeaponItem* HUD::CachedWeapon() const { return _cashedWeapon.Get(); }

void HUD::HideWeapon() { _pickWeaponActive = false; }

void HUD::PickWeaponClicked() {
    if (WeaponItem* weapon = _cashedWeapon.Get()) weapon->Equip();
    if (CharacterController3d* player = Char.Get()) player->PickItem();
    _pickWeaponScale = 0;
}

void HUD::ShowOpenBox(BoxController* bc) {
    _box = engine::Handle<BoxController>(bc);
    _openBoxActive = true;
}

BoxController* HUD::CachedBox() const { return _box.Get(); }

void HUD::HideOpenBox() { _openBoxActive = false; }

void HUD::PickBoxClicked() {
    if (BoxController* box = _box.Get()) box->OpenClicked(true);
}
