#include "engine/core/Camera.h"

#include "engine/core/Content.h"
#include "engine/core/World.h"

namespace engine {

void Camera::Read(FieldReader& r) {
    r.Field("fieldOfView", fieldOfView);
    r.Field("nearClip", nearClip);
    r.Field("farClip", farClip);
}

Camera* Camera::Main() {
    World* w = World::Current();
    if (!w) return nullptr;
    for (Camera* c : w->FindObjectsOfType<Camera>())
        if (c->Enabled() && c->Object().CompareTag("MainCamera")) return c;
    return nullptr;
}

void PostProcessVolume::Read(FieldReader& r) { r.Field("weight", weight); }

void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<PostProcessVolume>("PostProcessVolume");
}

}  // namespace engine
