// The match's pause: what pauses it, what it freezes and lets go, and what resumes it.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/ui/PauseMenu.h"
#include "tests/support/TestWorld.h"

namespace {

// Runs a PauseMenu on a small hand-built scene and checks its paused state, the clock's time scale
// and which objects are active. The constructor registers the Input as a system and as a service,
// wires the panel and buttons to the menu and runs one frame before a test begins. Key taps and
// focus or background notices need a frame to reach the menu, while a button's Click takes effect
// at once.
struct PauseStage {
    PauseStage() {
        tw->AddSystem(&input);
        tw->SetService(&input);
        engine::SceneObject* root = tw.Create("Pause");
        panel = tw.Create("Panel", &root->GetTransform());
        resume = tw.Create("Resume", &panel->GetTransform())->AddComponent<engine::Button>();
        quit = tw.Create("Quit", &panel->GetTransform())->AddComponent<engine::Button>();
        pauseButton = tw.Create("PauseButton", &root->GetTransform());
        pauseButton->AddComponent<engine::Button>();
        menu = root->AddComponent<PauseMenu>();
        menu->Panel = panel->Ref();
        menu->ResumeButton = engine::Handle<engine::Button>(resume);
        menu->QuitButton = engine::Handle<engine::Button>(quit);
        menu->PauseButton = pauseButton->Ref();
        tw.Frame();
    }
    ~PauseStage() {
        // Members are destroyed in reverse order, so `input` dies before `tw`; the world has to
        // let go of both its references first.
        tw->RemoveSystem(&input);
        tw->SetService<engine::Input>(nullptr);
    }
    float Scale() { return tw->GetClock().timeScale; }

    testing_support::TestWorld tw{{.withContent = false}};
    engine::Input input;
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* pauseButton = nullptr;
    engine::Button* resume = nullptr;
    engine::Button* quit = nullptr;
    PauseMenu* menu = nullptr;
};

TEST(PauseMenu, EscapeFreezesGameTimeAndGivesBackTheScaleItFroze) {
    PauseStage s;
    EXPECT_FALSE(s.panel->ActiveSelf());
    // A value other than 1 shows that resuming restores the scale found at the pause and not a
    // fixed one.
    s.tw->SetTimeScale(0.5f);  // whatever the match had set
    s.input.TapKey(engine::Key::Escape);
    s.tw.Frame();
    ASSERT_TRUE(s.menu->Paused());
    EXPECT_EQ(s.Scale(), 0);
    EXPECT_TRUE(s.panel->ActiveSelf());
    EXPECT_FALSE(s.pauseButton->ActiveSelf());
    const double frozenAt = s.tw->GetClock().gameTime;
    s.tw.Frames(30);
    EXPECT_EQ(s.tw->GetClock().gameTime, frozenAt);

    s.tw.Frame();  // the press is over
    s.input.TapKey(engine::Key::Escape);
    s.tw.Frame();
    EXPECT_FALSE(s.menu->Paused());
    EXPECT_EQ(s.Scale(), 0.5f);
    EXPECT_FALSE(s.panel->ActiveSelf());
    EXPECT_TRUE(s.pauseButton->ActiveSelf());
}

TEST(PauseMenu, LosingFocusPausesAndLetsGoOfWhatIsHeld) {
    PauseStage s;
    s.input.KeyDown(engine::Key::W);
    s.input.SetAxis("Vertical", 1);  // the joystick's share
    s.tw.Frame();
    ASSERT_TRUE(s.input.IsHeld(engine::Key::W));
    s.tw->NotifyFocus(false);  // told at the next frame
    s.tw.Frame();
    EXPECT_TRUE(s.menu->Paused());
    // The release of the key and the axis is checked one frame after the pause itself.
    s.tw.Frame();
    EXPECT_FALSE(s.input.IsHeld(engine::Key::W));
    EXPECT_EQ(s.input.GetAxis("Vertical"), 0);
    // Focus back: still paused until the player resumes.
    s.tw->NotifyFocus(true);
    s.tw.Frame();
    EXPECT_TRUE(s.menu->Paused());
    EXPECT_TRUE(s.resume->Click());
    EXPECT_FALSE(s.menu->Paused());
    EXPECT_EQ(s.Scale(), 1);
}

TEST(PauseMenu, TheBackgroundPausesAndTheButtonsResumeAndQuit) {
    PauseStage s;
    s.tw->NotifyPause(true);
    s.tw.Frame();
    EXPECT_TRUE(s.menu->Paused());
    // Coming back from the background does not resume, just as regaining focus does not.
    s.tw->NotifyPause(false);
    s.tw.Frame();
    EXPECT_TRUE(s.menu->Paused());
    EXPECT_FALSE(s.menu->QuitRequested());
    EXPECT_TRUE(s.quit->Click());
    // Quitting sets a flag that can be read here; the match stays paused until Resume is clicked.
    EXPECT_TRUE(s.menu->QuitRequested());
    // The on-screen pause button pauses too, once resumed.
    s.resume->Click();
    // Must be running again, or the pause button's click below would prove nothing.
    ASSERT_FALSE(s.menu->Paused());
    EXPECT_TRUE(s.pauseButton->GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(s.menu->Paused());
}

}  // namespace
