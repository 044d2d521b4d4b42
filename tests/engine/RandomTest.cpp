// The shared random generator: repeatable per seed, range ends as documented (float
// ranges include both, integer ranges exclude the top), and uniform choices.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::Random;

TEST(Random, SameSeedSameSequenceOtherSeedOther) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t x = a.NextU64();
        ASSERT_EQ(x, b.NextU64()) << "draw " << i;
        differs |= x != c.NextU64();
    }
    EXPECT_TRUE(differs);

    // Re-seeding starts the sequence over, whatever was drawn before.
    Random d(42);
    const float first = d.Value();
    const int second = d.Range(0, 1000);
    d.Range(0.0f, 5.0f);
    d.Seed(42);
    EXPECT_EQ(d.Value(), first);
    EXPECT_EQ(d.Range(0, 1000), second);
}

TEST(Random, WorldsWithTheSameSeedDrawTheSame) {
    std::vector<int> draws[2];
    for (auto& out : draws) {
        testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = 9, .withContent = false});
        for (int i = 0; i < 50; ++i) out.push_back(tw->GetRandom().Range(0, 1 << 30));
    }
    EXPECT_EQ(draws[0], draws[1]);
}

TEST(Random, StreamsOfOneSeedAreUnrelatedAndRepeatable) {
    EXPECT_EQ(Random::StreamSeed(9, 0), 9u);
    // Streams of neighbouring seeds and numbers all differ from each other and from
    // the seeds themselves.
    std::set<std::uint64_t> seeds;
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
        for (std::uint64_t stream = 0; stream < 8; ++stream) {
            EXPECT_EQ(Random::StreamSeed(seed, stream), Random::StreamSeed(seed, stream));
            seeds.insert(Random::StreamSeed(seed, stream));
        }
    EXPECT_EQ(seeds.size(), 64u);
    // A stream does not replay another shifted by a few draws.
    Random a(Random::StreamSeed(1, 1)), b(Random::StreamSeed(1, 2));
    std::vector<std::uint64_t> first;
    for (int i = 0; i < 64; ++i) first.push_back(a.NextU64());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(std::count(first.begin(), first.end(), b.NextU64()), 0);
}

TEST(Random, TheWorldsCosmeticStreamLeavesItsGameplayStreamAlone) {
    auto gameplayDraws = [](bool cosmeticToo) {
        testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = 9, .withContent = false});
        std::vector<int> out;
        for (int i = 0; i < 50; ++i) {
            if (cosmeticToo) tw->GetCosmeticRandom().NextU64();
            out.push_back(tw->GetRandom().Range(0, 1 << 30));
        }
        return out;
    };
    const std::vector<int> plain = gameplayDraws(false);
    EXPECT_EQ(gameplayDraws(true), plain);
    // The gameplay stream is the seed's own; the cosmetic one is another.
    Random bySeed(9);
    EXPECT_EQ(plain.front(), bySeed.Range(0, 1 << 30));
    testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = 9, .withContent = false});
    EXPECT_NE(tw->GetCosmeticRandom().NextU64(), Random(9).NextU64());
}

TEST(Random, FloatRangeReachesBothEnds) {
    // 24-bit steps: both ends turn up within a few times 2^24 draws.
    Random r(3);
    bool low = false, high = false;
    for (long i = 0; i < (1L << 27) && !(low && high); ++i) {
        const float v = r.Range(-2.0f, 6.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 6.0f);
        low |= v == -2.0f;
        high |= v == 6.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(Random, FloatRangeStaysInsideAndMayRunBackwards) {
    Random r(5);
    double sum = 0;
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const float v = r.Range(10.0f, 4.0f);
        ASSERT_GE(v, 4.0f);
        ASSERT_LE(v, 10.0f);
        sum += v;
        const float u = r.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_NEAR(sum / kDraws, 7.0, 0.05);
    EXPECT_EQ(r.Range(3.5f, 3.5f), 3.5f);
}

struct IntCase {
    int min, max;
};

class IntRange : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntRange, ExcludesTheTopAndHitsEverythingBelow) {
    const auto [lo, hi] = GetParam();
    Random r(11);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Range(lo, hi);
        ASSERT_GE(v, lo);
        ASSERT_LT(v, hi);
        seen.insert(v);
    }
    if (static_cast<long long>(hi) - lo <= 50) {
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(hi - lo));
    } else {
        EXPECT_GT(seen.size(), 19000u);  // a wide span: nearly every draw is new
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, IntRange,
                         ::testing::Values(IntCase{0, 2}, IntCase{0, 3}, IntCase{-5, 5},
                                           IntCase{7, 8}, IntCase{-40, -1},
                                           IntCase{INT_MIN, INT_MAX}, IntCase{INT_MAX - 3, INT_MAX}));

TEST(Random, EmptyIntRangeGivesItsMinimum) {
    Random r(1);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Index(1), 0u);
}

// Pearson's statistic over `counts`, expected equal.
double ChiSquare(const std::vector<int>& counts, int draws) {
    const double expected = static_cast<double>(draws) / counts.size();
    double chi = 0;
    for (int c : counts) chi += (c - expected) * (c - expected) / expected;
    return chi;
}

TEST(Random, IndexIsUniform) {
    // Thresholds are far in the tail (p < 1e-6): a fair generator passes, a biased
    // mapping does not.
    struct Case {
        std::size_t n;
        double limit;
    };
    for (const Case c : {Case{2, 30}, Case{3, 33}, Case{7, 40}, Case{10, 45}, Case{37, 90}}) {
        SCOPED_TRACE(c.n);
        Random r(17);
        std::vector<int> counts(c.n);
        constexpr int kDraws = 200000;
        for (int i = 0; i < kDraws; ++i) {
            const std::size_t k = r.Index(c.n);
            ASSERT_LT(k, c.n);
            ++counts[k];
        }
        EXPECT_LT(ChiSquare(counts, kDraws), c.limit);
    }
}

TEST(Random, IndexHasNoModuloBiasOnHugeRanges) {
    // With n = 3 * 2^62 a plain "x % n" gives the lowest quarter of the range twice
    // the share it should have (one half instead of one third).
    const std::size_t n = std::size_t{3} << 62;
    Random r(23);
    int low = 0;
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i) {
        const std::size_t k = r.Index(n);
        ASSERT_LT(k, n);
        low += k < (std::size_t{1} << 62);
    }
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3.0, 0.01);
}

TEST(Random, PickChoosesEveryEntry) {
    Random r(2);
    const std::vector<std::string> names{"a", "b", "c", "d"};
    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; ++i) ++counts[r.Pick(names)];
    ASSERT_EQ(counts.size(), names.size());
    for (const auto& [name, n] : counts) EXPECT_NEAR(n, 1000, 150) << name;
}

}  // namespace
}  // namespace engine_tests
