// The HUD's texts on the scene's widgets: the timer's odd format, the alive counter
// from before the roster reports to the last death, and the K key's debugging arrow.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/UIManager.h"
#include "game/ui/HUD.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Hud, TimerShowsWholeSecondsAndTenthsAsTwoDigits) {
    const struct {
        float elapsed;
        const char* text;
    } cases[] = {
        {0, "0 : 00"},      {0.97f, "0 : 10"},  // a remainder of 9.5 or more reads 10
        {12.34f, "12 : 03"}, {61.2f, "61 : 02"},  // minutes are never split off
        {125.06f, "125 : 01"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUD::TimerText(c.elapsed), c.text) << c.elapsed;
}

TEST(Hud, TheArenaLabelsFollowTheMatch) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.withPhysics = true});
    engine::Input input;
    tw->AddSystem(&input);
    tw->SetService(&input);
    tw->LoadSceneNow("Startup");
    tw->LoadSceneNow("Arena");
    HUD& hud = *UI::UIManager::Instance()->Hud.Get();
    engine::Text* alive = hud.AliveLabel.Get();
    engine::Text* timer = hud.TimeLine.Get();
    ASSERT_NE(alive, nullptr);
    ASSERT_NE(timer, nullptr);

    tw.Frame();
    // Eight sockets: the roster's own count, not the 60/60 the label starts with.
    CharactersManager& roster = *CharactersManager::Instance();
    ASSERT_EQ(roster.Characters.size(), 8u);
    EXPECT_EQ(alive->text, "8/8");

    tw.Seconds(2.5f);
    EXPECT_EQ(timer->text.substr(0, 4), "2 : ") << timer->text;  // real seconds since the HUD's first frame

    // A death takes the count down at once; the fighters may have shot a few already.
    CharacterParameters* victim = roster.Characters.back().Get();
    victim->MakeDamage(1e6f, victim->GetTransform().Position(), nullptr);
    EXPECT_EQ(alive->text, std::to_string(roster.Characters.size()) + "/8");
    EXPECT_LT(roster.Characters.size(), 8u);
    tw->RemoveSystem(&input);
}

TEST(Hud, KeyKShowsOneArrowFromARandomSide) {
    testing_support::TestWorld tw({.withContent = false});
    engine::Input input;
    tw->AddSystem(&input);
    tw->SetService(&input);
    HUD* hud = tw.Create("HUD")->AddComponent<HUD>();
    tw.Frame();
    EXPECT_EQ(hud->AliveText(), "60/60");  // nobody has reported yet
    EXPECT_TRUE(hud->Arrows().empty());
    input.TapKey(engine::Key::K);
    tw.Frames(3);
    ASSERT_EQ(hud->Arrows().size(), 1u);
    EXPECT_GE(hud->Arrows()[0], -180.0f);
    EXPECT_LE(hud->Arrows()[0], 180.0f);
    tw->RemoveSystem(&input);
}

}  // namespace
