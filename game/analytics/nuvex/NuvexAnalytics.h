// The session client's entry point: static operations that raise its events, and
// the list of analytics back ends that Init starts (one Nuvex tracker by default).
//
// The state behind these statics (settings, back ends, handler lists, social SDK)
// belongs to the current World, like every registry in the game, so two Worlds never
// hear each other's pauses. Without a current World there is one per thread.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/analytics/nuvex/IAnalytics.h"
#include "game/analytics/nuvex/ISocialSdk.h"
#include "game/analytics/nuvex/NuvexEvent.h"
#include "game/analytics/nuvex/Settings.h"

namespace Nuvex {

class NuvexAnalytics {
public:
    using CustomEventType = NuvexEvent<const std::optional<std::string>&, const std::string&>;

    // Stores the settings, starts every back end in Analytics in order, then the social SDK.
    static void Init(const Settings& settings);

    static void ApplicationPaused();   // logged, then OnApplicationPaused
    static void ApplicationResumed();  // logged, then OnApplicationResumed
    static void ApplicationStarted();  // logged, then OnApplicationStarted (nothing listens)
    static void SessionPingEvent();    // OnSessionPingEvent, not logged (every 10 s)
    // Raises OnCustomEvent; a null name is passed on as such.
    static void CustomEvent(std::optional<std::string> eventName, std::string value);
    // CustomEvent("level", the level's decimal text).
    static void SetLevel(int level);

    static NuvexEvent<>& OnApplicationPaused();
    static NuvexEvent<>& OnApplicationStarted();
    static NuvexEvent<>& OnApplicationResumed();
    static NuvexEvent<>& OnSessionPingEvent();
    static CustomEventType& OnCustomEvent();

    // The back ends; made with one new Nuvex in it.
    static std::vector<std::unique_ptr<Interfaces::IAnalytics>>& Analytics();
    // The settings of the last Init; empty before one.
    static const std::optional<Settings>& CurrentSettings();
    // Replaces the social SDK started by Init (the default logs and does nothing).
    static void SetSocialSdk(std::unique_ptr<Interfaces::ISocialSdk> sdk);
};

}  // namespace Nuvex
