/*
 * Switches effect objects from their idle look to their opened look: one function stops new
 * particles, the other activates objects, and both do nothing for an empty list.
 */
#include "game/items/ItemEffects.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderComponents.h"

namespace items {

void StopEmission(const std::vector<engine::ObjectRef>& objects) {
    for (const engine::ObjectRef& ref : objects)
        if (engine::SceneObject* o = ref.Get())
            for (engine::ParticleSystem* ps : o->GetComponentsInChildren<engine::ParticleSystem>(true))
                ps->emissionEnabled = false;
}

void ActivateAll(const std::vector<engine::ObjectRef>& objects) {
    for (const engine::ObjectRef& ref : objects)
        if (engine::SceneObject* o = ref.Get()) o->SetActive(true);
}

}  // namespace items
