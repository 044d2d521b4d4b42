// A loot box. The player opens it with the HUD's open-box button, offered while the
// player stands in its trigger volume and the box is closed; a bot opens it from its
// behaviour. Opening drops one weapon, drawn from PossibleWeapons, a unit above the box.
// Closed (idle effects, ClosedPart) -> open (OpenPart, open effects) for the rest of
// the match.
#pragma once

#include <vector>

#include "engine/core/Content.h"

namespace engine {
class Collider;
}

class BoxController : public engine::Component {
public:
    COMPONENT_TYPE("BoxController")
    void Read(engine::FieldReader& r) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    std::vector<engine::ObjectRef> IdleVFXs;           // effects running while closed
    std::vector<engine::TemplateRef> PossibleWeapons;  // weapon templates (WeaponItems)
    std::vector<engine::ObjectRef> OpenVFX;            // shown when opened; entries may be none
    engine::ObjectRef ClosedPart, OpenPart;            // the two looks
    bool Opened = false;

    // Opens the box and drops a weapon. It does not test Opened: each call drops
    // another, and its callers open only closed boxes. `openFromUi` hides the button.
    void OpenClicked(bool openFromUi);
};
