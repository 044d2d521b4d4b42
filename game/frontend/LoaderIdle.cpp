/*
 * Switches the loading screen between loading and a problem, with _problem as the shared state.
 * Show returns it to loading, SetProgress feeds the bar, and ShowProblem puts a reason where the
 * dots were.
 */
#include "game/frontend/LoaderIdle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void LoaderIdle::Read(engine::FieldReader& r) {
    IdleAnimation::Read(r);
    r.Field("ProgressBar", _progressBar);
    r.Field("ProblemColor", _problemColor);
}

void LoaderIdle::OnEnable() {
    if (!_problem) StartDots("loading");
}

void LoaderIdle::Show() {
    // Set directly, since SetProgress could not lower it.
    _progress = 0;
    ApplyProgress();
    const bool wasProblem = _problem;
    // Must be cleared before SetActive, because OnEnable starts no dots while it is set.
    _problem = false;
    if (engine::Text* label = Label(); label && wasProblem && _labelColorKept) label->color = _labelColor;
    if (Object().ActiveSelf())
        StartDots("loading");  // already up: start over as a fresh show would
    else
        Object().SetActive(true);  // OnEnable starts the dots
}

void LoaderIdle::Hide() { Object().SetActive(false); }

bool LoaderIdle::Shown() const { return Object().ActiveInHierarchy(); }

void LoaderIdle::SetProgress(float fraction) {
    if (std::isnan(fraction)) return;
    // After 0.6, a report of 0.4 leaves the bar at 0.6, and 1.7 fills it to 1.
    _progress = std::max(_progress, std::clamp(fraction, 0.0f, 1.0f));
    ApplyProgress();
}

void LoaderIdle::ShowProblem(const std::string& text) {
    engine::Log::Warning(engine::Str("Loading stopped: ", text));
    _problem = true;
    if (!Object().ActiveSelf()) Object().SetActive(true);  // OnEnable leaves the dots off
    // A routine still running would write over the reason at its next step.
    StopDots();
    if (engine::Text* label = Label()) {
        // Kept once only: a second problem in a row would otherwise save the problem colour as the
        // label's own.
        if (!_labelColorKept) {
            _labelColor = label->color;
            _labelColorKept = true;
        }
        label->text = text;
        label->color = _problemColor;
    }
}

void LoaderIdle::ApplyProgress() {
    if (engine::Image* bar = _progressBar.Get()) bar->SetFillAmount(_progress);
}
