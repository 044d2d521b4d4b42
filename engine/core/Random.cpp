#include "engine/core/Random.h"

namespace engine {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (auto& s : _s) s = SplitMix(x);
}

std::uint64_t Random::StreamSeed(std::uint64_t seed, std::uint64_t stream) {
    if (stream == 0) return seed;
    // Two rounds of the mixer over (seed, stream): neighbouring seeds or streams give
    // unrelated results, so no stream replays a shifted copy of another.
    std::uint64_t x = seed;
    std::uint64_t h = SplitMix(x);
    x = h ^ (stream * 0xD1B54A32D192ED03ull);
    return SplitMix(x);
}

// xoshiro256**
std::uint64_t Random::NextU64() {
    const std::uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    const std::uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

float Random::Value() {
    // 24 bits over 2^24 - 1 steps so that both 0 and 1 can come out.
    const std::uint32_t bits = NextU32() >> 8;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float a, float b) {
    const float t = Value();
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Index(span)));
}

std::size_t Random::Index(std::size_t n) {
    if (n <= 1) return 0;
    // Lemire's multiply-shift with rejection: exactly uniform.
    const std::uint64_t range = n;
    std::uint64_t x = NextU64();
    __uint128_t m = static_cast<__uint128_t>(x) * range;
    std::uint64_t low = static_cast<std::uint64_t>(m);
    if (low < range) {
        const std::uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            x = NextU64();
            m = static_cast<__uint128_t>(x) * range;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::size_t>(m >> 64);
}

}  // namespace engine
