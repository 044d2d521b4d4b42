// A 2D affine map of pixels, p' = x * p.x + y * p.y + origin (the columns of a 2x2
// matrix and a translation): how a widget's unturned box lands on the screen.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

struct Affine2 {
    Vec2 x{1, 0}, y{0, 1}, origin{0, 0};

    Vec2 Apply(Vec2 p) const { return x * p.x + y * p.y + origin; }
    bool IsIdentity() const { return *this == Affine2{}; }
    // No turn, or a whole number of quarter turns: boxes stay axis-aligned.
    bool KeepsAxes() const { return (x.y == 0 && y.x == 0) || (x.x == 0 && y.y == 0); }

    // The map that undoes this one; a singular map (never made by turns) gives identity.
    Affine2 Inverse() const {
        const float det = x.x * y.y - y.x * x.y;
        if (det == 0 || !std::isfinite(det)) return {};
        const Vec2 ix{y.y / det, -x.y / det}, iy{-y.x / det, x.x / det};
        return {ix, iy, -(ix * origin.x + iy * origin.y)};
    }

    // `a` after `b`.
    friend Affine2 operator*(const Affine2& a, const Affine2& b) {
        return {a.x * b.x.x + a.y * b.x.y, a.x * b.y.x + a.y * b.y.y, a.Apply(b.origin)};
    }
    friend bool operator==(const Affine2&, const Affine2&) = default;

    // A turn of `degrees` counter-clockwise (y up) about the point `about`. Whole
    // quarter turns come out exact, so a box turned by 90 degrees stays axis-aligned.
    static Affine2 Turn(float degrees, Vec2 about) {
        float d = std::fmod(degrees, 360.0f);
        if (d < 0) d += 360.0f;
        float c, s;
        const float quarter = std::round(d / 90.0f);
        if (std::abs(d - quarter * 90.0f) < 1e-4f) {
            static constexpr float kCos[] = {1, 0, -1, 0, 1}, kSin[] = {0, 1, 0, -1, 0};
            const int q = static_cast<int>(quarter);
            c = kCos[q];
            s = kSin[q];
        } else {
            const float r = glm::radians(d);
            c = std::cos(r);
            s = std::sin(r);
        }
        const Vec2 ax{c, s}, ay{-s, c};
        return {ax, ay, about - (ax * about.x + ay * about.y)};
    }
};

// The corners of `rect` mapped by `m`: bottom-left, bottom-right, top-right, top-left
// of the rect (counter-clockwise for a non-empty rect and a turn).
inline std::array<Vec2, 4> Corners(const Rect& rect, const Affine2& m) {
    const Vec2 a = rect.Min(), b = rect.Max();
    return {m.Apply(a), m.Apply({b.x, a.y}), m.Apply(b), m.Apply({a.x, b.y})};
}

// The axis-aligned box around `rect` mapped by `m`.
inline Rect Bounds(const Rect& rect, const Affine2& m) {
    const std::array<Vec2, 4> c = Corners(rect, m);
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace engine
