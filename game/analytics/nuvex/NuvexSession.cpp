/*
 * Records a session's start and latest end from the UTC clock and formats them as URL segments.
 * Start and Update each write one time, and GenerateEventPath reads both through the virtual
 * SessionLength.
 */
#include "game/analytics/nuvex/NuvexSession.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/UtcClock.h"
#include "game/analytics/nuvex/DateTimeHelpers.h"

namespace Nuvex::Events {

using Helpers::DateTimeHelpers;

void NuvexSession::Start() { StartTime = engine::UtcNow(); }

void NuvexSession::Update() { CurrentEndTime = engine::UtcNow(); }

std::string NuvexSession::GenerateEventPath(const std::string& apiRoot) const {
    // A session started but never updated still ends at the epoch, so its negative length becomes
    // 0. Started at Unix second 1000 and updated at 1042, it gives "/1000/42/0" at the default
    // level.
    const std::int64_t length = std::max<std::int64_t>(0, DateTimeHelpers::RoundedSeconds(SessionLength()));
    return engine::Str(apiRoot, '/', DateTimeHelpers::UnixTimestamp(StartTime), '/', length, '/',
                       engine::EscapePathSegment(Level));
}

}  // namespace Nuvex::Events
