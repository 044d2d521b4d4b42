// What the loading screen and the matchmaking screen share: a text that gains a dot
// every few tenths of a second and an icon that pulses and rocks every frame. Not a
// component of its own: LoaderIdle and LobbyLoaderIdle derive from it.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"

class IdleAnimation : public engine::Component {
public:
    // Reads the animation's fields; derived screens read theirs after.
    void Read(engine::FieldReader& r) override;
    // The icon's pulse and rocking, by game frame time.
    void Update() override;

    // One step of the icon's animation by `dt` seconds. The scale bound test reads the
    // new x scale; the angle test reads the local z angle in [0, 360), so a step back
    // below 0 reads as about 359 and counts as under the lower bound.
    void StepIcon(float dt);

    bool IconGrowing() const { return _iconIncrSize; }
    bool IconTurningForward() const { return _iconIncrRotat; }

protected:
    // Starts the dots on `_loadingLabel`: `base`, then one to three dots, each shown for
    // `_addDotDelay` seconds of game time, round and round until stopped.
    void StartDots(std::string base);
    void StopDots();
    engine::Text* Label() const { return _loadingLabel.Get(); }

    engine::Handle<engine::Text> _loadingLabel;
    engine::ObjectRef _iconTransf;
    bool _iconIncrSize = false;
    engine::Vec2 _iconSize{0.95f, 1.05f};  // x: lower, y: upper scale
    float _sizeSpeed = 0.4f;               // scale units a second
    bool _iconIncrRotat = false;
    engine::Vec2 _iconRotates{5, 22};      // x: lower, y: upper, degrees about z
    float _iconRotateSpeed = 10;           // degrees a second
    float _addDotDelay = 0.3f;             // seconds each text of the dots stays

private:
    engine::Routine Dots(std::string base, float delay);

    engine::RoutineHandle _dots;
};
