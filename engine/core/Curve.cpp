/*
 * Sorts a curve's keys once, at construction, and then finds the segment around a time by binary
 * search, which relies on that order. The key at a segment's left end decides its shape.
 */
#include "engine/core/Curve.h"

#include <algorithm>

namespace engine {

Curve::Curve(std::vector<Key> keys) : _keys(std::move(keys)) {
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
    if (_keys.empty()) return 0;
    if (t <= _keys.front().time) return _keys.front().value;
    if (t >= _keys.back().time) return _keys.back().value;
    // First key strictly after t; the segment is [it-1, it].
    const auto it = std::upper_bound(_keys.begin(), _keys.end(), t,
                                     [](float v, const Key& k) { return v < k.time; });
    // Among keys of equal time the search passes them all, so `a` is the last one given and the
    // curve jumps to its value there.
    const Key& a = *(it - 1);
    const Key& b = *it;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float u = (t - a.time) / span;
    switch (a.mode) {
        case Mode::Constant: return a.value;
        case Mode::Linear: return a.value + (b.value - a.value) * u;
        case Mode::Smooth: {
            // Flat tangents, keys (0, 0) and (2, 10), t = 0.5: u = 0.25, h01 = 0.15625, result
            // 1.5625 where Linear gives 2.5.
            const float u2 = u * u, u3 = u2 * u;
            const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
            // Tangents are slopes per unit of time while u runs from 0 to 1, hence the factor
            // `span`.
            const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
            return h00 * a.value + h10 * span * a.outTangent + h01 * b.value +
                   h11 * span * b.inTangent;
        }
    }
    return a.value;
}

}  // namespace engine
