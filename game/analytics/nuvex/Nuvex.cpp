#include "game/analytics/nuvex/Nuvex.h"

#include "engine/core/Log.h"
#include "engine/platform/DeviceId.h"
#include "game/analytics/nuvex/DefaultEvents.h"
#include "game/analytics/nuvex/NuvexAnalytics.h"
#include "game/analytics/nuvex/ZeroNuvexSession.h"

namespace Nuvex {

using engine::Log;

void Nuvex::Init(const Settings& settings) {
    Log::Message("Nuvex initializing");
    _nuvexSender = std::make_unique<NuvexSender>(engine::DeviceUniqueIdentifier(), settings);
    // Assigning replaces (unsubscribes) what an earlier Init subscribed.
    _onPaused = NuvexAnalytics::OnApplicationPaused().Subscribed([this] { ApplicationPaused(); });
    _onResumed = NuvexAnalytics::OnApplicationResumed().Subscribed([this] { ApplicationResumed(); });
    _onCustom = NuvexAnalytics::OnCustomEvent().Subscribed(
        [this](const std::optional<std::string>& name, const std::string& value) { OnCustomEvent(name, value); });
    _onPing = NuvexAnalytics::OnSessionPingEvent().Subscribed([this] { SendSessionPingEventHandler(); });
    SendZeroSession();
    _nuvexSession = std::make_unique<Events::NuvexSession>();
    // Started here rather than left unset: a ping before the first resume then tells
    // how long the run has gone on, not a length since 1970.
    _nuvexSession->Start();
}

void Nuvex::SendAlone(const Events::NuvexSession& session) const {
    if (_nuvexSender) _nuvexSender->SendEvents({&session});
}

void Nuvex::SendZeroSession() {
    Events::ZeroNuvexSession zero;
    zero.Level = Level;
    zero.Start();
    zero.Update();
    SendAlone(zero);
}

void Nuvex::ApplicationPaused() {
    if (!_nuvexSession) {
        Log::Message("Nuvex session empty on pause!");
        return;
    }
    _nuvexSession->Update();
    SendAlone(*_nuvexSession);
}

void Nuvex::ApplicationResumed() {
    // The session closed by the pause was reported then; this one starts afresh.
    _nuvexSession = std::make_unique<Events::NuvexSession>();
    _nuvexSession->Start();
}

void Nuvex::SendSessionPingEventHandler() {
    if (!_nuvexSession) {
        Log::Message("SessionPing: Nuvex session empty!");
        return;
    }
    _nuvexSession->Update();
    SendAlone(*_nuvexSession);
}

void Nuvex::OnCustomEvent(const std::optional<std::string>& eventName, const std::string& value) {
    if (!eventName || !_nuvexSession || *eventName != DefaultEvents::Level) return;
    Level = value;
    _nuvexSession->Level = value;
}

}  // namespace Nuvex
