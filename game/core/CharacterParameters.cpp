#include "game/core/CharacterParameters.h"

void CharacterParameters::Read(engine::FieldReader& r) {
    r.Field("BaseHealth", BaseHealth);
    r.Field("CurrentHealth", CurrentHealth);
    r.Field("IsEnemy", IsEnemy);
    r.Field("CharacterName", CharacterName);
    r.Field("AccuracyModifier", AccuracyModifier);
}

void CharacterParameters::ShowWinDance() { ++_winDances; }
