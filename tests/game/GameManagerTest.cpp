/*
 * Plays short matches in a MatchFixture and checks how the game manager starts them, decides a win
 * or a loss, reports it to the analytics and shows the results panel. The first frame starts the
 * match, so whatever the start must read or override, such as the streak or the time scale, is set
 * before it. A deciding death settles the result and sends its events inside the killing call,
 * while the panel follows only after three seconds of game time. The cases therefore check the
 * result at once and step the clock for the panel. The last cases end a match twice and expect the
 * first end to stand.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "game/analytics/RecordingSink.h"
#include "game/core/RedZoneController.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LosePanel.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"
#include "game/weapons/BulletController.h"
#include "tests/game/CombatFixture.h"
#include "tests/game/MatchFixture.h"

using testing_support::MatchFixture;
using testing_support::MatchOptions;
using engine::Vec3;

namespace {
using Lines = std::vector<std::string>;
// Follows EndPanel without a check, so a case that clears EndPanel must not call this.
LosePanel& Panel() { return *GameManager::Instance()->EndPanel.Get(); }
// The record counts 11 matches before this one: the events carry 12.
void TwelfthMatch() { DataModule::DataManager::Instance()->Data.GameStreak = 11; }
}  // namespace

TEST(GameManager, MatchStartCountsTheMatchAndStartsTheClock) {
    MatchFixture m;
    // Slowed before the first frame, so that a scale of 1 afterwards can only come from the match
    // start.
    m.world().SetTimeScale(0.25f);
    TwelfthMatch();
    m.tw().Frame();
    EXPECT_EQ(DataModule::DataManager::Instance()->Data.GameStreak, 12);
    EXPECT_FLOAT_EQ(m.world().GetClock().timeScale, 1.0f);
    EXPECT_FALSE(m.game().Vol->Enabled());
    EXPECT_EQ(m.analytics().Described(), Lines{"progression start 12"});
    EXPECT_EQ(m.analytics().InitialiseCount(), 1);
    EXPECT_FLOAT_EQ(m.game().StartTime(), static_cast<float>(m.world().GetClock().gameTime));
}

TEST(GameManager, PlayerDyingWithFiveBotsLeftIsSixth) {
    // Eleven sockets give the player and ten bots. With five bots killed, the player's place is
    // the five still living plus one: sixth, which the analytics report in the 6_10 band.
    MatchFixture m(MatchOptions{.sockets = 11});
    TwelfthMatch();
    m.tw().Frame();
    // The player stands by: its pistol would take bots of the count otherwise.
    m.player()->Object().GetComponent<CharacterController3d>()->SetEnabled(false);
    m.player()->Kills = 2;
    m.tw().Seconds(10);
    // A copy of the list, so the deaths in the loop cannot shift the entries still to be killed.
    auto bots = m.LivingBots();
    for (std::size_t i = 0; i < 5; ++i) m.Kill(bots[i]);
    ASSERT_EQ(m.LivingBots().size(), 5u);
    // Read just before the kill with no frame between. The panel opens three seconds later, so a
    // life time that ran on through the wait would miss the 1e-3 tolerance.
    const double diedAt = m.world().GetClock().gameTime;
    m.Kill(m.player());

    // The interface hides at once; the analytics follow the hiding.
    EXPECT_FALSE(m.world().Find("Canvas")->GetTransform().Find("HUD")->Object().ActiveSelf());
    EXPECT_EQ(m.analytics().Described(),
              (Lines{"progression start 12", "design 6_10_place:12", "progression fail 12"}));
    // 2.9 s and then 0.2 s more bracket the three-second wait from both sides.
    m.tw().Seconds(2.9f);
    EXPECT_EQ(Panel().ShownCount(), 0);
    m.tw().Seconds(0.2f);
    ASSERT_EQ(Panel().ShownCount(), 1);
    EXPECT_EQ(Panel().LastShown().aliveCharacters, 6);
    EXPECT_EQ(Panel().LastShown().killedCount, 2);
    EXPECT_NEAR(Panel().LastShown().lifeTime, diedAt - m.game().StartTime(), 1e-3);
}

TEST(GameManager, OutlivingTheLastBotWinsAndFreezesBeforeTheWait) {
    MatchFixture m(MatchOptions{.sockets = 3});
    TwelfthMatch();
    m.tw().Frame();
    m.tw().Seconds(1);
    for (auto* b : m.LivingBots()) m.Kill(b);

    // Everything of the win happened inside the last death.
    CharacterParameters* p = m.player();
    EXPECT_EQ(p->Anim->TriggerCount("dance"), 1);
    EXPECT_TRUE(p->Object().GetComponentInChildren<CameraController>()->InWinPose());
    EXPECT_TRUE(p->Object().GetComponent<CharacterController3d>()->EndGameBlocked());
    // Compared as a whole and in order, so a repeated or extra event fails as surely as a missing
    // one.
    EXPECT_EQ(m.analytics().Described(),
              (Lines{"progression start 12", "design 1_place:12", "progression complete 12"}));
    EXPECT_EQ(Panel().ShownCount(), 0);

    m.tw().Seconds(3.05f);
    ASSERT_EQ(Panel().ShownCount(), 1);
    EXPECT_EQ(Panel().LastShown().aliveCharacters, 1);

    // Won before the zone was shown: it never shows.
    m.tw().Seconds(25);
    EXPECT_FLOAT_EQ(RedZoneController::Instance()->CurrentRadius, 1000.0f);
}

TEST(GameManager, TheResultsWaitIsInGameTime) {
    MatchFixture m(MatchOptions{.sockets = 2});
    m.tw().Frame();
    m.Kill(m.player());
    // Frozen only after the death, when the wait is already running. Ten seconds of frames add
    // nothing to it, and it still needs its three seconds once time moves again.
    m.world().SetTimeScale(0);
    m.tw().Seconds(10);
    EXPECT_EQ(Panel().ShownCount(), 0);
    m.world().SetTimeScale(1);
    m.tw().Seconds(3.05f);
    EXPECT_EQ(Panel().ShownCount(), 1);
}

TEST(GameManager, GetCameraFindsTheReplacementMainCamera) {
    MatchFixture m;
    m.tw().Frame();  // the player, whose rig holds the camera
    engine::Camera* first = m.game().GetCamera();
    ASSERT_NE(first, nullptr);
    // Asking twice must give the same camera while it lives.
    EXPECT_EQ(m.game().GetCamera(), first);
    m.world().Destroy(&first->Object());
    m.tw().Frame();
    // The camera found earlier is gone, so the answer must be null and not the old pointer. That
    // null must not be remembered either: the next call has to find the new camera by its tag.
    EXPECT_EQ(m.game().GetCamera(), nullptr);
    engine::SceneObject* o = m.world().CreateObject("New Camera");
    o->SetTag("MainCamera");
    auto* second = o->AddComponent<engine::Camera>();
    EXPECT_EQ(m.game().GetCamera(), second);
}

TEST(GameManager, MissingResultsPanelIsLoggedNotACrash) {
    MatchFixture m(MatchOptions{.sockets = 2});
    m.tw().Frame();
    // Cleared before the death, so the wait runs its full length and finds no panel at its end.
    // The error is looked for only after those 3.1 s.
    m.game().EndPanel = nullptr;
    engine::LogCapture log;
    m.Kill(m.player());
    m.tw().Seconds(3.1f);
    EXPECT_TRUE(log.Contains("There is no results panel", engine::LogLevel::Error));
}

// One blast can take the last bot and the player in the same frame; their deaths then
// come one after the other, in the blast's order. The first result stands: one
// result sent, one wait, one panel, one payment.
TEST(GameManager, TheLastBotAndThePlayerDyingInOneFrameEndTheMatchOnce) {
    // The place is the number still on the roster when the match ends. With the bot dead first
    // only the player is left, so 1 with one kill; with the player dead first the bot still
    // counts, so 2 with no kill. The death_by_enemy event belongs to the loss alone: after a win
    // the player's own death sends nothing.
    const struct {
        const char* name;
        bool botFirst;
        GameManager::Result result;
        int place, kills;
        Lines events;
    } cases[] = {
        {"the bot's death first: a win", true, GameManager::Result::Won, 1, 1,
         {"progression start 12", "design 1_place:12", "progression complete 12"}},
        // The bot is still on the roster when the player goes: second. Its kill comes
        // after the loss was counted.
        {"the player's death first: a loss", false, GameManager::Result::Lost, 2, 0,
         {"progression start 12", "design death_by_enemy:12", "design 2_5_place:12", "progression fail 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatchFixture m(MatchOptions{.sockets = 2});
        TwelfthMatch();
        m.tw().Frame();
        m.tw().Seconds(2);
        CharacterParameters* player = m.player();
        CharacterParameters* bot = m.LivingBots().at(0);
        // Each rocket belongs to the other fighter, so each death has a killer to be credited.
        BulletController* playersRocket = combat_tests::StandInProjectile(m.world(), player, WeaponName::RPG);
        BulletController* botsRocket = combat_tests::StandInProjectile(m.world(), bot, WeaponName::RPG);
        // A reference, so later reads see the current balance; the copy in before stays as it was.
        int& money = DataModule::DataManager::Instance()->Data.Money;
        const int before = money;
        engine::LogCapture log;

        // Both in one frame, as the blast's loop deals them.
        if (c.botFirst) {
            bot->MakeDamage(500, Vec3(0), playersRocket);
            player->MakeDamage(500, Vec3(0), botsRocket);
        } else {
            player->MakeDamage(500, Vec3(0), botsRocket);
            bot->MakeDamage(500, Vec3(0), playersRocket);
        }
        ASSERT_TRUE(player->death && bot->death);
        EXPECT_EQ(m.game().MatchResult(), c.result);
        EXPECT_EQ(m.analytics().Described(), c.events);
        int wins = 0;
        // The comparison adds 0 or 1, which counts the wins announced instead of merely finding
        // one.
        for (const auto& l : log.Lines()) wins += l.text == "Showing win!";
        EXPECT_EQ(wins, c.botFirst ? 1 : 0);

        m.tw().Seconds(3.1f);
        ASSERT_EQ(Panel().ShownCount(), 1) << "one wait, one panel";
        EXPECT_EQ(Panel().LastShown().aliveCharacters, c.place);
        EXPECT_EQ(Panel().LastShown().killedCount, c.kills);
        // The life time is cut to whole seconds before it is priced: 2.9 s would pay as 2.
        const int earned = LosePanel::CalculateLifeTimeMoney(static_cast<int>(Panel().LastShown().lifeTime)) +
                           LosePanel::CalculateKillMoney(c.kills);
        EXPECT_EQ(money - before, earned) << "paid once";
        // Longer than another whole wait, so a second one started by the later death would show
        // its panel or pay again here.
        m.tw().Seconds(5);
        EXPECT_EQ(Panel().ShownCount(), 1);
        EXPECT_EQ(money - before, earned);
    }
}

TEST(GameManager, ALaterEndOfEitherKindIsIgnored) {
    MatchFixture m(MatchOptions{.sockets = 3});
    m.tw().Frame();
    m.Kill(m.player());
    // Opened after the loss, so it holds only what the two later calls log.
    engine::LogCapture log;
    m.game().Win();
    m.game().Lose();
    EXPECT_EQ(m.game().MatchResult(), GameManager::Result::Lost);
    EXPECT_TRUE(log.Contains("ended in a loss; the later win is ignored"));
    EXPECT_FALSE(log.Contains("Showing win!"));
    EXPECT_EQ(m.analytics().Events().size(), 3u);  // start, place, fail
    m.tw().Seconds(3.1f);
    EXPECT_EQ(Panel().ShownCount(), 1);
}
