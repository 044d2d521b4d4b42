/*
 * Stands in for a social SDK by writing one log line.
 */
#include "game/analytics/nuvex/ISocialSdk.h"

#include "engine/core/Log.h"

namespace Nuvex::Interfaces {

void LoggingSocialSdk::Init() { engine::Log::Message("Social SDK: none in this build; nothing to start"); }

}  // namespace Nuvex::Interfaces
