// A display character's walk: on its first frame it sets the Animator's "speed" to 1,
// so a figure standing in a menu or a showcase scene walks on the spot.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"

namespace AIModule {

class Enemy1Custom : public engine::Component {
public:
    COMPONENT_TYPE("AIModule.Enemy1Custom")
    void Read(engine::FieldReader& r) override { r.Field("Anim", Anim); }

    engine::Handle<engine::Animator> Anim;

    void Start() override;
};

}  // namespace AIModule
