/*
 * Hands its object to the world's survive-loads marking already in Awake.
 */
#include "game/core/GameCore.h"

#include "engine/core/World.h"

void GameCore::Awake() { GetWorld().MarkSurviveLoads(&Object()); }
