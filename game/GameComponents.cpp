#include "game/GameComponents.h"

#include "engine/core/Camera.h"
#include "engine/core/Content.h"

void RegisterGameComponents() {
    engine::RegisterEngineComponents();
}
