// Weak handles to tweens and sequences. A handle reads as not active once its tween
// has finished or been killed, or its manager is no longer the current World's tween
// service; settings on such a handle are ignored. Copy them freely; they own nothing.
//
//   Tween::Move(t, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).SetDelay(0.2f);
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tween/Ease.h"

namespace engine {

class Component;
class SceneObject;
class TweenManager;

class TweenHandle {
public:
    TweenHandle() = default;

    // Still waiting, delayed or playing (inside a sequence: the sequence is alive and
    // this tween was not killed on its own).
    [[nodiscard]] bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    // Settings return the handle for chaining. Changing the delay of a started tween,
    // or the delay, loops or clock of one placed in a sequence, is refused (logged).
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);  // once, before the first loop
    TweenHandle& SetLoops(int loops);      // >= 1, or -1 for endless; each restarts from the start
    TweenHandle& SetUpdate(bool realTime); // true: real time, untouched by the time scale
    // Ties the tween to an object or component: it stops silently when that dies, and
    // Kill(object) finds it. Transform tweens are tied to their object already.
    TweenHandle& SetTarget(SceneObject* object);
    TweenHandle& SetTarget(Component* component);
    // Called once when the tween finishes (not when killed). Replaces an earlier one.
    TweenHandle& OnComplete(std::function<void()> callback);

    // Holds the tween (or sequence) where it is until Play; a held endless loop stays
    // alive. Refused for a tween placed in a sequence (logged): the sequence is held.
    void Pause() const;
    void Play() const;
    [[nodiscard]] bool IsPlaying() const;  // active and not held

    // Stops the tween where it is; with `complete` it jumps to the end first.
    void Kill(bool complete = false) const;
    // Jumps to the end (the end of the current loop for an endless tween) and finishes,
    // calling OnComplete. Refused for a tween placed in a sequence (logged).
    void Complete() const;

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

protected:
    friend class TweenManager;
    TweenHandle(const TweenManager* manager, std::uint32_t index, std::uint32_t generation)
        : _manager(manager), _index(index), _generation(generation) {}
    TweenManager* Manager() const;

    // Compared with the current World's service before use, never read on its own:
    // a manager that is gone is no World's service.
    const TweenManager* _manager = nullptr;
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};

// A timeline of tweens, intervals and callbacks. Build it before it starts playing
// (in the same step it is created); a tween can be placed while it has not yet been
// stepped and is not in another sequence. Its own timeline is linear unless SetEase
// is called on it.
class SequenceHandle : public TweenHandle {
public:
    SequenceHandle() = default;

    // After everything placed so far.
    SequenceHandle& Append(const TweenHandle& tween);
    // At the same time as the last thing placed (tween, interval or callback).
    SequenceHandle& Join(const TweenHandle& tween);
    // At `seconds` from the start of the sequence.
    SequenceHandle& Insert(float seconds, const TweenHandle& tween);
    SequenceHandle& AppendInterval(float seconds);
    SequenceHandle& AppendCallback(std::function<void()> callback);
    SequenceHandle& InsertCallback(float seconds, std::function<void()> callback);

    // The same settings as a tween's, returning the sequence.
    SequenceHandle& SetEase(Ease ease) { TweenHandle::SetEase(ease); return *this; }
    SequenceHandle& SetDelay(float seconds) { TweenHandle::SetDelay(seconds); return *this; }
    SequenceHandle& SetLoops(int loops) { TweenHandle::SetLoops(loops); return *this; }
    SequenceHandle& SetUpdate(bool realTime) { TweenHandle::SetUpdate(realTime); return *this; }
    SequenceHandle& Paused() { TweenHandle::Pause(); return *this; }
    SequenceHandle& SetTarget(SceneObject* object) { TweenHandle::SetTarget(object); return *this; }
    SequenceHandle& SetTarget(Component* component) { TweenHandle::SetTarget(component); return *this; }
    SequenceHandle& OnComplete(std::function<void()> callback) {
        TweenHandle::OnComplete(std::move(callback));
        return *this;
    }

private:
    friend class TweenManager;
    SequenceHandle(const TweenManager* manager, std::uint32_t index, std::uint32_t generation)
        : TweenHandle(manager, index, generation) {}
};

}  // namespace engine
