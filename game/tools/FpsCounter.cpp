#include "game/tools/FpsCounter.h"

#include "engine/core/Time.h"

void FpsCounter::Read(engine::FieldReader& r) { r.Field("Window", Window); }

void FpsCounter::Update() { AddFrame(engine::Time::RealDeltaTime()); }

void FpsCounter::AddFrame(float seconds) {
    if (!(seconds > 0)) return;  // a paused or first frame says nothing of the device
    _frames.push_back(seconds);
    _sum += seconds;
    // The oldest frames leave once the rest still cover the window.
    while (_frames.size() > 1 && _sum - _frames.front() >= Window) {
        _sum -= _frames.front();
        _frames.pop_front();
    }
}

float FpsCounter::Fps() const {
    if (_frames.empty() || _sum <= 0) return 0;
    return static_cast<float>(static_cast<double>(_frames.size()) / _sum);
}
