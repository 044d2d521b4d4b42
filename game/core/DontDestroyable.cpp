/*
 * Hands its object to the world's survive-loads marking in Start.
 */
#include "game/core/DontDestroyable.h"

#include "engine/core/World.h"

void DontDestroyable::Start() { GetWorld().MarkSurviveLoads(&Object()); }
