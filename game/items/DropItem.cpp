/*
 * Takes an item out of play in order: it leaves DropManager's list first, and only then is its
 * object destroyed.
 */
#include "game/items/DropItem.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/items/DropManager.h"

void DropItem::Pick(AIModule::EnemyController& /*en*/) {
    Picked = true;
    engine::Log::Message("PIcked object:" + Name());
    if (DropManager* drops = DropManager::Instance()) drops->RemoveDrop(Object().Ref());
    GetWorld().Destroy(&Object());
}
