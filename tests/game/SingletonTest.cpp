/*
 * Checks which object a manager's Instance() returns in the world that is current at the time of
 * the call. With no manager present the call creates one, named after its full type with "
 * (Singleton)" added, while a manager already in the world is returned as it is. The tests then
 * destroy, replace and duplicate managers and switch worlds, comparing pointers and counting
 * objects to show that no stale or extra instance appears.
 */
#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/frontend/DataManager.h"
#include "tests/support/TestWorld.h"

TEST(Singleton, MissingManagerIsCreatedUnderItsFullTypeName) {
    testing_support::TestWorld tw;
    UI::UIManager* ui = UI::UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Object().Name(), "UI.UIManager (Singleton)");
    EXPECT_EQ(UI::UIManager::Instance(), ui);
    EXPECT_EQ(tw->FindObjectsOfType<UI::UIManager>().size(), 1u);
}

TEST(Singleton, ManagerInTheSceneIsFoundNotCreated) {
    testing_support::TestWorld tw;
    engine::SceneObject* o = tw.Create("Managers");
    auto* gm = o->AddComponent<GameManager>();
    // No look-up runs before AddComponent, so equality here proves that Instance() returned the
    // component made above.
    EXPECT_EQ(GameManager::Instance(), gm);
    // Managers that replace the base hook never register; the look-up finds them.
    auto* dm = tw.Create("Data")->AddComponent<DataModule::DataManager>();
    EXPECT_EQ(DataModule::DataManager::Instance(), dm);
}

TEST(Singleton, DestroyedInstanceCountsAsNone) {
    testing_support::TestWorld tw;
    UI::UIManager* first = UI::UIManager::Instance();
    tw->Destroy(&first->Object());
    // The destruction gets a frame to take effect before Instance() is asked again.
    tw.Frame();
    UI::UIManager* second = UI::UIManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Object().Name(), "UI.UIManager (Singleton)");
    EXPECT_EQ(tw->FindObjectsOfType<UI::UIManager>().size(), 1u);
}

TEST(Singleton, LaterManagerReplacesTheFirstWhichStaysAlive) {
    testing_support::TestWorld tw;
    auto* first = tw.Create("A")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance(), first);
    auto* second = tw.Create("B")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance(), second);
    tw.Frame();
    EXPECT_FALSE(first->Destroyed());
}

TEST(Singleton, InstancesDoNotLeakAcrossWorlds) {
    UI::UIManager* inFirst = nullptr;
    {
        testing_support::TestWorld tw;
        inFirst = UI::UIManager::Instance();
        ASSERT_NE(inFirst, nullptr);
    }
    testing_support::TestWorld tw;
    // The count comes before the first Instance() call in this world, since that call creates a
    // manager and would hide one carried over.
    EXPECT_EQ(tw->FindObjectsOfType<UI::UIManager>().size(), 0u);
    UI::UIManager* inSecond = UI::UIManager::Instance();
    ASSERT_NE(inSecond, nullptr);
    EXPECT_EQ(&inSecond->GetWorld(), &tw.world());
}

TEST(Singleton, TwoWorldsAliveAtOnceEachHaveTheirOwn) {
    testing_support::TestWorld first;
    UI::UIManager* inFirst = UI::UIManager::Instance();
    testing_support::TestWorld second;  // current from here on
    UI::UIManager* inSecond = UI::UIManager::Instance();
    ASSERT_NE(inSecond, nullptr);
    EXPECT_NE(inSecond, inFirst);
    EXPECT_EQ(&inSecond->GetWorld(), &second.world());
    {
        engine::World::CurrentScope scope(first.world());
        EXPECT_EQ(UI::UIManager::Instance(), inFirst);
    }
    // Leaving the scope makes the second world current again, and its own instance is still there.
    EXPECT_EQ(UI::UIManager::Instance(), inSecond);
    EXPECT_EQ(first->FindObjectsOfType<UI::UIManager>().size(), 1u);
}
