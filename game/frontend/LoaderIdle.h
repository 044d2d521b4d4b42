// The loading screen: animated "loading" dots, a pulsing, rocking icon and a progress
// bar fed by the scene load in flight. Lives with the scene coordinator for the whole run.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "game/frontend/IdleAnimation.h"

class LoaderIdle : public IdleAnimation {
public:
    COMPONENT_TYPE("LoaderIdle")
    void Read(engine::FieldReader& r) override;
    // Whenever it becomes active: the dots start over (unless a problem is shown).
    void OnEnable() override;

    // Activates its object: the bar at 0, the dots, no problem. Called while shown it
    // starts over the same way.
    void Show();
    void Hide();
    bool Shown() const;
    // The bar: 0..1, never going back while shown (Show starts it at 0).
    void SetProgress(float fraction);
    float Progress() const { return _progress; }
    // A load that cannot go on: the reason in place of the dots, until the next Show.
    // Shows the screen when it is hidden.
    void ShowProblem(const std::string& text);
    bool ShowingProblem() const { return _problem; }

private:
    void ApplyProgress();

    engine::Handle<engine::Image> _progressBar;  // filled horizontally by the progress
    engine::Color _problemColor{1, 0.55f, 0.35f, 1};  // the label's colour for a problem
    engine::Color _labelColor{1, 1, 1, 1};             // the label's own, kept at creation
    bool _labelColorKept = false;
    bool _problem = false;
    float _progress = 0;
};
