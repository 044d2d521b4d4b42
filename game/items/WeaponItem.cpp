/*
 * Turns a weapon on the ground into one in a character's hands. Entering the trigger records the
 * player and has the HUD offer the item; the player's Equip then works from that record, while the
 * bot's Equip gets its taker as an argument. Both check what they need, detach the ground effects,
 * bind the weapon to its holder and end by disabling the trigger and this component.
 */
#include "game/items/WeaponItem.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/ai/EnemyController.h"
#include "game/core/CharacterParameters.h"
#include "game/core/UIManager.h"
#include "game/items/DropManager.h"
#include "game/items/PickingFx.h"
#include "game/player/CharacterController3d.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"

void WeaponItem::Read(engine::FieldReader& r) {
    r.Field("PickingFx", PickingFx);
    r.Field("Col", Col);
    r.Field("AnimatedWeap", AnimatedWeap);
    r.Field("PickVFX", PickVFX);
    r.Field("Weap", Weap);
    r.Field("WeapCol", WeapCol);
}

// Copies of one template get suffixes drawn apart, so now and then two share a name.
void WeaponItem::Start() {
    const int suffix = GetWorld().GetRandom().Range(1, 10000);
    Object().SetName(Object().Name() + std::to_string(suffix));
}

// Picked is not consulted: a weapon a bot has reserved still offers itself.
void WeaponItem::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag("Player")) return;
    _player = other.Object().Ref();
    if (HUD* hud = UI::UIManager::CurrentHud()) hud->ShowWeapon(this);
}

void WeaponItem::OnTriggerExit(engine::Collider& other) {
    if (!other.Object().CompareTag("Player")) return;
    // _player stays set after leaving, so Equip still has a taker if it is called then.
    if (HUD* hud = UI::UIManager::CurrentHud()) hud->HideWeapon();
}

void WeaponItem::LeaveTheGround() {
    if (engine::SceneObject* fx = PickVFX.Get()) {
        fx->SetActive(true);
        fx->GetTransform().SetParent(nullptr, true);
    }
    if (engine::SceneObject* copy = AnimatedWeap.Get()) copy->GetTransform().SetParent(nullptr, true);
    // The leading :: is needed: inside the class the member PickingFx hides the type of that name.
    if (::PickingFx* glow = PickingFx.Get()) glow->HidePicked();
    // After the detaching, so the reset does not resize what has just left the weapon.
    GetTransform().SetLocalScale(engine::Vec3(1));
}

void WeaponItem::Equip() {
    engine::SceneObject* player = _player.Get();
    CharacterController3d* controller = player ? player->GetComponent<CharacterController3d>() : nullptr;
    WeaponController* weapon = Object().GetComponent<WeaponController>();
    // Checked before anything changes: a refused weapon keeps its glow, its trigger and its place
    // in Guns.
    if (!controller || !weapon) {
        engine::Log::Error("WeaponItem " + Name() + ": " +
                           (!controller ? "no player has come to take it" : "no WeaponController on it"));
        return;
    }
    LeaveTheGround();
    weapon->SetCharacter(controller, player->GetComponent<CharacterParameters>());
    if (engine::SceneObject* copy = AnimatedWeap.Get()) {
        copy->SetActive(true);
        controller->AnimateWeapon(copy->GetTransform());
    }
    controller->SetWeapon(weapon, true);
    if (engine::Collider* col = Col.Get()) col->SetEnabled(false);
    Picked = true;
    if (DropManager* drops = DropManager::Instance()) drops->GunPicked(Object().Ref());
    // Autopilot tests Enabled() before it goes for an item or presses its button, so this takes
    // the weapon out of its choices.
    SetEnabled(false);
}

void WeaponItem::Equip(AIModule::EnemyController& en) {
    WeaponController* weapon = Object().GetComponent<WeaponController>();
    if (!weapon) {
        engine::Log::Error("WeaponItem " + Name() + ": no WeaponController on it");
        return;
    }
    LeaveTheGround();
    weapon->SetCharacter(&en, en.Object().GetComponent<CharacterParameters>());
    // The copy no longer hangs under the weapon, so it would be left behind in the scene if it
    // were not hidden.
    if (engine::SceneObject* copy = AnimatedWeap.Get()) copy->SetActive(false);
    en.SetWeapon(weapon, true);
    if (engine::Collider* col = Col.Get()) col->SetEnabled(false);
    SetEnabled(false);
}

void WeaponItem::SetPicked(engine::ObjectRef owner) {
    Owner = owner;
    Picked = true;
}
