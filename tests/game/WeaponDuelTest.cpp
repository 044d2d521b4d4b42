// Weapon duels on the arena's ground: every weapon of the table kills a target that
// stands within a few seconds (a weapon that cannot is broken, not badly balanced),
// the same seed plays the same duel, and a duel that cannot be set up says why.
#include <gtest/gtest.h>

#include "game/tools/WeaponDuel.h"
#include "game/weapons/Armoury.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(WeaponDuel, EveryWeaponKillsATargetThatStandsTenMetresAway) {
    for (const ArmouryRow& row : ReadArmoury(testing_support::ContentDir()).rows) {
        SCOPED_TRACE(row.Name());
        const DuelResult r = RunDuel({row.Name(), "", 10, 1, 8, testing_support::ContentDir()});
        ASSERT_TRUE(r.ran) << r.error;
        EXPECT_EQ(r.winner, 0) << "after " << r.seconds << " s the target has " << r.health[1];
        EXPECT_EQ(r.health[0], 100);  // it never fought back, and no blast reached the shooter
        EXPECT_GT(r.seconds, 0.25f);  // not before the first shot could leave
    }
}

TEST(WeaponDuel, TheSameSeedPlaysTheSameDuel) {
    const DuelSetup setup{"AK74", "MAC15", 12, 5, 20, testing_support::ContentDir()};
    const DuelResult a = RunDuel(setup), b = RunDuel(setup);
    ASSERT_TRUE(a.ran) << a.error;
    EXPECT_NE(a.winner, -1);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.health[0], b.health[0]);
    EXPECT_EQ(a.health[1], b.health[1]);
}

TEST(WeaponDuel, ADuelWithAnUnknownWeaponSaysSo) {
    const DuelResult r = RunDuel({"AK47", "", 10, 1, 5, testing_support::ContentDir()});
    EXPECT_FALSE(r.ran);
    EXPECT_NE(r.error.find("no weapon template 'AK47'"), std::string::npos) << r.error;
}

}  // namespace
