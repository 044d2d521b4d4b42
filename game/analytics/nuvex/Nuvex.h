// The session tracker: reports a zero session when it starts, then the current session
// on every ping and pause, and starts a new one on every resume. It hears all of that
// through NuvexAnalytics' events, which Init subscribes it to.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/analytics/nuvex/IAnalytics.h"
#include "game/analytics/nuvex/NuvexEvent.h"
#include "game/analytics/nuvex/NuvexSender.h"
#include "game/analytics/nuvex/NuvexSession.h"

namespace Nuvex {

class Nuvex : public Interfaces::IAnalytics {
public:
    Nuvex() = default;
    Nuvex(const Nuvex&) = delete;
    Nuvex& operator=(const Nuvex&) = delete;

    // Makes the sender (with the device's id), subscribes the handlers, sends the zero
    // session and starts the current session at once, so a ping before the first resume
    // reports a real start. A second Init replaces the first's subscriptions.
    void Init(const Settings& settings) override;

    // The level of zero sessions and, once "level" is heard, of the current session.
    std::string Level = "0";

    // Handlers (public for the events; the game calls none of them).
    void SendZeroSession();
    void SendApplicationStart() { SendZeroSession(); }
    void ApplicationPaused();
    void ApplicationResumed();
    void SendSessionPingEventHandler();
    void OnCustomEvent(const std::optional<std::string>& eventName, const std::string& value);

    // For tests and tools: what is being tracked now (null before Init).
    const Events::NuvexSession* CurrentSession() const { return _nuvexSession.get(); }
    const NuvexSender* Sender() const { return _nuvexSender.get(); }

private:
    void SendAlone(const Events::NuvexSession& session) const;

    std::unique_ptr<Events::NuvexSession> _nuvexSession;
    std::unique_ptr<NuvexSender> _nuvexSender;
    // This tracker's handlers on NuvexAnalytics' events; they go with it.
    NuvexEvent<>::Subscription _onPaused, _onResumed, _onPing;
    NuvexEvent<const std::optional<std::string>&, const std::string&>::Subscription _onCustom;
};

}  // namespace Nuvex
