#include "engine/core/Digest.h"

#include <bit>

#include "engine/core/Transform.h"

namespace engine {

namespace {
// The splitmix64 finaliser: a bijection whose every output bit hangs on every input bit.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

Digest& Digest::Add(std::uint64_t value) {
    // The state goes through the mixer with each value, so order counts.
    _h = Mix(_h ^ Mix(value + 0x9E3779B97F4A7C15ull));
    return *this;
}

Digest& Digest::Add(float value) { return Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }

Digest& Digest::Add(std::string_view text) {
    Add(static_cast<std::uint64_t>(text.size()));
    std::uint64_t word = 0;
    int filled = 0;
    for (const char c : text) {
        word = (word << 8) | static_cast<unsigned char>(c);
        if (++filled == 8) {
            Add(word);
            word = 0;
            filled = 0;
        }
    }
    if (filled) Add(word);
    return *this;
}

Digest& Digest::AddPose(const Transform& t) { return Add(t.Position()).Add(t.Rotation()); }

}  // namespace engine
