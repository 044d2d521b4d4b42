// A float-of-float curve given by key points, as designers author shrink speeds,
// hit chances and lead factors.
#pragma once

#include <vector>

namespace engine {

class Curve {
public:
    // How the segment that starts at a key is drawn.
    enum class Mode {
        Linear,    // straight line to the next key
        Constant,  // holds this key's value until the next key
        Smooth,    // cubic Hermite using the keys' tangents
    };
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;   // slope arriving at the key (Smooth only)
        float outTangent = 0;  // slope leaving the key (Smooth only)
        Mode mode = Mode::Linear;
    };

    Curve() = default;
    // Keys are sorted by time here; equal times keep their given order.
    explicit Curve(std::vector<Key> keys);
    static Curve Constant(float value) { return Curve({Key{0, value}}); }

    // Value at `t`; outside the keys the first or last value holds. An empty curve is 0.
    float Evaluate(float t) const;

    const std::vector<Key>& Keys() const { return _keys; }
    bool Empty() const { return _keys.empty(); }

private:
    std::vector<Key> _keys;
};

}  // namespace engine
