// The bars over the characters' heads: the fill set only on a change, the player's own
// label, and the widget placed on the screen through the camera (hidden behind it, far
// away or shrunk at death; nothing headless).
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/render/CameraMath.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/PlayerBarController.h"
#include "tests/game/CombatFixture.h"

namespace {

using combat_tests::CombatWorld;
using engine::Vec2;
using engine::Vec3;
using UI::DeathBar::PlayerBarController;

TEST(NameBar, TheFillIsSetOnlyWhenTheRatioChangesAndPassedOnUnclamped) {
    CombatWorld w;
    CharacterParameters* bot = w.Spawn("TestDummy", {0, 0, 5});
    w.tw().Frame();
    PlayerBarController& bar = *bot->Bar.Get();
    engine::Image& fill = *bar.Health.Get();
    EXPECT_EQ(bar.Fill(), 1) << "full on the first frame";

    bar.UpdateBar(0.4f);
    EXPECT_FLOAT_EQ(fill.FillAmount(), 0.4f);
    fill.SetFillAmount(0.9f);  // someone else's change shows whether the bar sets it again
    bar.UpdateBar(0.4f);
    EXPECT_FLOAT_EQ(fill.FillAmount(), 0.9f) << "the same ratio twice sets the fill once";
    bar.UpdateBar(-0.25f);
    EXPECT_EQ(bar.Fill(), -0.25f);
    EXPECT_EQ(fill.FillAmount(), 0) << "the image clamps what it is given";
}

TEST(NameBar, ThePlayersBarKeepsItsOwnLabelAndTheContentsPlayerReadsYou) {
    CombatWorld w;
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0});
    w.tw().Frame();
    EXPECT_EQ(player->Bar->ShownName(), "ME");
    EXPECT_NE(player->CharacterName, "ME");
    CharacterParameters* hero = w.Spawn("Player", {3, 0, 0});
    w.tw().Frame();
    EXPECT_EQ(hero->Bar->ShownName(), "YOU");
}

// The content's character with a UI service: its bar is placed through the main camera.
struct BarStage {
    BarStage() {
        w.world().SetService(&ui);
        ui.SetScreenSize(1280, 720);
        camera = engine::Camera::Main();
        camera->GetTransform().SetPosition({0, 2, 0});
        camera->GetTransform().SetRotation(engine::IdentityQuat());  // looking along +z
        character = w.Spawn("Character", {0, 0, 10});
        w.tw().Frame();
    }
    ~BarStage() { w.world().SetService<engine::UiSystem>(nullptr); }
    PlayerBarController& bar() { return *character->Bar.Get(); }
    engine::SceneObject& widget() { return *bar().Widget.Get(); }

    CombatWorld w;
    engine::UiSystem ui;
    engine::Camera* camera = nullptr;
    CharacterParameters* character = nullptr;
};

TEST(NameBar, TheWidgetSitsWhereTheHeadAppearsAndHidesBehindTheCameraOrFarAway) {
    BarStage s;
    ASSERT_NE(s.camera, nullptr);
    const struct {
        const char* name;
        Vec3 at;
        bool shown;
    } cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"ahead to the right", {6, 0, 15}, true},
        {"behind the camera", {0, 0, -10}, false},
        {"beside it, level with the lens", {5, 0, 0}, false},
        {"past its distance", {0, 0, 60}, false},
        {"back in front", {-3, 0, 8}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.character->GetTransform().SetPosition(c.at);
        s.w.tw().Frame();
        EXPECT_EQ(s.bar().OnScreen(), c.shown);
        if (!c.shown) continue;
        const engine::CameraView view = engine::MakeCameraView(*s.camera, 1280, 720);
        const Vec3 head = engine::WorldToScreen(view, s.bar().Socket->GetTransform().Position());
        const float units = s.widget().GetComponentInParent<engine::Canvas>()->ScaleFor(1280, 720);
        const Vec2 placed = s.widget().GetComponent<engine::RectTransform>()->anchoredPosition * units;
        EXPECT_NEAR(placed.x, head.x, 0.5f);
        EXPECT_NEAR(placed.y, head.y, 0.5f);
        EXPECT_LE(s.widget().GetTransform().LocalScale().x, 1);
        EXPECT_GE(s.widget().GetTransform().LocalScale().x, s.bar().FarScale);
    }
}

TEST(NameBar, ADeadCharactersBarShrinksAwayAfterThreeSeconds) {
    BarStage s;
    s.character->IsEnemy = true;  // a bot's death ends no match
    ASSERT_TRUE(s.bar().OnScreen());
    s.character->MakeDamage(500, Vec3(0), nullptr);
    s.w.tw().Seconds(2.9f);
    EXPECT_TRUE(s.bar().OnScreen());
    s.w.tw().Seconds(0.9f);
    ASSERT_TRUE(s.bar().OnScreen());
    EXPECT_LT(s.widget().GetTransform().LocalScale().x, 0.8f) << "it follows the bar's own shrink";
    s.w.tw().Seconds(1);
    EXPECT_FALSE(s.bar().OnScreen());
}

// The results come up over the town: the bars go with the rest of the match interface.
TEST(NameBar, TheBarsGoWhenTheMatchEnds) {
    BarStage s;  // its character stands for the player
    CharacterParameters* bot = s.w.Spawn("Character", {2, 0, 12});
    CharacterParameters* watcher = s.w.Spawn("Character", {-2, 0, 12});
    bot->IsEnemy = watcher->IsEnemy = true;
    s.w.tw().Frame();
    ASSERT_TRUE(s.bar().OnScreen());
    ASSERT_TRUE(watcher->Bar->OnScreen());
    bot->MakeDamage(500, Vec3(0), nullptr);
    s.w.tw().Frame();
    EXPECT_TRUE(watcher->Bar->OnScreen()) << "a bot's death ends nothing";
    s.character->MakeDamage(500, Vec3(0), nullptr);  // the player's: the match is lost
    s.w.tw().Frame();
    EXPECT_FALSE(watcher->Bar->OnScreen());
    EXPECT_FALSE(s.bar().OnScreen());
}

TEST(NameBar, HeadlessNothingIsPlaced) {
    CombatWorld w;  // no UI service
    CharacterParameters* c = w.Spawn("Character", {0, 0, -40});  // behind the scene's camera
    w.tw().Frames(3);
    PlayerBarController& bar = *c->Bar.Get();
    EXPECT_TRUE(bar.OnScreen()) << "left as the template made it";
    EXPECT_EQ(bar.Widget->GetComponent<engine::RectTransform>()->anchoredPosition, Vec2(0));
}

}  // namespace
