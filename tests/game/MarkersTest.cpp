/*
 * Loads a small scene, runs a frame, then replaces it with a second one to see which objects live
 * on. The frame in between matters, since one of the two markers acts only then; the unmarked
 * object shows that the load really clears the scene.
 */
#include <gtest/gtest.h>

#include "game/core/DontDestroyable.h"
#include "game/core/GameCore.h"
#include "tests/support/TestWorld.h"

// GameCore keeps its object from creation on, DontDestroyable from its first frame.
TEST(SurvivalMarkers, ObjectsSurviveSceneLoads) {
    testing_support::TestWorld tw(testing_support::TestWorldOptions{.withContent = false});
    tw.AddScene(R"({"scene": "A", "objects": [
        {"name": "Core", "components": [{"type": "GameCore"}]},
        {"name": "Keep", "components": [{"type": "DontDestroyable"}]},
        {"name": "Plain"}]})");
    tw.AddScene(R"({"scene": "B", "objects": [{"name": "Other"}]})");
    ASSERT_TRUE(tw->LoadSceneNow("A"));
    // Checked before any frame has run.
    EXPECT_EQ(&tw->Find("Core")->GetScene()->Name(), &tw->PersistentScene().Name());
    EXPECT_NE(tw->Find("Keep")->GetScene(), &tw->PersistentScene());
    tw.Frame();
    EXPECT_EQ(tw->Find("Keep")->GetScene(), &tw->PersistentScene());

    // The load is complete after one frame.
    tw->LoadSceneAsync("B");
    tw.Frame();
    EXPECT_NE(tw->Find("Core"), nullptr);
    EXPECT_NE(tw->Find("Keep"), nullptr);
    EXPECT_EQ(tw->Find("Plain"), nullptr);
    EXPECT_NE(tw->Find("Other"), nullptr);
}
