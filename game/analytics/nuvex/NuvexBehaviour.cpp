/*
 * Ties one component per World to the analytics client. Awake claims the World's slot and passes
 * the loaded settings to NuvexAnalytics::Init, and Start then launches the ping loop. Focus
 * changes are routed through the pause callback, so both end in the same paused or resumed event.
 * A copy that finds the slot taken marks itself in Awake, and the later callbacks test that mark.
 */
#include "game/analytics/nuvex/NuvexBehaviour.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/analytics/nuvex/NuvexAnalytics.h"
#include "game/analytics/nuvex/Settings.h"

namespace Nuvex {

using engine::Log;
using engine::Str;

namespace {
struct InstanceEntry {
    engine::Handle<NuvexBehaviour> instance;
};

const char* TrueFalse(bool flag) { return flag ? "True" : "False"; }
}  // namespace

// Returns a reference into the World's own storage, so Awake's assignment through it is what
// registers the running copy.
engine::Handle<NuvexBehaviour>& NuvexBehaviour::_instance(const engine::World& world) {
    return world.Local<InstanceEntry>().instance;
}

NuvexBehaviour* NuvexBehaviour::Instance() {
    const engine::World* world = engine::World::Current();
    return world ? _instance(*world).Get() : nullptr;
}

void NuvexBehaviour::Awake() {
    engine::Handle<NuvexBehaviour>& instance = _instance(GetWorld());
    if (instance.Get()) {
        // Set as well as asking for destruction, so that a callback still reaching this copy
        // raises no events.
        _duplicate = true;
        GetWorld().Destroy(&Object());
        return;
    }
    instance = engine::Handle<NuvexBehaviour>(this);
    GetWorld().MarkSurviveLoads(&Object());
    std::string why;
    if (std::optional<Settings> settings = Settings::Get(&why)) {
        NuvexAnalytics::Init(*settings);
    } else {
        Log::Error(Str("Nuvex: no usable \"", Settings::SettingsAssetName, "\" resource (", why,
                       "); session pings are off for this run"));
    }
}

void NuvexBehaviour::Start() {
    if (!_duplicate) StartRoutine(SessionPing());
}

engine::Routine NuvexBehaviour::SessionPing() {
    while (true) {
        // The wait comes before the ping, so the first ping is raised 10 s after Start and the
        // second about 10 s later.
        co_await engine::Wait::RealSeconds(SessionPingTime);
        NuvexAnalytics::SessionPingEvent();
    }
}

void NuvexBehaviour::OnApplicationFocus(bool hasFocus) {
    if (_duplicate) return;
    Log::Message(Str("NuvexBehaviour -> OnApplicationFocus: ", TrueFalse(hasFocus)));
    // The flag is inverted: losing focus (false) arrives as paused = true.
    OnApplicationPause(!hasFocus);
}

void NuvexBehaviour::OnApplicationPause(bool paused) {
    if (_duplicate) return;
    Log::Message(Str("NuvexBehaviour -> OnApplicationPause: ", TrueFalse(paused)));
    if (paused)
        NuvexAnalytics::ApplicationPaused();
    else
        NuvexAnalytics::ApplicationResumed();
}

}  // namespace Nuvex
