#include "game/frontend/LosePanel.h"

#include "engine/core/Log.h"

void LosePanel::ShowEnd(float lifeTime, int killedCount, int aliveCharacters) {
    ++_shownCount;
    _last = {lifeTime, killedCount, aliveCharacters};
    engine::Log::Message(engine::Str("Results: place ", aliveCharacters, ", kills ", killedCount,
                                     ", survived ", lifeTime, " s"));
}
