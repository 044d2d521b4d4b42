// The tweening service: owns every tween and sequence and steps them once a frame, at
// the end of the update phase, by game time (real time for those that ask).
//
// Its owner creates it before the World and registers it:
//     engine::TweenManager tweens;
//     engine::World world(config);
//     world.AddSystem(&tweens);
//     world.SetService(&tweens);
// so it outlives the world's teardown hooks. Game code usually goes through the Tween
// front door (Tween.h), which finds the current world's manager.
//
// Tweens are pooled; creating one may allocate, stepping never does. A tween created
// during a step (from a tween callback, say) starts at the next step; one created
// before the step of a frame advances in it. Start values are read when a tween starts
// (after its delay). Targets are weak: a tween whose object or component has been
// destroyed stops silently at its next step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/internal/ShakePath.h"
#include "engine/tween/internal/TweenData.h"

namespace engine {

class Transform;

enum class Axis : std::uint8_t { X, Y, Z };

class TweenManager final : public FrameSystem {
public:
    TweenManager();
    // Leaves the current world's systems and services if it is registered there.
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // FrameSystem: steps by the game delta, and the world clock's real delta.
    void Update(float gameDeltaTime) override;
    // One step with explicit deltas, seconds.
    void Step(float gameDeltaTime, float realDeltaTime);

    // ---- transforms; durations in seconds, angles in degrees ----
    TweenHandle Move(Transform& t, const Vec3& position, float duration);
    TweenHandle MoveLocal(Transform& t, const Vec3& localPosition, float duration);
    // One coordinate only; the others stay free for other code to change meanwhile.
    TweenHandle MoveAxis(Transform& t, Axis axis, float value, float duration);
    TweenHandle MoveAxisLocal(Transform& t, Axis axis, float value, float duration);
    // The shortest way round to the rotation.
    TweenHandle Rotate(Transform& t, const Vec3& eulerDegrees, float duration);
    TweenHandle Rotate(Transform& t, const Quat& rotation, float duration);
    TweenHandle RotateLocal(Transform& t, const Vec3& eulerDegrees, float duration);
    TweenHandle RotateLocal(Transform& t, const Quat& rotation, float duration);
    TweenHandle Scale(Transform& t, const Vec3& localScale, float duration);
    TweenHandle Scale(Transform& t, float uniformScale, float duration);

    // Shakes of the local values, around the value at the start and back to it at the
    // end. Offsets stay within `strength` on every axis (rotation: degrees about the
    // object's own axes). `vibrato`: shakes per second, >= 1; `randomness`: degrees
    // 0..180 each shake may turn from straight back; `fadeOut`: strength falls to
    // nothing over the duration. Drawn from the current world's cosmetic stream when
    // created, so a shake never changes the match.
    // Linear unless eased.
    TweenHandle ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                              float randomness = 90, bool fadeOut = true);
    TweenHandle ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                              float randomness = 90, bool fadeOut = true) {
        return ShakePosition(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
    }
    TweenHandle ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                              float randomness = 90, bool fadeOut = true);
    TweenHandle ShakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10,
                              float randomness = 90, bool fadeOut = true) {
        return ShakeRotation(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
    }
    TweenHandle ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                           float randomness = 90, bool fadeOut = true);
    TweenHandle ShakeScale(Transform& t, float duration, float strength = 1, int vibrato = 10,
                           float randomness = 90, bool fadeOut = true) {
        return ShakeScale(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
    }

    // Any value through a getter (read once, at the start) and a setter (every step).
    // Use SetTarget to tie it to the object or component the callbacks reach into.
    TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                   float duration);
    TweenHandle To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
                   const Vec3& endValue, float duration);
    TweenHandle To(std::function<Color()> getter, std::function<void(const Color&)> setter,
                   const Color& endValue, float duration);

    SequenceHandle Sequence();

    // ---- control ----
    // Every tween tied to `object` (including those placed in sequences); returns how many.
    int Kill(SceneObject& object, bool complete = false);
    int KillAll(bool complete = false);
    void Kill(const TweenHandle& tween, bool complete = false);
    void Complete(const TweenHandle& tween);

    // Ease of tweens created from now on (sequences and shakes are linear regardless).
    void SetDefaultEase(Ease ease) { _defaultEase = ease; }
    [[nodiscard]] Ease DefaultEase() const { return _defaultEase; }

    // Tweens and sequences alive outside sequences.
    [[nodiscard]] std::size_t ActiveCount() const;

private:
    friend class TweenHandle;
    friend class SequenceHandle;
    using Data = tween_detail::TweenData;

    // Pool.
    std::uint32_t Allocate(tween_detail::Property property);
    TweenHandle HandleOf(std::uint32_t index) const;
    Data* Find(const TweenHandle& h);
    const Data* Find(const TweenHandle& h) const;
    TweenHandle TransformTween(Transform& t, tween_detail::Property property);
    TweenHandle Shake(Transform& t, tween_detail::Property property, float duration,
                      const tween_detail::ShakeSettings& settings);
    void MarkDead(std::uint32_t index);
    void Release(std::uint32_t index);
    void Compact();

    // Sequence building (TweenManager.cpp).
    void Place(const SequenceHandle& sequence, const TweenHandle& tween, double at, const char* what);
    void PlaceCallback(const SequenceHandle& sequence, std::function<void()> callback, double at);
    void AppendInterval(const SequenceHandle& sequence, float seconds);
    Data* Building(const SequenceHandle& sequence, const char* what);

    // Playback (TweenPlayback.cpp).
    void Advance(std::uint32_t index, float dt);
    void Finish(std::uint32_t index);
    void CompleteNow(std::uint32_t index);
    bool TargetAlive(const Data& d) const;
    void Begin(Data& d);
    void Apply(Data& d, float eased);
    void ApplyEnd(Data& d);
    void RenderLoop(std::uint32_t index, double position);
    void EndLoop(std::uint32_t index);
    void Rewind(std::uint32_t sequence);
    void Seek(std::uint32_t index, double time);
    void Goto(std::uint32_t sequence, double time);
    static double SequenceTime(const Data& s, double position);

    std::deque<Data> _slots;             // stable addresses: callbacks may add slots mid-step
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _active;  // outside sequences, creation order
    Ease _defaultEase = Ease::OutQuad;
    bool _stepping = false;
};

}  // namespace engine
