// Small helpers the bots' behaviours share.
#pragma once

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "game/ai/AIController.h"

namespace AIModule {

// Squared distance on the ground plane: the behaviours' reach ignores height.
inline float HorizontalDistance2(const engine::Vec3& a, const engine::Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A behaviour's trace line, written only with the brain's debug switch on.
inline void DebugLog(const std::string& text) {
    if (AIController::DEBUG_MODE) engine::Log::Message(text);
}

}  // namespace AIModule
