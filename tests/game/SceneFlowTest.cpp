// The game's scene flow as the content builds it: the start-up scene leads to the lobby
// behind the loading screen, a missing tutorial scene says so and leaves the player in
// the lobby with a way on, the battle loads behind the loader with a bar that only goes
// forward, and a match left from its pause menu comes back to a running lobby.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneLoad.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameStartup.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LoaderIdle.h"
#include "game/frontend/Lobby.h"
#include "game/frontend/SceneCoordinator.h"
#include "game/ui/PauseMenu.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("flow-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        engine::StartOptions o;
        o.world.seed = 5;
        o.world.contentDir = Content();
        o.world.deterministicLoads = true;
        o.input = true;
        o.ui = true;
        o.navigationSettings.useCache = false;
        o.preferencesFolder = folder.string();
        world = StartGameWorld(o);
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        flow = SceneCoordinator::Find();
        ASSERT_NE(flow, nullptr);
        ASSERT_NE(flow->Loader(), nullptr);
    }
    void TearDown() override {
        world.reset();
        fs::remove_all(folder);
    }
    virtual std::string Content() { return testing_support::ContentDir(); }

    void Frame() { world->StepFixed(); }
    // Frames until `done` or `seconds` of game time; false on time-out.
    template <class F>
    bool FramesUntil(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    std::string Scene() const { return world->ContentScene().Name(); }
    bool LoaderShown() const { return flow->Loader()->Shown(); }
    Lobby* TheLobby() { return world->FindObjectOfType<Lobby>(); }

    fs::path folder;
    std::unique_ptr<engine::World> world;
    SceneCoordinator* flow = nullptr;
};

TEST_F(Flow, StartUpLeadsToTheLobbyAndTheLoaderStaysHalfASecondOverIt) {
    EXPECT_TRUE(LoaderShown()) << "the loading screen is up from the first frame";
    ASSERT_TRUE(FramesUntil([&] { return Scene() == "Lobby"; }, 5));
    const double switchedIn = world->GetClock().gameTime;
    EXPECT_TRUE(LoaderShown());
    ASSERT_TRUE(FramesUntil([&] { return !LoaderShown(); }, 3));
    EXPECT_NEAR(world->GetClock().gameTime - switchedIn, 0.5, 2.5 / 60);
    // The first run's record is on disk already, and the lobby shows it.
    engine::PreferenceStore reread(folder.string());
    EXPECT_NE(reread.GetString("UserData"), "");
    ASSERT_NE(TheLobby(), nullptr);
    bool nickShown = false;
    for (engine::Text* t : TheLobby()->Object().GetComponentsInChildren<engine::Text>())
        nickShown |= t->text == DataModule::DataManager::Find()->Data.NickName;
    EXPECT_TRUE(nickShown);
}

// The game's content without its tutorial scene, as a build that lost it would be.
class FlowWithoutTutorial : public Flow {
protected:
    std::string Content() override {
        const fs::path copy = folder.string() + "-content";
        fs::remove_all(copy);
        fs::copy(testing_support::ContentDir(), copy, fs::copy_options::recursive);
        fs::remove(copy / "scenes" / "TutorialScene.json");
        _copy = copy;
        return copy.string();
    }
    void TearDown() override {
        Flow::TearDown();
        fs::remove_all(_copy);
    }

private:
    fs::path _copy;
};

TEST_F(FlowWithoutTutorial, AMissingTutorialSaysSoAndLeavesTheLobbyWithAWayOn) {
    ASSERT_TRUE(FramesUntil([&] { return Scene() == "Lobby" && !LoaderShown(); }, 5));
    const auto* dm = DataModule::DataManager::Find();
    ASSERT_FALSE(dm->Data.PassedTutorial);
    ASSERT_TRUE(TheLobby()->PlayButton()->Click());
    ASSERT_TRUE(FramesUntil([&] { return flow->Loader()->ShowingProblem(); }, 3));
    EXPECT_EQ(Scene(), "Lobby") << "the lobby stays while the problem shows";
    EXPECT_TRUE(LoaderShown());
    const double shownAt = world->GetClock().realTime;
    ASSERT_TRUE(FramesUntil([&] { return !LoaderShown(); }, 10)) << "the message must not hang the game";
    EXPECT_NEAR(world->GetClock().realTime - shownAt, SceneCoordinator::kProblemSeconds, 2.0 / 60);
    EXPECT_EQ(Scene(), "Lobby");
    EXPECT_TRUE(flow->TutorialMissing());
    EXPECT_FALSE(dm->Data.PassedTutorial) << "a tutorial never seen is not passed";
    // Play again goes on to matchmaking instead of the same dead end.
    ASSERT_TRUE(TheLobby()->PlayButton()->Click());
    EXPECT_TRUE(TheLobby()->MatchmakingShown());
    EXPECT_FALSE(LoaderShown());
}

TEST_F(Flow, TheBattleLoadsBehindTheLoaderWithABarThatOnlyGoesForward) {
    ASSERT_TRUE(FramesUntil([&] { return Scene() == "Lobby" && !LoaderShown(); }, 5));
    flow->TurnOnBattle();
    std::vector<float> bar;
    ASSERT_TRUE(FramesUntil(
        [&] {
            bar.push_back(flow->Loader()->Progress());
            return Scene() == "VuzoruVaredoRozo";
        },
        120));
    const double switchedIn = world->GetClock().gameTime;
    ASSERT_GE(bar.size(), 3u);
    for (std::size_t i = 1; i < bar.size(); ++i) ASSERT_GE(bar[i], bar[i - 1]) << "frame " << i;
    EXPECT_LT(bar.front(), 0.5f);
    EXPECT_TRUE(LoaderShown()) << "the battle's first second is under the loader";
    ASSERT_TRUE(FramesUntil([&] { return !LoaderShown(); }, 3));
    EXPECT_NEAR(world->GetClock().gameTime - switchedIn, 1.0, 2.5 / 60);
    EXPECT_FLOAT_EQ(flow->Loader()->Progress(), 1.0f);

    // Quit from the pause menu goes back to a lobby whose clock runs.
    PauseMenu* pause = world->FindObjectOfType<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    pause->Pause();
    EXPECT_EQ(world->GetClock().timeScale, 0.0f);
    pause->Quit();
    EXPECT_FALSE(pause->QuitRequested()) << "in the game's flow Quit leaves for the lobby, not the desktop";
    ASSERT_TRUE(FramesUntil([&] { return Scene() == "Lobby" && !LoaderShown(); }, 30));
    EXPECT_EQ(world->GetClock().timeScale, 1.0f);
}

// A start-up scene that makes the record before the coordinator would leave the game
// on the loading screen for ever if the coordinator only waited for the event.
TEST(FlowOrder, ACoordinatorMadeAfterTheRecordStillLeadsToTheLobby) {
    testing_support::TestWorld tw;
    tw.AddScene(R"({"scene": "LateStart", "objects": [{"name": "Core", "components": [
        {"type": "GameCore"}, {"type": "DataModule.DataManager"},
        {"type": "SceneCoordinator", "Loader": "Core/LoadingScreen", "Data": "Core"}],
        "children": [{"name": "LoadingScreen", "template": "LoadingScreen"}]}]})");
    ASSERT_TRUE(tw->LoadSceneNow("LateStart"));
    tw.Seconds(5);
    EXPECT_EQ(tw->ContentScene().Name(), "Lobby");
    EXPECT_FALSE(SceneCoordinator::Find()->Loader()->Shown());
}

}  // namespace
