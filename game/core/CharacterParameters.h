// The vitals of every character: health, kills and name. Damage, death, healing and
// the zone checker come with the combat work; the roster and the match already read
// these fields.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Content.h"

class CharacterParameters : public engine::Component {
public:
    COMPONENT_TYPE("CharacterParameters")
    void Read(engine::FieldReader& r) override;

    static inline bool DEBUG_MODE = false;

    int BaseHealth = 100;
    float CurrentHealth = 100;
    bool IsEnemy = true;  // false only on the player's template
    std::string CharacterName;
    int Kills = 0;
    float AccuracyModifier = 1;

    // Sets the "dance" trigger on the character's animation.
    void ShowWinDance();
    int WinDances() const { return _winDances; }

private:
    int _winDances = 0;
};
