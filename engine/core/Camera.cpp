/*
 * Reads camera and volume settings from content and picks the main camera by a fresh search on
 * each call.
 */
#include "engine/core/Camera.h"

#include "engine/core/Content.h"
#include "engine/core/World.h"

namespace engine {

void Camera::Read(FieldReader& r) {
    r.Field("FieldOfView", fieldOfView);
    r.Field("NearClip", nearClip);
    r.Field("FarClip", farClip);
}

Camera* Camera::Main() {
    World* w = World::Current();
    if (!w) return nullptr;
    for (Camera* c : w->FindObjectsOfType<Camera>())
        if (c->Enabled() && c->Object().CompareTag("MainCamera")) return c;
    return nullptr;
}

void PostProcessVolume::Read(FieldReader& r) { r.Field("Weight", weight); }

// Must run before content is parsed, as ParseObjectRecipe refuses a component type not yet
// registered.
void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<PostProcessVolume>("PostProcessVolume");
}

}  // namespace engine
