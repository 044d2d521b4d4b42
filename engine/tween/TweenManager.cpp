/*
 * Creates, finds, places and frees tweens, which live in a pool of slots addressed by index and
 * generation. A creation method takes a slot from Allocate, fills in the end value and duration
 * and returns a handle; Step later walks _active and advances whatever has no parent. A plain kill
 * only marks the slot as dead, and Compact, at the end of a step, releases it for reuse. Placing a
 * tween in a sequence gives it a parent, after which Step leaves it to the sequence and its slot
 * is released together with the sequence's.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

using tween_detail::kNoTween;
using tween_detail::Life;
using tween_detail::Property;
using tween_detail::SequenceItem;

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    // Owners normally let the world go first; if it is still here, leave it cleanly.
    if (World* w = World::Current()) {
        w->RemoveSystem(this);
        // Cleared only if it is still this manager, so another one registered since keeps its
        // place. Afterwards this manager's handles get null from TweenHandle::Manager() and read
        // as not active.
        if (w->GetService<TweenManager>() == this) w->SetService<TweenManager>(nullptr);
    }
}

void TweenManager::Update(float gameDeltaTime) {
    const World* w = World::Current();
    // Without a world there is no clock to ask, so real-time tweens run on the game delta.
    Step(gameDeltaTime, w ? w->GetClock().realDeltaTime : gameDeltaTime);
}

void TweenManager::Step(float gameDeltaTime, float realDeltaTime) {
    // A nested step would advance tweens a second time in mid-loop and then run Compact, freeing
    // slots and shortening the list that the outer loop is still walking. With asserts on it stops
    // here; otherwise it is logged and skipped.
    if (_stepping) {
        assert(!"TweenManager::Step called from inside a step");
        Log::Error("TweenManager::Step called from inside a step; ignored");
        return;
    }
    _stepping = true;
    // Fixed bound: tweens created by callbacks during this pass start next step.
    for (std::size_t i = 0, n = _active.size(); i < n; ++i) {
        // Copied by value, because a callback that creates a tween grows _active and may move its
        // storage. The slot reference below stays valid: a deque does not move its elements when
        // it grows at the end.
        const std::uint32_t index = _active[i];
        const Data& d = _slots[index];
        // Tweens killed or placed since the last step are still listed until Compact, hence the
        // tests on life and parent. Since only parentless tweens get past this line, the realTime
        // flag of a placed one has no effect here.
        if (d.life != Life::Alive || d.parent != kNoTween || d.paused) continue;
        Advance(index, d.realTime ? realDeltaTime : gameDeltaTime);
    }
    _stepping = false;
    Compact();
}

std::size_t TweenManager::ActiveCount() const {
    std::size_t n = 0;
    for (std::uint32_t index : _active) {
        const Data& d = _slots[index];
        // Filtered rather than taken from the list's size, since dead and newly placed tweens stay
        // listed until the next Compact.
        if (d.life == Life::Alive && d.parent == kNoTween) ++n;
    }
    return n;
}

// ---------------------------------------------------------------- pool

std::uint32_t TweenManager::Allocate(Property property) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
        _free.reserve(_slots.size());  // releasing never allocates
    }
    // The generation skips 0 when it wraps, because 0 is what a default-constructed handle
    // carries: after 4294967295 comes 1.
    Data& d = _slots[index];
    // A new generation per use: handles to the slot's earlier tweens never match again.
    const std::uint32_t generation = d.generation + 1 == 0 ? 1 : d.generation + 1;
    // Fresh settings, keeping the containers' capacity for reuse.
    std::vector<Vec3> shake = std::move(d.shake);
    std::vector<SequenceItem> items = std::move(d.items);
    d = Data{};
    d.shake = std::move(shake);
    d.items = std::move(items);
    d.generation = generation;
    d.life = Life::Alive;
    d.property = property;
    // An ease on a sequence bends its whole timeline, so sequences start linear and the default
    // ease goes to the tweens inside them.
    d.ease = property == Property::None ? Ease::Linear : _defaultEase;
    _active.push_back(index);
    return index;
}

TweenHandle TweenManager::HandleOf(std::uint32_t index) const {
    return TweenHandle(this, index, _slots[index].generation);
}

TweenManager::Data* TweenManager::Find(const TweenHandle& h) {
    if (h._manager != this || h._index >= _slots.size()) return nullptr;
    Data& d = _slots[h._index];
    // A dead tween keeps its slot and generation until Compact, so the generation alone would
    // still match; the test on life is what makes its handles fail at once.
    return d.generation == h._generation && d.life == Life::Alive ? &d : nullptr;
}

const TweenManager::Data* TweenManager::Find(const TweenHandle& h) const {
    // The cast is sound because the other overload changes nothing; the result goes back to being
    // const.
    return const_cast<TweenManager*>(this)->Find(h);
}

void TweenManager::MarkDead(std::uint32_t index) {
    Data& d = _slots[index];
    // A child may have been killed on its own before its sequence, and the recursion stops there.
    if (d.life != Life::Alive) return;
    d.life = Life::Dead;  // handles read as not active from now; the slot waits for Compact
    for (const SequenceItem& item : d.items)
        if (item.tween != kNoTween) MarkDead(item.tween);
}

// Frees the slot and, through items, the slots of a sequence's children, which Compact does not
// release by themselves. The generation stays as it is: old handles already fail on life, and
// Allocate raises it on the next use.
void TweenManager::Release(std::uint32_t index) {
    Data& d = _slots[index];
    for (const SequenceItem& item : d.items)
        if (item.tween != kNoTween) Release(item.tween);
    d.life = Life::Free;
    // Captured state goes now, not when the slot is next used.
    d.getFloat = nullptr;
    d.setFloat = nullptr;
    d.getVector = nullptr;
    d.setVector = nullptr;
    d.getColour = nullptr;
    d.setColour = nullptr;
    d.onComplete = nullptr;
    d.items.clear();
    d.shake.clear();
    d.target = nullptr;
    d.targetComponent = nullptr;
    _free.push_back(index);
}

void TweenManager::Compact() {
    // Dead tweens are released here only, never mid-step, so a callback can kill
    // anything without pulling a slot from under the loop that called it. Entries
    // placed in sequences leave the list too; their sequence owns them now.
    std::erase_if(_active, [this](std::uint32_t index) {
        const Data& d = _slots[index];
        // Tested before life, because a dead child must not be released here: its sequence does
        // that, and the slot would otherwise enter _free twice. Release leaves parent set, so this
        // also works for a child listed after its sequence in the same pass.
        if (d.parent != kNoTween) return true;
        if (d.life != Life::Dead) return false;
        Release(index);
        return true;
    });
}

// ---------------------------------------------------------------- creation

TweenHandle TweenManager::TransformTween(Transform& t, Property property) {
    const std::uint32_t index = Allocate(property);
    Data& d = _slots[index];
    // This tie is what lets Kill(object) find the tween. The transform's current value is not read
    // here; callers add only the end value.
    d.hasTarget = true;
    d.target = t.Object().Ref();
    return HandleOf(index);
}

namespace {
// End values of every width share one Vec4 field. A vector leaves w at 0; a colour puts r, g, b, a
// in x, y, z, w.
Vec4 AsVec4(const Vec3& v) { return Vec4(v, 0); }
Vec4 AsVec4(const Color& c) { return Vec4(c.r, c.g, c.b, c.a); }
}  // namespace

TweenHandle TweenManager::Move(Transform& t, const Vec3& position, float duration) {
    TweenHandle h = TransformTween(t, Property::Position);
    // The slot is indexed directly, without Find, since the handle was made on the line above and
    // must match.
    Data& d = _slots[h._index];
    d.to = AsVec4(position);
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::MoveLocal(Transform& t, const Vec3& localPosition, float duration) {
    TweenHandle h = TransformTween(t, Property::LocalPosition);
    Data& d = _slots[h._index];
    d.to = AsVec4(localPosition);
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::MoveAxis(Transform& t, Axis axis, float value, float duration) {
    TweenHandle h = TransformTween(t, Property::Axis);
    Data& d = _slots[h._index];
    d.axis = static_cast<std::uint8_t>(axis);
    // The value goes in x whichever axis is meant; d.axis says which coordinate it is for. Axis::Z
    // with 3 stores axis 2 and to.x 3.
    d.to.x = value;
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::MoveAxisLocal(Transform& t, Axis axis, float value, float duration) {
    TweenHandle h = TransformTween(t, Property::LocalAxis);
    Data& d = _slots[h._index];
    d.axis = static_cast<std::uint8_t>(axis);
    d.to.x = value;
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::Rotate(Transform& t, const Vec3& eulerDegrees, float duration) {
    return Rotate(t, QuatFromEuler(eulerDegrees), duration);
}

TweenHandle TweenManager::Rotate(Transform& t, const Quat& rotation, float duration) {
    TweenHandle h = TransformTween(t, Property::Rotation);
    Data& d = _slots[h._index];
    // Stored at unit length, so callers may pass a quaternion that has drifted from it.
    d.toRotation = glm::normalize(rotation);
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::RotateLocal(Transform& t, const Vec3& eulerDegrees, float duration) {
    return RotateLocal(t, QuatFromEuler(eulerDegrees), duration);
}

TweenHandle TweenManager::RotateLocal(Transform& t, const Quat& rotation, float duration) {
    TweenHandle h = TransformTween(t, Property::LocalRotation);
    Data& d = _slots[h._index];
    d.toRotation = glm::normalize(rotation);
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::Scale(Transform& t, const Vec3& localScale, float duration) {
    TweenHandle h = TransformTween(t, Property::LocalScale);
    Data& d = _slots[h._index];
    d.to = AsVec4(localScale);
    d.duration = duration;
    return h;
}

TweenHandle TweenManager::Scale(Transform& t, float uniformScale, float duration) {
    return Scale(t, Vec3(uniformScale), duration);
}

TweenHandle TweenManager::Shake(Transform& t, Property property, float duration,
                                const tween_detail::ShakeSettings& settings) {
    World* world = World::Current();
    // Checked before a slot is taken, so a failure leaves nothing behind. The empty handle
    // returned ignores any settings chained onto it.
    if (!world) {
        Log::Error("Tween shake created with no current world (its cosmetic stream); ignored");
        return {};
    }
    TweenHandle h = TransformTween(t, property);
    Data& d = _slots[h._index];
    d.duration = duration;
    d.ease = Ease::Linear;  // the waypoints are already spaced in time
    // The whole path is drawn now rather than during playback, so the order in which shakes are
    // created decides which random numbers each one gets.
    tween_detail::BuildShakePath(world->GetCosmeticRandom(), duration, settings, d.shake);
    return h;
}

TweenHandle TweenManager::ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato,
                                        float randomness, bool fadeOut) {
    return Shake(t, Property::ShakePosition, duration, {strength, vibrato, randomness, fadeOut});
}

TweenHandle TweenManager::ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato,
                                        float randomness, bool fadeOut) {
    return Shake(t, Property::ShakeRotation, duration, {strength, vibrato, randomness, fadeOut});
}

TweenHandle TweenManager::ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato,
                                     float randomness, bool fadeOut) {
    return Shake(t, Property::ShakeScale, duration, {strength, vibrato, randomness, fadeOut});
}

TweenHandle TweenManager::To(std::function<float()> getter, std::function<void(float)> setter,
                             float endValue, float duration) {
    // Calling an empty std::function throws, so one is turned away here, before a slot is taken,
    // rather than in the middle of a step.
    if (!getter || !setter) {
        Log::Error("Tween To: a getter and a setter are needed; ignored");
        return {};
    }
    const std::uint32_t index = Allocate(Property::Float);
    Data& d = _slots[index];
    d.getFloat = std::move(getter);
    d.setFloat = std::move(setter);
    d.to.x = endValue;
    d.duration = duration;
    return HandleOf(index);
}

TweenHandle TweenManager::To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
                             const Vec3& endValue, float duration) {
    if (!getter || !setter) {
        Log::Error("Tween To: a getter and a setter are needed; ignored");
        return {};
    }
    const std::uint32_t index = Allocate(Property::Vector);
    Data& d = _slots[index];
    d.getVector = std::move(getter);
    d.setVector = std::move(setter);
    d.to = AsVec4(endValue);
    d.duration = duration;
    return HandleOf(index);
}

TweenHandle TweenManager::To(std::function<Color()> getter, std::function<void(const Color&)> setter,
                             const Color& endValue, float duration) {
    if (!getter || !setter) {
        Log::Error("Tween To: a getter and a setter are needed; ignored");
        return {};
    }
    const std::uint32_t index = Allocate(Property::Colour);
    Data& d = _slots[index];
    d.getColour = std::move(getter);
    d.setColour = std::move(setter);
    d.to = AsVec4(endValue);
    d.duration = duration;
    return HandleOf(index);
}

SequenceHandle TweenManager::Sequence() {
    // Property::None marks the slot as a sequence: Allocate then makes it linear, and SetTarget
    // does not take it for a transform tween.
    const std::uint32_t index = Allocate(Property::None);
    return SequenceHandle(this, index, _slots[index].generation);
}

// ---------------------------------------------------------------- sequence building

TweenManager::Data* TweenManager::Building(const SequenceHandle& sequence, const char* what) {
    Data* s = Find(sequence);
    if (!s) return nullptr;  // finished or killed: nothing to build
    // Placing a sequence fixes its span from its length at that moment, so it may not grow
    // afterwards. This also keeps nesting free of cycles: once A is inside B, B cannot be placed
    // in A.
    if (s->stepped || s->started || s->parent != kNoTween) {
        Log::Error(Str("Sequence ", what, ": the sequence has started or is placed in another; ignored"));
        return nullptr;
    }
    return s;
}

void TweenManager::Place(const SequenceHandle& sequence, const TweenHandle& tween, double at,
                         const char* what) {
    Data* s = Building(sequence, what);
    if (!s) return;
    Data* t = Find(tween);
    if (!t) {
        Log::Error(Str("Sequence ", what, ": the tween is not active; ignored"));
        return;
    }
    // The tween may itself be a sequence, which is how nesting works. Requiring no parent keeps it
    // in one sequence at most, so Release frees its slot once.
    if (t == s || t->stepped || t->started || t->parent != kNoTween) {
        Log::Error(Str("Sequence ", what, ": the tween is the sequence itself, has started, or is "
                                          "placed already; ignored"));
        return;
    }
    // An endless tween has no end to put on a timeline, and the span below would come out
    // negative: 2 s times -1 gives -2.
    if (t->loops < 0) {
        Log::Error(Str("Sequence ", what, ": an endless tween plays once inside a sequence"));
        t->loops = 1;
    }
    // From now on Step passes over this tween, and the next Compact drops it from _active.
    t->parent = sequence._index;
    const double start = std::max(0.0, at);
    const double span = static_cast<double>(std::max(0.0f, t->duration)) * t->loops;
    SequenceItem item;
    item.tween = tween._index;
    // The tween's own delay becomes part of its place on the timeline.
    item.start = start + std::max(0.0f, t->delay);
    // A 1 s tween with 3 loops and a delay of 0.5, placed at 2, starts at 2.5 and ends at 5.5.
    item.end = item.start + span;
    // Cleared because item.start now includes it; it must not count twice.
    t->delay = 0;
    t->delayLeft = 0;
    s->items.push_back(std::move(item));
    // Kept without the tween's delay, so a following Join in that example starts at 2, not 2.5.
    s->lastItemStart = start;
    // The maximum is needed because Insert can place a tween that ends before the current end,
    // which must not shorten the sequence.
    s->duration = std::max(s->duration, static_cast<float>(s->items.back().end));
}

void TweenManager::PlaceCallback(const SequenceHandle& sequence, std::function<void()> callback, double at) {
    Data* s = Building(sequence, "callback");
    if (!s) return;
    SequenceItem item;
    item.callback = std::move(callback);
    // A callback is an item of zero length, and a negative time becomes 0. It can still lengthen
    // the sequence: placed at 5 in one of 3 s, it makes the duration 5.
    item.start = item.end = std::max(0.0, at);
    s->items.push_back(std::move(item));
    s->lastItemStart = s->items.back().start;
    s->duration = std::max(s->duration, static_cast<float>(s->items.back().end));
}

void TweenManager::AppendInterval(const SequenceHandle& sequence, float seconds) {
    Data* s = Building(sequence, "AppendInterval");
    if (!s) return;
    // An interval adds no item, only length. The old end must be saved before it grows: with a
    // duration of 3 and an interval of 1, Join then starts at 3 and Append at 4.
    s->lastItemStart = s->duration;
    s->duration += std::max(0.0f, seconds);
}

// ---------------------------------------------------------------- control

void TweenManager::Kill(const TweenHandle& tween, bool complete) {
    Data* d = Find(tween);
    if (!d) return;
    // Complete refuses a placed tween, so for one of those the complete flag is dropped and it is
    // simply marked dead.
    if (complete && d->parent == kNoTween)
        Complete(tween);
    else
        MarkDead(tween._index);
}

void TweenManager::Complete(const TweenHandle& tween) {
    Data* d = Find(tween);
    if (!d) return;
    if (d->parent != kNoTween) {
        Log::Error("Tween Complete: the tween is placed in a sequence; complete the sequence");
        return;
    }
    // The tween being advanced right now (this comes from one of its own callbacks)
    // finishes as soon as that callback returns.
    if (d->busy) {
        d->completeRequested = true;
        return;
    }
    CompleteNow(tween._index);
}

int TweenManager::Kill(SceneObject& object, bool complete) {
    // Taken once up front, so the loop compares refs and does not touch the object again, even if
    // a completion callback destroys it.
    const ObjectRef ref = object.Ref();
    int killed = 0;
    // Fixed bound: tweens that completion callbacks create are not part of this kill.
    for (std::size_t i = 0, n = _slots.size(); i < n; ++i) {
        // Every slot is visited instead of _active, because tweens placed in sequences leave that
        // list at Compact and would be missed.
        Data& d = _slots[i];
        if (d.life != Life::Alive || !d.hasTarget || !(d.target == ref)) continue;
        Kill(HandleOf(static_cast<std::uint32_t>(i)), complete);
        ++killed;
    }
    return killed;
}

// Slots killed here stay occupied until the Compact that ends the next step, though their handles
// already read as not active.
int TweenManager::KillAll(bool complete) {
    int killed = 0;
    // Fixed bound, as above.
    for (std::size_t i = 0, n = _active.size(); i < n; ++i) {
        const std::uint32_t index = _active[i];
        const Data& d = _slots[index];
        // Placed tweens are neither killed one by one nor counted; a plain kill of their sequence
        // reaches them through MarkDead.
        if (d.life != Life::Alive || d.parent != kNoTween) continue;
        Kill(HandleOf(index), complete);
        ++killed;
    }
    return killed;
}

}  // namespace engine
