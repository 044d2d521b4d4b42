/*
 * Heals first and opens second: the trigger handler adds the health, then OpenClicked sets Opened,
 * which turns away later entries, and swaps the effects.
 */
#include "game/items/HealthBoxController.h"

#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/core/CharacterParameters.h"
#include "game/items/DropManager.h"
#include "game/items/ItemEffects.h"

void HealthBoxController::Read(engine::FieldReader& r) {
    r.Field("IdleVFXs", IdleVFXs);
    r.Field("OpenVFX", OpenVFX);
    r.Field("VisualBox", VisualBox);
    r.Field("HealingValue", HealingValue);
}

void HealthBoxController::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag("Player") || Opened) return;
    CharacterParameters* vitals = other.Object().GetComponent<CharacterParameters>();
    // A tagged object without vitals leaves the box closed, so it is not used up.
    if (!vitals) return;
    vitals->AddHealth(static_cast<float>(HealingValue));
    OpenClicked(false);
}

void HealthBoxController::OpenClicked(bool /*openFromUi*/) {
    Opened = true;
    items::StopEmission(IdleVFXs);
    // HealingBoxes keeps its entry, so a reader of that list has to test Opened.
    if (DropManager* drops = DropManager::Instance()) drops->RemoveHealing(Object().Ref());
    items::ActivateAll(OpenVFX);
    if (engine::SceneObject* box = VisualBox.Get()) engine::Tween::Scale(box->GetTransform(), 0.0f, 2.0f);
}
