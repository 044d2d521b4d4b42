// The loading screen: animated "loading" dots, a pulsing, rocking icon and a progress
// bar fed by the scene load in flight. Lives with the scene coordinator for the whole run.
#pragma once

#include <string>

#include "engine/core/Component.h"

class LoaderIdle : public engine::Component {
public:
    COMPONENT_TYPE("LoaderIdle")

    void Show();
    void Hide();
    bool Shown() const;
    // The bar: 0..1, never going back while shown (Show starts it at 0).
    void SetProgress(float fraction);
    float Progress() const { return _progress; }
    // A load that cannot go on: the reason in place of the dots, until the next Show.
    void ShowProblem(const std::string& text);

private:
    float _progress = 0;
};
