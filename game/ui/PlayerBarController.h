// The bar over a character's head. For now it keeps its fill and name; following the
// character and facing the camera come with the interface work.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace UI::DeathBar {

class PlayerBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.PlayerBarController")

    void UpdateBar(float coef) { _lastCoef = coef; }
    void SetName(const std::string& name) { _name = name; }

    float Fill() const { return _lastCoef; }
    const std::string& ShownName() const { return _name; }

private:
    float _lastCoef = 0;
    std::string _name;
};

}  // namespace UI::DeathBar
