#include "game/items/PickingFx.h"

#include "engine/render/RenderComponents.h"

void PickingFx::Read(engine::FieldReader& r) { r.Field("Spriter", Spriter); }

void PickingFx::Start() { Gather(); }

void PickingFx::Gather() {
    _gathered = true;
    Emissioners.clear();
    for (engine::ParticleSystem* ps : Object().GetComponentsInChildren<engine::ParticleSystem>())
        Emissioners.emplace_back(ps);
}

void PickingFx::HidePicked() {
    // A weapon taken in the frame it appeared has not had its first frame yet; its
    // sparks must stop all the same.
    if (!_gathered) Gather();
    for (const auto& h : Emissioners)
        if (engine::ParticleSystem* ps = h.Get()) ps->emissionEnabled = false;
    if (engine::SceneObject* sprite = Spriter.Get()) sprite->SetActive(false);
    GetTransform().SetParent(nullptr, false);
}
