// A healing box: the player who walks into it while it is closed is healed by
// HealingValue (capped by the vitals) and the box opens, shrinking to nothing over 2 s
// where it stands. Only an object tagged "Player" with vitals is healed; the bots'
// behaviour opens boxes through OpenClicked, which heals nobody.
#pragma once

#include <vector>

#include "engine/core/Content.h"

namespace engine {
class Collider;
}

class HealthBoxController : public engine::Component {
public:
    COMPONENT_TYPE("HealthBoxController")
    void Read(engine::FieldReader& r) override;
    void OnTriggerEnter(engine::Collider& other) override;

    std::vector<engine::ObjectRef> IdleVFXs;  // effects running while closed
    std::vector<engine::ObjectRef> OpenVFX;   // shown when opened; entries may be none
    engine::ObjectRef VisualBox;              // the visible box
    int HealingValue = 150;
    bool Opened = false;

    // Opens the box: it leaves DropManager::Healings and shrinks away. `openFromUi` is
    // not used.
    void OpenClicked(bool openFromUi);
};
