// A 64-bit digest built up from values in order, for determinism checks: the same
// values in the same order give the same digest on every run and platform, and any
// change of a value, of their order or of their number changes it (barring the odd
// collision a 64-bit hash allows). Floats count by their exact bits: a difference in
// the last bit, or between 0 and -0, is a difference.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class Transform;

class Digest {
public:
    Digest& Add(std::uint64_t value);
    Digest& Add(std::int64_t value) { return Add(static_cast<std::uint64_t>(value)); }
    Digest& Add(int value) { return Add(static_cast<std::int64_t>(value)); }
    Digest& Add(float value);
    Digest& Add(const Vec3& v) { return Add(v.x).Add(v.y).Add(v.z); }
    Digest& Add(const Quat& q) { return Add(q.w).Add(q.x).Add(q.y).Add(q.z); }
    // The length too, so ("ab", "c") and ("a", "bc") differ.
    Digest& Add(std::string_view text);
    // World position and rotation.
    Digest& AddPose(const Transform& t);

    std::uint64_t Value() const { return _h; }

private:
    std::uint64_t _h = 0x6a09e667f3bcc908ull;
};

}  // namespace engine
