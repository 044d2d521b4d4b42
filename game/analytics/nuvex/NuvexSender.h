// Sends session pings: one HTTP GET per session, not awaited, through the World's
// HttpClient. The URL is Url + "event/" + AppId + "/" + device id, then the session's
// own segments; the application and device ids are escaped as one path segment each.
// A failed ping is logged and forgotten: no retry, no queue.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/analytics/nuvex/INuvexEventPathGenerator.h"
#include "game/analytics/nuvex/Settings.h"

namespace Nuvex {

class NuvexSender {
public:
    static constexpr std::chrono::seconds SendTimeout{10};

    NuvexSender(std::string userId, Settings settings);

    // Url + "event/" + escaped AppId + "/" + escaped device id.
    std::string ApiRoot() const;
    // One ping per event, in order. Null entries are skipped.
    void SendEvents(const std::vector<const Interfaces::INuvexEventPathGenerator*>& events) const;
    // One GET of `uri`; `complete` gets the outcome in a later frame. Without an
    // HttpClient in the World (runs that send nothing) it fails in place.
    static void PingUri(const std::string& uri, std::function<void(bool)> complete);

    const std::string& UserId() const { return _userId; }

private:
    std::string _userId;
    Settings _settings;
};

}  // namespace Nuvex
