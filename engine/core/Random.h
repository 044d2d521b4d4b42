// A seeded random generator. Deterministic for a given seed on every platform (its
// own algorithm and conversions, no std distributions). A World keeps separate
// streams of it for gameplay and for cosmetic effects (World::GetRandom,
// World::GetCosmeticRandom).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // The seed of stream number `stream` of a match seeded with `seed`: streams of one
    // seed are unrelated to each other, and stream 0 is the seed itself.
    static std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t stream);

    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform float in [a, b], both ends included (a > b is allowed and mirrors).
    float Range(float a, float b);
    // Uniform integer in [min, max), upper bound excluded; returns min when max <= min.
    int Range(int min, int max);
    // Uniform index over all n entries; n must be > 0.
    std::size_t Index(std::size_t n);

    template <class T>
    const T& Pick(const std::vector<T>& list) { return list[Index(list.size())]; }

    std::uint64_t NextU64();
    std::uint32_t NextU32() { return static_cast<std::uint32_t>(NextU64() >> 32); }

private:
    std::uint64_t _s[4];
};

}  // namespace engine
