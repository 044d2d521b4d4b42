// The results panel. For now it records the figures it is opened with; paying money,
// saving the record and the count-up come with the front-end work.
#pragma once

#include "engine/core/Component.h"

class LosePanel : public engine::Component {
public:
    COMPONENT_TYPE("LosePanel")

    void ShowEnd(float lifeTime, int killedCount, int aliveCharacters);

    struct Shown {
        float lifeTime = 0;
        int killedCount = 0;
        int aliveCharacters = 0;  // the place reached
    };
    int ShownCount() const { return _shownCount; }
    const Shown& LastShown() const { return _last; }

private:
    int _shownCount = 0;
    Shown _last;
};
