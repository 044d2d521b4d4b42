/*
 * Sets one animator parameter at start, or logs a warning naming the object without an animator.
 */
#include "game/ai/Enemy1Custom.h"

#include "engine/core/Log.h"

namespace AIModule {

void Enemy1Custom::Start() {
    if (engine::Animator* anim = Anim.Get())
        anim->SetFloat("speed", 1);
    else
        engine::Log::Warning("Attention! There is no animator attached to :" + Name());
}

}  // namespace AIModule
