// Bots' nicknames: each base name once per match, with digits or letters around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/ai/NicknameGenerator.h"
#include "tests/support/TestWorld.h"

namespace {

using AIModule::NicknameGenerator;

// Draws names from a NicknameGenerator in a seeded TestWorld and takes each apart around its base
// name to check the pieces. Make fills Names while the object is inactive, so the list is in place
// before activation lets the component start; the last test depends on this, since the warning for
// an empty list must appear during Make. The seed alone should decide the names, so equal seeds
// are expected to give equal lists.
NicknameGenerator* Make(testing_support::TestWorld& tw, std::vector<std::string> names) {
    engine::SceneObject* o = tw.Create("Names");
    o->SetActive(false);
    auto* g = o->AddComponent<NicknameGenerator>();
    g->Names = std::move(names);
    o->SetActive(true);
    return g;
}

// True for an empty string, which callers need because a name may have no prefix or suffix. The
// unsigned char parameter keeps the ctype calls defined for bytes above 127.
bool Alnum(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isupper(c) || std::isdigit(c); });
}

// The parts around the base name: a number of 0 to 998, or 2 to 4 of the 36
// characters, or nothing, in front; 2 to 4 characters or nothing behind.
void ExpectWellFormed(const std::string& name, const std::string& base) {
    // Splits at the first place the base occurs: "XK7Viper42" gives the prefix "XK7" and the
    // suffix "42". A failed ASSERT leaves only this helper, and the calling test runs on.
    const auto at = name.find(base);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string prefix = name.substr(0, at), suffix = name.substr(at + base.size());
    EXPECT_TRUE(Alnum(prefix)) << name;
    EXPECT_TRUE(Alnum(suffix)) << name;
    EXPECT_LE(prefix.size(), 4u) << name;
    // all_of holds for an empty range, so an empty prefix is ruled out first. Four digits get no
    // upper bound, since a prefix drawn from the 36 characters may be digits alone.
    const bool number = !prefix.empty() && std::all_of(prefix.begin(), prefix.end(), ::isdigit);
    if (number && prefix.size() == 3) {
        EXPECT_LE(std::stoi(prefix), 998) << name;
    }
    EXPECT_TRUE(suffix.empty() || (suffix.size() >= 2 && suffix.size() <= 4)) << name;
}

TEST(NicknameGenerator, EachBaseNameOnceThenOnlyAPrefixWithAWarning) {
    testing_support::TestWorld tw({.seed = 8});
    NicknameGenerator* g = Make(tw, {"Viper", "Rook"});
    const std::string a = g->GenerateName(), b = g->GenerateName();
    // Which base comes first depends on the seed, so the test reads it from the first name and
    // expects the other one in the second.
    const bool viperFirst = a.find("Viper") != std::string::npos;
    ExpectWellFormed(a, viperFirst ? "Viper" : "Rook");
    ExpectWellFormed(b, viperFirst ? "Rook" : "Viper");
    // Capturing starts after both bases are used up, so the warning found can only come from the
    // third call.
    engine::LogCapture log;
    const std::string c = g->GenerateName();
    EXPECT_TRUE(log.Contains("there is no set up names", engine::LogLevel::Warning));
    EXPECT_EQ(c.find("Viper"), std::string::npos);
    EXPECT_EQ(c.find("Rook"), std::string::npos);
    EXPECT_TRUE(Alnum(c) && c.size() <= 4) << c;
}

TEST(NicknameGenerator, NamesAreWellFormedAndRepeatWithTheSeed) {
    auto names = [](std::uint64_t seed) {
        testing_support::TestWorld tw({.seed = seed});
        std::vector<std::string> bases;
        // Lower-case letters only after "Base", so that where the base ends is plain:
        // prefixes and suffixes are capitals and digits.
        for (int i = 0; i < 400; ++i)
            bases.push_back(std::string("Base") + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26));
        // 400 bases for 400 draws, so the list never runs out. They go from "Baseaa" to "Basepj",
        // as 399 / 26 is 15 and 399 % 26 is 9.
        NicknameGenerator* g = Make(tw, bases);
        std::vector<std::string> out;
        for (int i = 0; i < 400; ++i) out.push_back(g->GenerateName());
        return out;
    };
    const auto first = names(11);
    int numbered = 0, lettered = 0, bare = 0, suffixed = 0;
    for (const std::string& n : first) {
        const auto at = n.find("Base");
        ASSERT_NE(at, std::string::npos) << n;
        const std::string prefix = n.substr(0, at);
        // Steps over the four letters of "Base"; the loop then takes the lower-case pair and stops
        // at a capital, a digit or the end.
        std::size_t end = at + 4;
        while (end < n.size() && std::islower(static_cast<unsigned char>(n[end]))) ++end;
        const std::string base = n.substr(at, end - at);
        ExpectWellFormed(n, base);
        if (prefix.empty())
            ++bare;
        else if (std::all_of(prefix.begin(), prefix.end(), ::isdigit))
            ++numbered;
        else
            ++lettered;
        if (end < n.size()) ++suffixed;
    }
    // Shares near 0.2, 0.28 and 0.52 for the prefix, half with a suffix (loose bounds).
    EXPECT_NEAR(numbered / 400.0, 0.2, 0.08);
    // 0.08 of 400 names is 32, so 80 to 144 lettered prefixes pass around the expected 112.
    EXPECT_NEAR(lettered / 400.0, 0.28, 0.08);
    EXPECT_NEAR(bare / 400.0, 0.52, 0.08);
    // Allows 160 to 240 names with a suffix.
    EXPECT_NEAR(suffixed / 400.0, 0.5, 0.1);
    EXPECT_EQ(first, names(11));
    EXPECT_NE(first, names(12));
}

TEST(NicknameGenerator, ABaseListedTwiceIsUsedTwiceAndNoListWarnsAtTheStart) {
    testing_support::TestWorld tw({.seed = 2});
    NicknameGenerator* twice = Make(tw, {"Echo", "Echo"});
    EXPECT_NE(twice->GenerateName().find("Echo"), std::string::npos);
    EXPECT_NE(twice->GenerateName().find("Echo"), std::string::npos);
    // Must exist before Make is called, because the warning is logged while the object is being
    // activated.
    engine::LogCapture log;
    NicknameGenerator* none = Make(tw, {});
    EXPECT_TRUE(log.Contains("There is no set up names", engine::LogLevel::Warning));
    EXPECT_TRUE(none->_availableNames.empty());
}

}  // namespace
