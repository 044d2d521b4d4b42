// Runs the session client: placed on a scene object of the start-up scene, it keeps
// that object for the whole run, starts NuvexAnalytics with the "Settings" resource,
// pings every SessionPingTime seconds of real time (on while game time is frozen) and
// turns the application's pause and focus changes into pauses and resumes.
//
// One per World: a second copy destroys its own object when created and does nothing
// else. Without a usable "Settings" resource the run sends nothing: one error says so
// and the client is never started.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class World;
}

namespace Nuvex {

class NuvexBehaviour : public engine::Component {
public:
    COMPONENT_TYPE("Nuvex.NuvexBehaviour")

    static constexpr float SessionPingTime = 10;  // seconds of real time

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;

    // The copy that runs in the current World; null when none does.
    static NuvexBehaviour* Instance();

private:
    engine::Routine SessionPing();

    // `_instance` of the current World: one registry entry per World, not per process.
    static engine::Handle<NuvexBehaviour>& _instance(const engine::World& world);
    bool _duplicate = false;
};

}  // namespace Nuvex
