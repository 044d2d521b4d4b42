// Holds the match interface so any component can reach it. All references are set
// on the scene object.
#pragma once

#include "engine/core/Content.h"
#include "game/core/Singleton.h"

class HUD;
class LosePanel;
namespace UI::MiniMap {
class MinimapController;
}
namespace UI::DeathBar {
class DeathBarController;
}

namespace UI {

class UIManager : public Singleton<UIManager> {
public:
    COMPONENT_TYPE("UI.UIManager")
    void Read(engine::FieldReader& r) override;

    engine::Handle<LosePanel> Lose;  // read by nothing; the match uses its own panel
    engine::Handle<HUD> Hud;
    engine::ObjectRef Input;         // read by nothing
    engine::Handle<MiniMap::MinimapController> Map;
    engine::Handle<DeathBar::DeathBarController> DeathBar;

    // The match's HUD, or null outside a match.
    static ::HUD* CurrentHud();
};

}  // namespace UI
