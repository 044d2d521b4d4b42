// One pooled tween or sequence, as the TweenManager keeps it. Not for game code: game
// code holds TweenHandles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace engine::tween_detail {

inline constexpr std::uint32_t kNoTween = 0xFFFFFFFFu;

// What a tween writes. Transform properties need a live target object.
enum class Property : std::uint8_t {
    None,  // a sequence
    LocalPosition, Position, LocalAxis, Axis,
    LocalRotation, Rotation, LocalScale,
    ShakePosition, ShakeRotation, ShakeScale,  // local values
    Float, Vector, Colour,                     // through getter and setter
};

enum class Life : std::uint8_t {
    Free,   // on the free list
    Alive,  // waiting, delayed, playing, or placed in a sequence
    Dead,   // killed or finished; its slot is released at the end of the next step
};

// A sequence's entry: a pooled tween or a callback, placed on its timeline.
struct SequenceItem {
    enum class State : std::uint8_t { Waiting, Running, Done };
    std::uint32_t tween = kNoTween;  // kNoTween for a callback
    std::function<void()> callback;
    double start = 0;                // seconds into one loop of the sequence
    double end = 0;
    State state = State::Waiting;
};

struct TweenData {
    std::uint32_t generation = 0;
    Life life = Life::Free;
    Property property = Property::None;
    std::uint8_t axis = 0;

    // Settings.
    Ease ease = Ease::OutQuad;
    float duration = 0;   // one loop, seconds; for a sequence, its timeline's length
    float delay = 0;
    int loops = 1;        // -1: endless
    bool realTime = false;
    bool paused = false;  // top level only: kept where it is until played again
    bool hasTarget = false;           // transform tweens and linked callbacks
    bool hasTargetComponent = false;
    ObjectRef target;
    Handle<Component> targetComponent;
    std::uint32_t parent = kNoTween;  // the sequence it was placed in

    // Progress.
    float delayLeft = 0;
    double position = 0;  // seconds into the current loop
    int loop = 0;         // loops finished
    bool stepped = false;  // has been through a manager step (too late to place it)
    bool started = false;  // start values taken
    bool busy = false;     // being advanced or completed: Complete waits for it
    bool completeRequested = false;

    // Values: from and to as four floats (a float uses x, a colour all four).
    Vec4 from{0}, to{0};
    Quat fromRotation = IdentityQuat(), toRotation = IdentityQuat();
    std::vector<Vec3> shake;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<Vec3()> getVector;
    std::function<void(const Vec3&)> setVector;
    std::function<Color()> getColour;
    std::function<void(const Color&)> setColour;
    std::function<void()> onComplete;

    // Sequence.
    std::vector<SequenceItem> items;
    double lastItemStart = 0;  // where Join places the next entry
    double playhead = 0;       // seconds into the current loop, as last rendered

    bool IsSequence() const { return property == Property::None; }
};

}  // namespace engine::tween_detail
