// Front door for game code: the current world's TweenManager, without fetching it.
//
//   Tween::Move(GetTransform(), target, 0.4f).SetEase(Ease::OutBack);
//   Tween::ShakeRotation(GetTransform(), 0.3f, 15);
//   Tween::To([cam] { return cam->farClip; }, [cam](float v) { cam->farClip = v; }, 300, 2)
//       .SetTarget(cam);
//   Tween::Sequence().Append(Tween::Scale(t, 1.2f, 0.1f)).Append(Tween::Scale(t, 1, 0.1f));
//
// Each call logs one error and does nothing (returning an empty handle) when there is
// no current world or it has no TweenManager registered. See TweenManager.h for what
// every call means.
#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/TweenManager.h"

namespace engine::Tween {

// The current world's manager, or null.
[[nodiscard]] TweenManager* Manager();

TweenHandle Move(Transform& t, const Vec3& position, float duration);
TweenHandle MoveLocal(Transform& t, const Vec3& localPosition, float duration);
TweenHandle MoveAxis(Transform& t, Axis axis, float value, float duration);
TweenHandle MoveAxisLocal(Transform& t, Axis axis, float value, float duration);
TweenHandle Rotate(Transform& t, const Vec3& eulerDegrees, float duration);
TweenHandle Rotate(Transform& t, const Quat& rotation, float duration);
TweenHandle RotateLocal(Transform& t, const Vec3& eulerDegrees, float duration);
TweenHandle RotateLocal(Transform& t, const Quat& rotation, float duration);
TweenHandle Scale(Transform& t, const Vec3& localScale, float duration);
TweenHandle Scale(Transform& t, float uniformScale, float duration);

TweenHandle ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
TweenHandle ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                       float randomness = 90, bool fadeOut = true);
TweenHandle ShakeScale(Transform& t, float duration, float strength = 1, int vibrato = 10,
                       float randomness = 90, bool fadeOut = true);

TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
               float duration);
TweenHandle To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
               const Vec3& endValue, float duration);
TweenHandle To(std::function<Color()> getter, std::function<void(const Color&)> setter,
               const Color& endValue, float duration);

SequenceHandle Sequence();

int Kill(SceneObject& object, bool complete = false);
int KillAll(bool complete = false);
void Kill(const TweenHandle& tween, bool complete = false);
void Complete(const TweenHandle& tween);

void SetDefaultEase(Ease ease);

}  // namespace engine::Tween
