/*
 * Maps a tween's time fraction to its value fraction. Only the "in" polynomials are written out;
 * their "out" and "in-out" forms are derived by mirroring, while the sine curves use closed
 * formulas. EaseValue deals with the ends before choosing a curve, so the formulas only see t
 * strictly between 0 and 1.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;            // the usual ~10% overshoot
// InOut halves the height of the curve it is given, and the dip with it. The larger constant makes
// up for that: the dip is about 0.2 before halving and 0.1 after, where plain kBack would leave
// 0.05.
constexpr float kBackInOut = kBack * 1.525f;

float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
// Goes below 0 before rising: the lowest point is about -0.1, near t = 0.42.
float InBack(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }

// Mirrors of an "in" curve: out(t) = 1 - in(1 - t); in-out runs the in curve over the
// first half and the out curve over the second.
template <class In>
float Out(In in, float t) { return 1 - in(1 - t); }
template <class In>
float InOut(In in, float t) {
    // With InQuad, t = 0.25 gives in(0.5) / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875; both
    // halves meet at 0.5.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
}  // namespace

float EaseValue(Ease ease, float t) noexcept {
    if (!(t > 0)) return 0;  // also NaN
    // Returned as a constant so that rounding in a curve cannot leave a finished tween just short
    // of its end value.
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InQuad(t);
        case Ease::OutQuad: return Out(InQuad, t);
        case Ease::InOutQuad: return InOut(InQuad, t);
        case Ease::InCubic: return InCubic(t);
        case Ease::OutCubic: return Out(InCubic, t);
        case Ease::InOutCubic: return InOut(InCubic, t);
        case Ease::InQuart: return InQuart(t);
        case Ease::OutQuart: return Out(InQuart, t);
        case Ease::InOutQuart: return InOut(InQuart, t);
        case Ease::InBack: return InBack(t);
        case Ease::OutBack: return Out(InBack, t);
        case Ease::InOutBack: {
            // The in-out overshoot is stronger than the plain one, as is customary.
            auto in = [](float x) { return (kBackInOut + 1) * x * x * x - kBackInOut * x * x; };
            return InOut(in, t);
        }
    }
    // Reached only by a value outside the enum, which then runs as linear.
    return t;
}

const char* EaseName(Ease ease) noexcept {
    switch (ease) {
        case Ease::Linear: return "Linear";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InOutCubic: return "InOutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InOutQuart: return "InOutQuart";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
        case Ease::InOutBack: return "InOutBack";
    }
    return "?";
}

}  // namespace engine
