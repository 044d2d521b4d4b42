/*
 * Turns calls on a weak handle into changes to the pooled tween data behind it. A call first gets
 * the manager through Manager(), then asks its Find() for the data; if either gives null the call
 * does nothing, and the chainable ones still return the handle. Settings are written straight into
 * the data, while killing, completing and placing in a sequence are passed on to TweenManager.
 * Delay, loops, clock and pausing are refused with a logged error once a tween has a parent,
 * because the sequence has taken over its timing.
 */
#include "engine/tween/TweenHandle.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/TweenManager.h"

namespace engine {

using tween_detail::kNoTween;
using tween_detail::Property;

TweenManager* TweenHandle::Manager() const {
    if (!_manager) return nullptr;
    const World* w = World::Current();
    TweenManager* service = w ? w->GetService<TweenManager>() : nullptr;
    // A handle made by another world's manager gives null while this world is current. The service
    // pointer is returned because _manager points to const.
    return service == _manager ? service : nullptr;
}

bool TweenHandle::IsActive() const {
    const TweenManager* m = Manager();
    return m && m->Find(*this);
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenManager* m = Manager())
        if (auto* d = m->Find(*this)) d->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    TweenManager* m = Manager();
    auto* d = m ? m->Find(*this) : nullptr;
    if (!d) return *this;
    // Place() has already folded a placed tween's delay into its start on the timeline, so a
    // change here would no longer move it.
    if (d->stepped || d->started || d->parent != kNoTween) {
        Log::Error("Tween SetDelay: the tween has started or is placed in a sequence; ignored");
        return *this;
    }
    d->delay = d->delayLeft = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops) {
    TweenManager* m = Manager();
    auto* d = m ? m->Find(*this) : nullptr;
    if (!d) return *this;
    // The item's end was worked out from the loop count on placing; a new count would no longer
    // match the sequence's length.
    if (d->parent != kNoTween) {
        Log::Error("Tween SetLoops: the tween is placed in a sequence; ignored");
        return *this;
    }
    // Any negative count means endless, and 0 is raised to 1: -5 becomes -1, 0 becomes 1, 3 stays
    // 3.
    d->loops = loops < 0 ? -1 : std::max(1, loops);
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool realTime) {
    TweenManager* m = Manager();
    auto* d = m ? m->Find(*this) : nullptr;
    if (!d) return *this;
    if (d->parent != kNoTween) {
        Log::Error("Tween SetUpdate: a tween in a sequence runs on the sequence's clock; ignored");
        return *this;
    }
    d->realTime = realTime;
    return *this;
}

namespace {
// Step() tests this flag only on tweens without a parent, so setting it on a placed one could not
// hold it there.
void Hold(tween_detail::TweenData* d, bool paused) {
    if (!d) return;
    if (d->parent != kNoTween) {
        Log::Error("Tween Pause/Play: a tween in a sequence plays with its sequence; ignored");
        return;
    }
    d->paused = paused;
}
}  // namespace

void TweenHandle::Pause() const {
    TweenManager* m = Manager();
    Hold(m ? m->Find(*this) : nullptr, true);
}

void TweenHandle::Play() const {
    TweenManager* m = Manager();
    Hold(m ? m->Find(*this) : nullptr, false);
}

bool TweenHandle::IsPlaying() const {
    const TweenManager* m = Manager();
    const auto* d = m ? m->Find(*this) : nullptr;
    return d && !d->paused;
}

namespace {
// Names the properties that are not transforms, so a new one counts as a transform unless it is
// added here. None is what Sequence() allocates, which lets a whole sequence take a target.
bool IsTransformTween(Property p) {
    return p != Property::None && p != Property::Float && p != Property::Vector && p != Property::Colour;
}
}  // namespace

TweenHandle& TweenHandle::SetTarget(SceneObject* object) {
    TweenManager* m = Manager();
    auto* d = m ? m->Find(*this) : nullptr;
    if (!d) return *this;
    if (IsTransformTween(d->property)) {
        Log::Error("Tween SetTarget: a transform tween stays on its own object; ignored");
        return *this;
    }
    // Null unties the tween: Kill(object) skips it while hasTarget is false. The component fields
    // are cleared so that an earlier component tie does not linger.
    d->hasTarget = object != nullptr;
    d->target = object;
    d->hasTargetComponent = false;
    d->targetComponent = nullptr;
    return *this;
}

TweenHandle& TweenHandle::SetTarget(Component* component) {
    TweenManager* m = Manager();
    auto* d = m ? m->Find(*this) : nullptr;
    if (!d) return *this;
    if (IsTransformTween(d->property)) {
        Log::Error("Tween SetTarget: a transform tween stays on its own object; ignored");
        return *this;
    }
    // The component's object is stored too, so Kill(object) also finds tweens tied through a
    // component.
    d->hasTarget = d->hasTargetComponent = component != nullptr;
    d->target = component ? &component->Object() : nullptr;
    d->targetComponent = component;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (TweenManager* m = Manager())
        if (auto* d = m->Find(*this)) d->onComplete = std::move(callback);
    return *this;
}

void TweenHandle::Kill(bool complete) const {
    if (TweenManager* m = Manager()) m->Kill(*this, complete);
}

void TweenHandle::Complete() const {
    if (TweenManager* m = Manager()) m->Complete(*this);
}

// ---------------------------------------------------------------- sequences

SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
    TweenManager* m = Manager();
    if (const auto* s = m ? m->Find(*this) : nullptr) m->Place(*this, tween, s->duration, "Append");
    return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& tween) {
    TweenManager* m = Manager();
    // After a 2 s tween appended at 3, Join starts the next one at 3 where Append would start it
    // at 5.
    if (const auto* s = m ? m->Find(*this) : nullptr) m->Place(*this, tween, s->lastItemStart, "Join");
    return *this;
}

SequenceHandle& SequenceHandle::Insert(float seconds, const TweenHandle& tween) {
    if (TweenManager* m = Manager()) m->Place(*this, tween, seconds, "Insert");
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
    if (TweenManager* m = Manager()) m->AppendInterval(*this, seconds);
    return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
    TweenManager* m = Manager();
    if (const auto* s = m ? m->Find(*this) : nullptr) m->PlaceCallback(*this, std::move(callback), s->duration);
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float seconds, std::function<void()> callback) {
    if (TweenManager* m = Manager()) m->PlaceCallback(*this, std::move(callback), seconds);
    return *this;
}

}  // namespace engine
