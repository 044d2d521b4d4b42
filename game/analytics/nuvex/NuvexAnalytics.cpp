/*
 * Relays application moments to subscribed back ends, with the events, settings, back ends and
 * social SDK kept in one State per World. Every static method reaches that state through Here, so
 * switching the current World switches subscribers too. The Nuvex tracker subscribes only inside
 * its own Init, so events raised before NuvexAnalytics::Init do not reach it.
 */
#include "game/analytics/nuvex/NuvexAnalytics.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/analytics/nuvex/DefaultEvents.h"
#include "game/analytics/nuvex/Nuvex.h"

namespace Nuvex {

using engine::Log;

namespace {
// Events first: the back ends unsubscribe from them as they go.
struct State {
    NuvexEvent<> OnApplicationPaused;
    NuvexEvent<> OnApplicationStarted;
    NuvexEvent<> OnApplicationResumed;
    NuvexEvent<> OnSessionPingEvent;
    NuvexAnalytics::CustomEventType OnCustomEvent;
    std::optional<Settings> _settings;
    std::unique_ptr<Interfaces::ISocialSdk> socialSdk = std::make_unique<Interfaces::LoggingSocialSdk>();
    // A fresh state already holds one Nuvex tracker, idle until Init. Keep this member below the
    // events, because members are destroyed in reverse order.
    std::vector<std::unique_ptr<Interfaces::IAnalytics>> Analytics = Made();

    static std::vector<std::unique_ptr<Interfaces::IAnalytics>> Made() {
        std::vector<std::unique_ptr<Interfaces::IAnalytics>> list;
        list.push_back(std::make_unique<Nuvex>());
        return list;
    }
};

// Without a current World each thread gets its own fallback state, so handlers subscribed on one
// thread are not heard from another.
State& Here() {
    if (engine::World* world = engine::World::Current()) return world->Local<State>();
    thread_local State withoutWorld;
    return withoutWorld;
}
}  // namespace

void NuvexAnalytics::Init(const Settings& settings) {
    Log::Message("Initializing Nuvex");
    State& s = Here();
    // Stored before the loop, since the back ends are given this copy and not the caller's object.
    s._settings = settings;
    // By index: a back end added by another's Init is started too, and no iterator is
    // held across a call that may grow the list.
    for (std::size_t i = 0; i < s.Analytics.size(); ++i)
        if (s.Analytics[i]) s.Analytics[i]->Init(*s._settings);
    Log::Message("Nuvex: initializing the social SDK");
    if (s.socialSdk) s.socialSdk->Init();
}

void NuvexAnalytics::ApplicationPaused() {
    Log::Message("NuvexAnalytics -> ApplicationPaused");
    if (OnApplicationPaused().HasSubscribers()) OnApplicationPaused().Raise();
}

void NuvexAnalytics::ApplicationResumed() {
    Log::Message("NuvexAnalytics -> ApplicationResumed");
    OnApplicationResumed().Raise();
}

// The Nuvex tracker does not subscribe to this event; it sends its zero session from its own Init
// instead.
void NuvexAnalytics::ApplicationStarted() {
    Log::Message("NuvexAnalytics -> ApplicationStarted");
    OnApplicationStarted().Raise();
}

void NuvexAnalytics::SessionPingEvent() { OnSessionPingEvent().Raise(); }

// An absent name is passed on as it is, and the Nuvex tracker ignores it.
void NuvexAnalytics::CustomEvent(std::optional<std::string> eventName, std::string value) {
    OnCustomEvent().Raise(eventName, value);
}

// SetLevel(7) raises "level" with "7", which the tracker stores for itself and for its current
// session. Call it after Init, or the tracker misses the level.
void NuvexAnalytics::SetLevel(int level) { CustomEvent(std::string(DefaultEvents::Level), std::to_string(level)); }

NuvexEvent<>& NuvexAnalytics::OnApplicationPaused() { return Here().OnApplicationPaused; }
NuvexEvent<>& NuvexAnalytics::OnApplicationStarted() { return Here().OnApplicationStarted; }
NuvexEvent<>& NuvexAnalytics::OnApplicationResumed() { return Here().OnApplicationResumed; }
NuvexEvent<>& NuvexAnalytics::OnSessionPingEvent() { return Here().OnSessionPingEvent; }
NuvexAnalytics::CustomEventType& NuvexAnalytics::OnCustomEvent() { return Here().OnCustomEvent; }

// The list can be changed by the caller: a back end added before Init is started by it, one added
// later waits for the next Init, and null entries are skipped.
std::vector<std::unique_ptr<Interfaces::IAnalytics>>& NuvexAnalytics::Analytics() { return Here().Analytics; }

const std::optional<Settings>& NuvexAnalytics::CurrentSettings() { return Here()._settings; }

// This only swaps the object; the new SDK starts at the next Init, and null means none is started.
void NuvexAnalytics::SetSocialSdk(std::unique_ptr<Interfaces::ISocialSdk> sdk) { Here().socialSdk = std::move(sdk); }

}  // namespace Nuvex
