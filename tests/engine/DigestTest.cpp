// The determinism digest: equal sequences agree, and every kind of difference a
// determinism check must see (a value, the order, the count, a float's last bit or
// sign) shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/Digest.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine_tests {
namespace {

using engine::Digest;

// Fills fresh digests with different sequences and compares the resulting values. Each table row
// holds two fillings that must disagree with each other, and each filling must agree with itself
// when run again from an empty digest. A separate test moves a parent object to show that a pose
// is digested in world space.
std::uint64_t Of(const std::function<void(Digest&)>& fill) {
    Digest d;
    fill(d);
    return d.Value();
}

struct Pair {
    const char* name;
    std::function<void(Digest&)> a, b;
};

// Some rows hold values that are easily taken for equal: 0.0f == -0.0f is true, and "ab", "c"
// joins to the same text as "a", "bc". The long strings differ only in their 17th character.
const Pair kDiffer[] = {
    {"Order", [](Digest& d) { d.Add(1).Add(2); }, [](Digest& d) { d.Add(2).Add(1); }},
    {"ExtraZero", [](Digest& d) { d.Add(7); }, [](Digest& d) { d.Add(7).Add(0); }},
    {"NothingAndZero", [](Digest&) {}, [](Digest& d) { d.Add(0); }},
    {"LastBitOfAFloat",
     [](Digest& d) { d.Add(1.0f); },
     [](Digest& d) { d.Add(std::nextafter(1.0f, 2.0f)); }},
    {"SignOfZero", [](Digest& d) { d.Add(0.0f); }, [](Digest& d) { d.Add(-0.0f); }},
    {"StringSplit", [](Digest& d) { d.Add("ab").Add("c"); }, [](Digest& d) { d.Add("a").Add("bc"); }},
    {"LongStringTail",
     [](Digest& d) { d.Add("0123456789abcdefX"); },
     [](Digest& d) { d.Add("0123456789abcdefY"); }},
    {"VectorComponents",
     [](Digest& d) { d.Add(engine::Vec3(1, 2, 3)); },
     [](Digest& d) { d.Add(engine::Vec3(1, 3, 2)); }},
    {"HighBit", [](Digest& d) { d.Add(std::uint64_t{1}); }, [](Digest& d) { d.Add((std::uint64_t{1} << 63) | 1); }},
};

// gtest finds this by argument lookup and prints the row's name in messages, not the raw bytes of
// the struct.
void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

class DigestPair : public ::testing::TestWithParam<Pair> {};

TEST_P(DigestPair, TellsTheTwoApartAndRepeatsEach) {
    const Pair& p = GetParam();
    EXPECT_NE(Of(p.a), Of(p.b));
    EXPECT_EQ(Of(p.a), Of(p.a));
    EXPECT_EQ(Of(p.b), Of(p.b));
}

INSTANTIATE_TEST_SUITE_P(Each, DigestPair, ::testing::ValuesIn(kDiffer),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Digest, PoseIsTheWorldPoseNotTheLocalOne) {
    engine::World w;
    engine::SceneObject* parent = w.CreateObject("Parent");
    engine::SceneObject* child = w.CreateObject("Child", &parent->GetTransform());
    child->GetTransform().SetLocalPosition({1, 0, 0});
    const std::uint64_t before = Digest().AddPose(child->GetTransform()).Value();
    // The child's world position goes from (1, 0, 0) to (1, 5, 0).
    parent->GetTransform().SetLocalPosition({0, 5, 0});  // the child's local pose stays
    EXPECT_NE(Digest().AddPose(child->GetTransform()).Value(), before);
    parent->GetTransform().SetLocalPosition({0, 0, 0});
    // Moving the parent back must restore the exact value, so the digest depends on the pose and
    // not on how it was reached.
    EXPECT_EQ(Digest().AddPose(child->GetTransform()).Value(), before);
}

}  // namespace
}  // namespace engine_tests
