/*
 * Turns sessions into HTTP GETs that nobody waits for. SendEvents builds the common root once,
 * lets each event append its own segments, and hands every result to PingUri. PingUri finds the
 * current World's HttpClient on each call and reports the outcome through the log and an optional
 * callback.
 */
#include "game/analytics/nuvex/NuvexSender.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/HttpClient.h"

namespace Nuvex {

using engine::Log;
using engine::Str;

NuvexSender::NuvexSender(std::string userId, Settings settings)
    : _userId(std::move(userId)), _settings(std::move(settings)) {}

std::string NuvexSender::ApiRoot() const {
    // Url is joined without adding a separator, while the two ids are escaped so that a slash
    // inside one cannot add a path segment.
    return Str(_settings.Url, "event/", engine::EscapePathSegment(_settings.AppId), '/',
               engine::EscapePathSegment(_userId));
}

void NuvexSender::SendEvents(const std::vector<const Interfaces::INuvexEventPathGenerator*>& events) const {
    Log::Message("Nuvex sending events");
    const std::string apiRoot = ApiRoot();
    // The callback does nothing because PingUri already logs the outcome.
    for (const Interfaces::INuvexEventPathGenerator* e : events)
        if (e) PingUri(e->GenerateEventPath(apiRoot), [](bool) {});
}

void NuvexSender::PingUri(const std::string& uri, std::function<void(bool)> complete) {
    Log::Message("Sending ping to " + uri);
    engine::World* world = engine::World::Current();
    engine::HttpClient* http = world ? world->GetService<engine::HttpClient>() : nullptr;
    if (!http) {
        // Here the callback runs before PingUri returns, so a caller must not count on it coming
        // later. The test matters because calling an empty std::function throws.
        if (complete) complete(false);
        Log::Message("Failed to ping nuvex " + uri + ": this run sends no HTTP requests");
        return;
    }
    // The completion holds copies only: it may run after the sender is gone.
    http->Get(uri, static_cast<int>(SendTimeout.count()),
              [uri, complete = std::move(complete)](const engine::HttpResult& result) {
                  if (result.Failed()) {
                      if (complete) complete(false);
                      Log::Message("Failed to ping nuvex " + uri + ": " + result.error);
                  } else {
                      Log::Message("Pinged nuvex event");
                      if (complete) complete(true);
                  }
              });
}

}  // namespace Nuvex
