/*
 * Offers a loot box to the player and carries out its opening. The trigger handlers show and hide
 * the HUD button while the box is closed. OpenClicked then swaps the looks and effects, draws a
 * weapon and registers it with DropManager, so that closest-weapon searches can find it.
 */
#include "game/items/BoxController.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/core/UIManager.h"
#include "game/items/DropManager.h"
#include "game/items/ItemEffects.h"
#include "game/ui/HUD.h"

void BoxController::Read(engine::FieldReader& r) {
    r.Field("IdleVFXs", IdleVFXs);
    r.Field("PossibleWeapons", PossibleWeapons);
    r.Field("OpenVFX", OpenVFX);
    r.Field("ClosedPart", ClosedPart);
    r.Field("OpenPart", OpenPart);
}

void BoxController::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag("Player") || Opened) return;
    if (HUD* hud = UI::UIManager::CurrentHud()) hud->ShowOpenBox(this);
}

void BoxController::OnTriggerExit(engine::Collider& other) {
    // An opened box no longer touches the HUD, so walking away from it cannot hide a button shown
    // for another box.
    if (!other.Object().CompareTag("Player") || Opened) return;
    if (HUD* hud = UI::UIManager::CurrentHud()) hud->HideOpenBox();
}

void BoxController::OpenClicked(bool openFromUi) {
    Opened = true;
    if (openFromUi)
        if (HUD* hud = UI::UIManager::CurrentHud()) hud->HideOpenBox();
    items::StopEmission(IdleVFXs);
    items::ActivateAll(OpenVFX);
    if (PossibleWeapons.empty()) {
        engine::Log::Error("BoxController " + Name() + ": no PossibleWeapons to drop");
    } else {
        // Uses up one draw of the world's random stream; the test above keeps it from an empty
        // list.
        const engine::TemplateRef& pick = GetWorld().GetRandom().Pick(PossibleWeapons);
        const engine::Transform& t = GetTransform();
        if (engine::SceneObject* gun = GetWorld().Instantiate(pick.name, t.Position() + engine::kUp, t.Rotation()))
            if (DropManager* drops = DropManager::Instance()) drops->AddGun(gun->Ref());
    }
    // The look changes even if no weapon was dropped.
    if (engine::SceneObject* closed = ClosedPart.Get()) closed->SetActive(false);
    if (engine::SceneObject* open = OpenPart.Get()) open->SetActive(true);
}
