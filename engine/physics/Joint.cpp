/*
 * Enabling the component registers it with its world's physics service, and disabling or
 * destroying it takes it out; the service alone makes the constraint.
 */
#include "engine/physics/Joint.h"

#include <algorithm>
#include <utility>

#include "engine/core/Content.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::Impl;

Joint::~Joint() {
    // Unregistering clears `_physics`, so a joint disabled before its destruction is not taken out
    // twice.
    if (_physics) _physics->UnregisterJoint(*this);
}

void Joint::Read(FieldReader& r) {
    r.Field("ConnectedBody", connectedBody);
    r.Field("Anchor", anchor);
    for (auto [name, value] : {std::pair{"SwingLimit", &swingLimit}, std::pair{"TwistLimit", &twistLimit}})
        if (r.Field(name, *value) && !(*value >= 0 && *value <= 180)) {
            r.Error(name, "must be 0..180 degrees");
            *value = std::clamp(*value, 0.0f, 180.0f);
        }
}

void Joint::OnEnable() {
    if (Impl* p = Impl::Of(GetWorld())) p->RegisterJoint(*this);
}

void Joint::OnDisable() {
    if (_physics) _physics->UnregisterJoint(*this);
}

// A link exists from registration on, its constraint only once both bodies do.
bool Joint::Linked() const { return _link && _link->constraint; }

}  // namespace engine
