/*
 * Ties each socket field to its key in the scene data. The quoted strings are what the reader is
 * given, so a member can be renamed freely, but a changed string no longer matches data saved
 * under the old key.
 */
#include "game/rig/WeaponContainer.h"

#include "engine/core/Content.h"

namespace Tarvik {

void WeaponContainer::Read(engine::FieldReader& r) {
    r.Field("SleeveSocket", sleeveSocket);
    r.Field("SleeveSocketsAdditional", sleeveSocketsAdditional);
    r.Field("Holder", holder);
    r.Field("HoldersAdditional", holdersAdditional);
    r.Field("HolderSocket", holderSocket);
    r.Field("HolderAdditionalSockets", holderAdditionalSockets);
    r.Field("FireSocket", fireSocket);
    r.Field("FireSocketsAdditional", fireSocketsAdditional);
    r.Field("Trigger", trigger);
    r.Field("TriggersAdditional", triggersAdditional);
    r.Field("Legs", legs);
    r.Field("Bullets", bullets);
    r.Field("LeftHandPosition", leftHandPosition);
    r.Field("RightHandPosition", rightHandPosition);
    // The socket that WeaponComponentContainer::GetLeftHolderHand returns.
    r.Field("HolderReloadingPosition", holderReloadingPosition);
    r.Field("HolderReloadingPositionAdditional", holderReloadingPositionAdditional);
}

}  // namespace Tarvik
