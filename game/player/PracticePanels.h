// The tutorial's two joystick lessons: RotateHorizontalPanel asks the player to turn
// (the "Horizontal" axis), RotateVerticalPanel to walk (the "Vertical" axis). Each
// counts axis-seconds of input in either direction, fills its bar and shows the
// percentage; once enough has been given it reports to the tutorial every frame until
// the tutorial hides it. A hand picture pulses while nobody touches the screen and
// shows the swipe while a finger is down. The panels only measure: the player
// controller moves the character.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "engine/tween/TweenHandle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class TutorialManager;

class PracticePanel : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    engine::ObjectRef Hand;             // the hand hint picture
    engine::SequenceHandle scaleSeq;    // the hand's idle pulse
    engine::SequenceHandle moveSeq;     // the hand's swipe
    float NeedHorizontal = 5;           // axis-seconds needed to pass
    float CurrentHorizontal = 5;        // axis-seconds still missing
    engine::Handle<engine::Image> Filler;
    engine::Handle<engine::Text> DoneLabel;
    bool scaling = false;               // the idle pulse plays
    engine::Handle<TutorialManager> Manager;

    // One frame of axis value `a` over `dt` seconds: the measure, the bar, the label.
    void Measure(float a, float dt);
    // 0..1 of the input needed.
    float Progress() const;

protected:
    virtual const char* AxisName() const = 0;
    virtual void Report(TutorialManager& manager) = 0;
    // The swipe: along the anchored x or y, to `first` then `second`, 0.7 s each.
    virtual void SwipeLimits(bool& alongX, float& first, float& second) const = 0;
};

class RotateHorizontalPanel : public PracticePanel {
public:
    COMPONENT_TYPE("RotateHorizontalPanel")

protected:
    const char* AxisName() const override { return "Horizontal"; }
    void Report(TutorialManager& manager) override;
    void SwipeLimits(bool& alongX, float& first, float& second) const override {
        alongX = true;
        first = -120;
        second = 120;
    }
};

class RotateVerticalPanel : public PracticePanel {
public:
    COMPONENT_TYPE("RotateVerticalPanel")

protected:
    const char* AxisName() const override { return "Vertical"; }
    void Report(TutorialManager& manager) override;
    void SwipeLimits(bool& alongX, float& first, float& second) const override {
        alongX = false;
        first = -300;
        second = -600;
    }
};
