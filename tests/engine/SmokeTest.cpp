/*
 * Checks that stepping a test world advances its frame count.
 */
#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

TEST(Smoke, WorldSteps) {
    testing_support::TestWorld w;
    w.Frames(3);
    EXPECT_EQ(w->GetClock().frameCount, 3u);
}
