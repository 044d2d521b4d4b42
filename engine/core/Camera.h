// A camera: what the renderer looks through. The main camera is the first enabled
// camera on an active object tagged "MainCamera".
#pragma once

#include "engine/core/Component.h"

namespace engine {

class Camera : public Component {
public:
    const char* TypeName() const override { return "Camera"; }
    void Read(FieldReader& r) override;

    float fieldOfView = 60;    // vertical, degrees
    float nearClip = 0.3f;     // metres
    float farClip = 1000;      // metres

    static Camera* Main();
};

// A post-processing volume; the renderer applies it while enabled.
class PostProcessVolume : public Component {
public:
    const char* TypeName() const override { return "PostProcessVolume"; }
    void Read(FieldReader& r) override;
    float weight = 1;
};

// Registers the engine's own component types for content files.
void RegisterEngineComponents();

}  // namespace engine
