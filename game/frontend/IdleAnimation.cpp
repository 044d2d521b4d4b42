/*
 * Update drives the icon while a separate routine writes the label, so neither waits for the
 * other. StepIcon moves the scale and the angle by one step, then flips a direction flag once a
 * bound is passed.
 */
#include "game/frontend/IdleAnimation.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

void IdleAnimation::Read(engine::FieldReader& r) {
    r.Field("LoadingLabel", _loadingLabel);
    r.Field("IconTransf", _iconTransf);
    r.Field("IconIncrSize", _iconIncrSize);
    r.Field("IconSize", _iconSize);
    r.Field("SizeSpeed", _sizeSpeed);
    r.Field("IconIncrRotat", _iconIncrRotat);
    r.Field("IconRotates", _iconRotates);
    r.Field("IconRotateSpeed", _iconRotateSpeed);
    r.Field("AddDotDelay", _addDotDelay);
}

void IdleAnimation::Update() { StepIcon(GetWorld().GetClock().deltaTime); }

void IdleAnimation::StepIcon(float dt) {
    engine::SceneObject* icon = _iconTransf.Get();
    if (!icon) return;
    engine::Transform& t = icon->GetTransform();

    const float step = _sizeSpeed * dt;
    const float scale = t.LocalScale().x + (_iconIncrSize ? step : -step);
    t.SetLocalScale(engine::Vec3(scale));
    if (_iconIncrSize) {
        // The flag flips after the bound is crossed, so the scale overshoots a little: at 0.4 a
        // second and a 0.1 s frame, 1.04 grows to 1.08, and the next frame shrinks it.
        if (scale > _iconSize.y) _iconIncrSize = false;
    } else if (scale < _iconSize.x) {
        _iconIncrSize = true;
    }

    const float turn = _iconRotateSpeed * dt;
    t.Rotate(engine::Vec3(0, 0, _iconIncrRotat ? turn : -turn), engine::Space::Self);
    const float z = t.LocalEulerAngles().z;
    // With the default 10 degrees a second, turning back from 5 wraps only in a frame longer than
    // half a second: 5 - 6 reads as 359.
    if (_iconIncrRotat) {
        if (z > _iconRotates.y) _iconIncrRotat = false;
    } else if (z < _iconRotates.x || z > 250) {  // above 250: wrapped below 0
        _iconIncrRotat = true;
    }
}

void IdleAnimation::StartDots(std::string base) {
    // Stopping first keeps two routines from writing the same label in turn.
    StopDots();
    if (!_loadingLabel) engine::Log::Warning(engine::Str("No loading label on ", Name()));
    _dots = StartRoutine(Dots(std::move(base), _addDotDelay));
}

void IdleAnimation::StopDots() { StopRoutine(_dots); }

// The text is taken by value because the routine outlives the call that starts it.
engine::Routine IdleAnimation::Dots(std::string base, float delay) {
    static constexpr const char* kDots[] = {"", ".", "..", "..."};
    for (int i = 0;; i = (i + 1) % 4) {
        // The handle is resolved again on each pass, so a missing label is skipped and the loop
        // goes on.
        if (engine::Text* label = _loadingLabel.Get()) label->text = base + kDots[i];
        // A delay of zero or less still lets a frame pass, so the loop never spins.
        if (delay > 0)
            co_await engine::Wait::Seconds(delay);
        else
            co_await engine::Wait::NextFrame();
    }
}
