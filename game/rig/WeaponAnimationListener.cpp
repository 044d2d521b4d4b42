/*
 * Turns named animation events into calls, passing the end of a reload on to the PlayerController
 * that was set in the data or found at Start.
 */
#include "game/rig/WeaponAnimationListener.h"

#include "engine/core/Log.h"
#include "game/rig/PlayerController.h"

namespace Tarvik {

void WeaponAnimationListener::Read(engine::FieldReader& r) { r.Field("PlayerController", playerController); }

void WeaponAnimationListener::Start() {
    // A controller set in the data wins over the search.
    if (!playerController)
        playerController = engine::Handle<PlayerController>(Object().GetComponentInParent<PlayerController>());
}

void WeaponAnimationListener::HolderChanged() { engine::Log::Message("Holder changed!"); }

void WeaponAnimationListener::ReloadingEnded() {
    if (PlayerController* pc = playerController.Get())
        pc->EndReloading();
    else
        engine::Log::Warning("No player controller geted!");
    // Logged in both cases, even when there was no controller to tell.
    engine::Log::Message("Reloading ended!");
}

void WeaponAnimationListener::OnAnimationEvent(std::string_view name) {
    // The match is exact and case-sensitive; other names are ignored without a message.
    if (name == "HolderChanged") HolderChanged();
    else if (name == "ReloadingEnded") ReloadingEnded();
}

}  // namespace Tarvik
