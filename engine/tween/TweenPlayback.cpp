// How tweens move through time: delays, loops, sequences, and writing their values.
// Every call that can run game code (callbacks, getters, setters) is followed by a
// check of the tween's life, since that code may kill anything.
#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine {

using tween_detail::kNoTween;
using tween_detail::Life;
using tween_detail::Property;
using tween_detail::SequenceItem;

namespace {
// Frame times summed in float land a hair short of round durations (60 x 1/60 s).
constexpr double kEndSlack = 1e-5;
// Bound on loop restarts in one step of a very short endless tween.
constexpr int kMaxLoopsPerStep = 1000;

Vec3 Lerp(const Vec4& a, const Vec4& b, float t) { return Vec3(a) + (Vec3(b) - Vec3(a)) * t; }
float LerpX(const Vec4& a, const Vec4& b, float t) { return a.x + (b.x - a.x) * t; }
Color ToColor(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Sets a flag for the life of a scope and clears it on every way out.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};
}  // namespace

bool TweenManager::TargetAlive(const Data& d) const {
    if (d.hasTarget && !d.target.Get()) return false;
    if (d.hasTargetComponent && !d.targetComponent.Get()) return false;
    return true;
}

void TweenManager::Begin(Data& d) {
    d.started = true;
    SceneObject* o = d.target.Get();
    Transform* t = o ? &o->GetTransform() : nullptr;
    switch (d.property) {
        case Property::None:
            d.playhead = 0;
            d.loop = 0;
            break;
        case Property::LocalPosition:
        case Property::ShakePosition: if (t) d.from = Vec4(t->LocalPosition(), 0); break;
        case Property::Position: if (t) d.from = Vec4(t->Position(), 0); break;
        case Property::LocalAxis: if (t) d.from.x = t->LocalPosition()[d.axis]; break;
        case Property::Axis: if (t) d.from.x = t->Position()[d.axis]; break;
        case Property::LocalRotation:
        case Property::ShakeRotation: if (t) d.fromRotation = t->LocalRotation(); break;
        case Property::Rotation: if (t) d.fromRotation = t->Rotation(); break;
        case Property::LocalScale:
        case Property::ShakeScale: if (t) d.from = Vec4(t->LocalScale(), 0); break;
        case Property::Float: d.from.x = d.getFloat(); break;
        case Property::Vector: d.from = Vec4(d.getVector(), 0); break;
        case Property::Colour: {
            const Color c = d.getColour();
            d.from = Vec4(c.r, c.g, c.b, c.a);
            break;
        }
    }
}

void TweenManager::Apply(Data& d, float eased) {
    SceneObject* o = d.target.Get();
    Transform* t = o ? &o->GetTransform() : nullptr;
    switch (d.property) {
        case Property::None: break;
        case Property::LocalPosition: if (t) t->SetLocalPosition(Lerp(d.from, d.to, eased)); break;
        case Property::Position: if (t) t->SetPosition(Lerp(d.from, d.to, eased)); break;
        case Property::LocalAxis:
            if (t) {
                Vec3 p = t->LocalPosition();
                p[d.axis] = LerpX(d.from, d.to, eased);
                t->SetLocalPosition(p);
            }
            break;
        case Property::Axis:
            if (t) {
                Vec3 p = t->Position();
                p[d.axis] = LerpX(d.from, d.to, eased);
                t->SetPosition(p);
            }
            break;
        case Property::LocalRotation:
            if (t) t->SetLocalRotation(glm::slerp(d.fromRotation, d.toRotation, eased));
            break;
        case Property::Rotation:
            if (t) t->SetRotation(glm::slerp(d.fromRotation, d.toRotation, eased));
            break;
        case Property::LocalScale: if (t) t->SetLocalScale(Lerp(d.from, d.to, eased)); break;
        case Property::ShakePosition:
            if (t) t->SetLocalPosition(Vec3(d.from) + tween_detail::SampleShakePath(d.shake, eased));
            break;
        case Property::ShakeRotation:
            if (t)
                t->SetLocalRotation(d.fromRotation * tween_detail::RotationFromOffset(
                                                         tween_detail::SampleShakePath(d.shake, eased)));
            break;
        case Property::ShakeScale:
            if (t) t->SetLocalScale(Vec3(d.from) + tween_detail::SampleShakePath(d.shake, eased));
            break;
        case Property::Float: d.setFloat(LerpX(d.from, d.to, eased)); break;
        case Property::Vector: d.setVector(Lerp(d.from, d.to, eased)); break;
        case Property::Colour: d.setColour(ToColor(d.from + (d.to - d.from) * eased)); break;
    }
}

// The end value itself, not a blend that rounding leaves a little off.
void TweenManager::ApplyEnd(Data& d) {
    SceneObject* o = d.target.Get();
    Transform* t = o ? &o->GetTransform() : nullptr;
    switch (d.property) {
        case Property::None: break;
        case Property::LocalPosition: if (t) t->SetLocalPosition(Vec3(d.to)); break;
        case Property::Position: if (t) t->SetPosition(Vec3(d.to)); break;
        case Property::LocalAxis:
            if (t) {
                Vec3 p = t->LocalPosition();
                p[d.axis] = d.to.x;
                t->SetLocalPosition(p);
            }
            break;
        case Property::Axis:
            if (t) {
                Vec3 p = t->Position();
                p[d.axis] = d.to.x;
                t->SetPosition(p);
            }
            break;
        case Property::LocalRotation: if (t) t->SetLocalRotation(d.toRotation); break;
        case Property::Rotation: if (t) t->SetRotation(d.toRotation); break;
        case Property::LocalScale: if (t) t->SetLocalScale(Vec3(d.to)); break;
        // Shakes end where they began.
        case Property::ShakePosition: if (t) t->SetLocalPosition(Vec3(d.from)); break;
        case Property::ShakeRotation: if (t) t->SetLocalRotation(d.fromRotation); break;
        case Property::ShakeScale: if (t) t->SetLocalScale(Vec3(d.from)); break;
        case Property::Float: d.setFloat(d.to.x); break;
        case Property::Vector: d.setVector(Vec3(d.to)); break;
        case Property::Colour: d.setColour(ToColor(d.to)); break;
    }
}

double TweenManager::SequenceTime(const Data& s, double position) {
    const double length = s.duration;
    if (s.ease == Ease::Linear || length <= 0) return std::clamp(position, 0.0, length);
    const double eased = EaseValue(s.ease, static_cast<float>(position / length));
    return std::clamp(eased * length, 0.0, length);
}

void TweenManager::RenderLoop(std::uint32_t index, double position) {
    Data& d = _slots[index];
    if (d.IsSequence())
        Goto(index, SequenceTime(d, position));
    else
        Apply(d, EaseValue(d.ease, static_cast<float>(position / d.duration)));
}

void TweenManager::EndLoop(std::uint32_t index) {
    Data& d = _slots[index];
    if (!d.IsSequence()) return;  // a single tween's next render overwrites it anyway
    Goto(index, d.duration);      // the rest of the loop: its callbacks and completions
    if (d.life != Life::Alive) return;
    Rewind(index);
}

void TweenManager::Rewind(std::uint32_t sequence) {
    Data& s = _slots[sequence];
    // Last placed first, so where several write one value the earliest start value is
    // the one left standing. Everything waits to be played again, callbacks included.
    for (std::size_t k = s.items.size(); k-- > 0;) {
        SequenceItem& item = s.items[k];
        if (item.tween != kNoTween && item.state != SequenceItem::State::Waiting) {
            Data& c = _slots[item.tween];
            if (c.life == Life::Alive && c.started && TargetAlive(c)) {
                c.loop = 0;
                if (c.IsSequence())
                    Rewind(item.tween);
                else
                    Apply(c, 0);  // a setter may kill anything
                if (s.life != Life::Alive) return;
            }
        }
        item.state = SequenceItem::State::Waiting;
    }
    s.playhead = 0;
}

void TweenManager::Advance(std::uint32_t index, float dt) {
    Data& d = _slots[index];  // a deque slot: stays put while callbacks add tweens
    d.stepped = true;
    if (!TargetAlive(d)) {
        MarkDead(index);
        return;
    }
    if (d.delayLeft > 0) {
        d.delayLeft -= dt;
        if (d.delayLeft > 0) return;
        dt = -d.delayLeft;  // what is left of this step after the delay
        d.delayLeft = 0;
    }
    FlagScope busy(d.busy);
    if (!d.started) {
        Begin(d);
        if (d.life != Life::Alive) return;
    }
    const double length = d.duration;
    if (length <= kEndSlack) {
        Finish(index);
        return;
    }
    d.position += dt;
    int restarts = 0;
    while (d.position >= length - kEndSlack) {
        if (d.loops >= 0 && d.loop + 1 >= d.loops) {
            Finish(index);
            return;
        }
        EndLoop(index);
        if (d.life != Life::Alive) return;
        if (d.completeRequested) {
            Finish(index);
            return;
        }
        d.position = std::max(0.0, d.position - length);
        ++d.loop;
        if (++restarts >= kMaxLoopsPerStep) d.position = std::fmod(d.position, length);
    }
    RenderLoop(index, d.position);
    if (d.life == Life::Alive && d.completeRequested) Finish(index);
}

void TweenManager::Finish(std::uint32_t index) {
    Data& d = _slots[index];
    if (d.IsSequence())
        Goto(index, d.duration);
    else
        ApplyEnd(d);
    if (d.life != Life::Alive) return;  // killed by its own callbacks or setter
    MarkDead(index);
    // Dead first: a callback that asks about, kills or completes this tween sees it done.
    // The callback itself stays in the slot until the end-of-step release.
    if (d.onComplete) d.onComplete();
}

void TweenManager::CompleteNow(std::uint32_t index) {
    Data& d = _slots[index];
    FlagScope busy(d.busy);
    if (!TargetAlive(d)) {
        MarkDead(index);
        return;
    }
    if (!d.started) {
        Begin(d);
        if (d.life != Life::Alive) return;
    }
    d.delayLeft = 0;
    Finish(index);
}

void TweenManager::Seek(std::uint32_t index, double time) {
    Data& c = _slots[index];
    const double length = c.duration;
    if (length <= 0) {
        if (c.IsSequence())
            Goto(index, 0);
        else
            ApplyEnd(c);
        return;
    }
    const int lastLoop = std::max(1, c.loops) - 1;
    const int loop = std::clamp(static_cast<int>(std::floor(time / length)), 0, lastLoop);
    const double local = std::min(time - loop * length, length);
    if (!c.IsSequence()) {
        c.loop = loop;
        if (local >= length)
            ApplyEnd(c);
        else
            Apply(c, EaseValue(c.ease, static_cast<float>(local / length)));
        return;
    }
    // A looping sequence inside a sequence plays out every loop it passes, as at the top.
    while (c.loop < loop) {
        EndLoop(index);
        if (c.life != Life::Alive) return;
        ++c.loop;
    }
    Goto(index, SequenceTime(c, local));
}

void TweenManager::Goto(std::uint32_t sequence, double time) {
    Data& s = _slots[sequence];
    // Time only moves forward within a loop (the eases, clamped, never turn back); an
    // earlier time replays the loop from its start.
    if (time < s.playhead) {
        Rewind(sequence);
        if (s.life != Life::Alive) return;
    }
    s.playhead = time;
    // Entries are fixed once a sequence has started, so indexes into them stay valid
    // while callbacks run; every callback may still kill the sequence itself.
    for (std::size_t k = 0; k < s.items.size(); ++k) {
        SequenceItem& item = s.items[k];
        if (item.state == SequenceItem::State::Done || time < item.start) continue;
        if (item.tween == kNoTween) {
            item.state = SequenceItem::State::Done;
            if (item.callback) item.callback();
            if (s.life != Life::Alive) return;
            continue;
        }
        Data& c = _slots[item.tween];
        if (c.life != Life::Alive) continue;  // killed on its own: skipped
        if (!TargetAlive(c)) {
            MarkDead(item.tween);  // its target died: it stops, the sequence goes on
            continue;
        }
        if (!c.started) {
            Begin(c);
            if (s.life != Life::Alive) return;
            if (c.life != Life::Alive) continue;
        }
        item.state = SequenceItem::State::Running;
        const bool reachedEnd = time >= item.end;
        Seek(item.tween, (reachedEnd ? item.end : time) - item.start);
        if (s.life != Life::Alive) return;
        if (!reachedEnd || c.life != Life::Alive) continue;
        item.state = SequenceItem::State::Done;
        if (c.onComplete) {
            // Called from a moved-out copy: the callback may replace it.
            std::function<void()> callback = std::move(c.onComplete);
            callback();
            if (!c.onComplete) c.onComplete = std::move(callback);
            if (s.life != Life::Alive) return;
        }
    }
}

}  // namespace engine
