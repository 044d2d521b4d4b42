// The results panel on the content's ResultsPanel: the money rule in single
// precision, the place line, what ShowEnd sends, pays and shows, a second ShowEnd, the
// count-up on real time whatever the time scale, win and loss looks and the replay.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/RecordingSink.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LosePanel.h"
#include "game/player/CameraController.h"
#include "tests/game/MatchFixture.h"

namespace {

using testing_support::MatchFixture;
using testing_support::MatchOptions;
using Lines = std::vector<std::string>;

// Returns a reference to the live balance, so a test must copy it into a plain int before calling
// ShowEnd. Holding the reference would compare the balance with itself.
int& Money() { return DataModule::DataManager::Instance()->Data.Money; }
const std::string& TextOf(const engine::Handle<engine::Text>& t) { return t->text; }
// Looks at the whole hierarchy, so a label also counts as hidden while the panel above it is
// inactive.
bool Shown(const engine::Handle<engine::Text>& t) { return t->Object().ActiveInHierarchy(); }

// A started match whose results panel is ready to be opened by hand.
LosePanel& AfterTheFirstFrame(MatchFixture& m) {
    // The frame has to come before the clear, because it is what gets the start event recorded.
    // With the event gone, later exact comparisons of the event list see just what ShowEnd sends.
    m.tw().Frame();
    m.analytics().Clear();  // the match start's event
    return *m.game().EndPanel.Get();
}
// Members initialise in declaration order: the match must stand before the panel reference, whose
// initialiser runs a frame on it. The reference is good only while the match scene stays loaded.
struct PanelMatch {
    MatchFixture m{MatchOptions{.sockets = 2}};
    LosePanel& panel = AfterTheFirstFrame(m);
};

// Time money is seconds / 30 * 100, cut to a whole number: 95 s gives 316.67, so 316, and three
// kills bring it to 616. The 63 s row pins the float rounding: exact arithmetic gives 210, but 63
// / 30 as a float lies just under 2.1, and a hundred times that is cut to 209.
TEST(LosePanel, MoneyIsAHundredPerThirtyWholeSecondsInSinglePrecisionAndAHundredAKill) {
    const struct {
        float lifeTime;
        int kills;
        int timeMoney;
        int earnings;
    } cases[] = {
        {0, 0, 0, 0},      {0.9f, 0, 0, 0},    {30, 0, 100, 100},   {63, 0, 209, 209},
        {95, 0, 316, 316}, {95.7f, 3, 316, 616}, {29.99f, 1, 96, 196}, {600, 12, 2000, 3200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lifeTime);
        // The fraction is dropped before the money is worked out: 29.99 s counts as 29 and earns
        // 96, where the unrounded time would earn 99.
        const int seconds = static_cast<int>(c.lifeTime);
        EXPECT_EQ(LosePanel::CalculateLifeTimeMoney(seconds), c.timeMoney);
        EXPECT_EQ(LosePanel::CalculateLifeTimeMoney(seconds) + LosePanel::CalculateKillMoney(c.kills), c.earnings);
    }
}

TEST(LosePanel, ThePlaceLineReplacesEveryPlaceMark) {
    LosePanel panel;
    EXPECT_EQ(panel.PlaceLine(12), "You are TOP-12 one this map!");
    EXPECT_EQ(panel.PlaceLine(1), "You are TOP-1 one this map!");
    // A mark needs both percent signs, so the unclosed one at the end stays as it is.
    panel.ToplabelText = "%PLACE%/%PLACE% %PLACE";
    EXPECT_EQ(panel.PlaceLine(7), "7/7 %PLACE");
    // Two marks back to back: replacing the first must not swallow the opening percent sign of the
    // second.
    panel.ToplabelText = "#%PLACE%%PLACE%";
    EXPECT_EQ(panel.PlaceLine(10), "#1010");
}

TEST(LosePanel, ShowEndSendsPaysAndCountsUpToTheFigures) {
    PanelMatch p;
    LosePanel& panel = p.panel;
    EXPECT_FALSE(panel.Object().ActiveSelf()) << "hidden until the end";
    const int before = Money();
    engine::LogCapture log;
    panel.ShowEnd(95.7f, 3, 12);

    EXPECT_TRUE(log.Contains("Showing end of game!", engine::LogLevel::Message));
    EXPECT_TRUE(panel.Object().ActiveInHierarchy());
    EXPECT_EQ(p.m.analytics().Ids(), (Lines{"ReachedTop:12", "AliveTime:95", "KilledEnemies:3"}));
    // Paid at once, before a frame of the animation has run.
    EXPECT_EQ(Money(), before + 616);
    EXPECT_EQ(panel.LastShown().earnings, 616);
    EXPECT_FALSE(panel.Again->ActiveSelf());
    // The count-up's first step, one frame's worth, has already replaced the total.
    EXPECT_LT(std::stoi(TextOf(panel.MoneyLabel)), 316 / 30);
    // The labels appear in stages: the time first, the kills after the first pause, the place line
    // by the end of the second count-up.
    EXPECT_FALSE(Shown(panel.Toplabel));
    EXPECT_FALSE(Shown(panel.KilledLabel));
    EXPECT_TRUE(Shown(panel.AliveLabel));

    p.m.tw().Seconds(0.3f);  // half way through the time count-up
    // stoi stops at the "$". Half of the 0.6 s count-up should show about 158 of 316, and the
    // bounds leave 58 either way for frame steps.
    const int halfway = std::stoi(TextOf(panel.MoneyLabel));
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 216);
    p.m.tw().Seconds(0.4f);
    EXPECT_EQ(TextOf(panel.MoneyLabel), "316$");
    EXPECT_EQ(TextOf(panel.AliveLabel), "95 sec");
    EXPECT_FALSE(Shown(panel.KilledLabel)) << "during the pause";
    // The waits add up to 1.9 s here, just past the first pause, which ends at 1.8 s. The next two
    // reach 2.6 s and 3.9 s, past the second count-up (2.4 s) and the last pause (3.6 s).
    p.m.tw().Seconds(1.2f);
    EXPECT_TRUE(Shown(panel.KilledLabel));
    p.m.tw().Seconds(0.7f);
    EXPECT_EQ(TextOf(panel.MoneyLabel), "616$");
    EXPECT_EQ(TextOf(panel.KilledLabel), "3");
    EXPECT_TRUE(Shown(panel.Toplabel));
    EXPECT_EQ(TextOf(panel.Toplabel), "You are TOP-12 one this map!");
    EXPECT_FALSE(panel.Again->ActiveSelf());
    p.m.tw().Seconds(1.3f);
    EXPECT_TRUE(panel.Again->ActiveSelf());
    EXPECT_TRUE(panel.AnimationDone());
    EXPECT_EQ(Money(), before + 616) << "paid once";
    // Still the three events from the start: the animation sends none of its own.
    EXPECT_EQ(p.m.analytics().Events().size(), 3u);
}

TEST(LosePanel, UnderASecondWithoutKillsEndsAtNothing) {
    PanelMatch p;
    const int before = Money();
    p.panel.ShowEnd(0.9f, 0, 40);
    // Longer than the 3.6 s animation, so these are the final texts. Zero figures must still be
    // written to the labels.
    p.m.tw().Seconds(4);
    EXPECT_EQ(TextOf(p.panel.MoneyLabel), "0$");
    EXPECT_EQ(TextOf(p.panel.AliveLabel), "0 sec");
    EXPECT_EQ(TextOf(p.panel.KilledLabel), "0");
    EXPECT_EQ(Money(), before);
    EXPECT_TRUE(p.panel.AnimationDone());
}

TEST(LosePanel, ASecondShowEndNeitherPaysNorSendsAgain) {
    PanelMatch p;
    const int before = Money();
    p.panel.ShowEnd(63, 0, 1);
    engine::LogCapture log;
    // Five kills this time, so a second payment would show up as a larger balance, and replaced
    // figures as a kill count other than 0.
    p.panel.ShowEnd(63, 5, 1);
    EXPECT_TRUE(log.Contains("already shown and paid", engine::LogLevel::Warning));
    EXPECT_EQ(Money(), before + 209);
    EXPECT_EQ(p.panel.ShownCount(), 2);
    EXPECT_EQ(p.panel.LastShown().killedCount, 0) << "the figures shown are the first's";
    EXPECT_EQ(p.m.analytics().Ids(), (Lines{"ReachedTop:1", "AliveTime:63", "KilledEnemies:0"}));
    p.m.tw().Seconds(4);
    EXPECT_EQ(TextOf(p.panel.MoneyLabel), "209$");
}

// The count-ups and pauses are real time: a frozen or slowed game ends them in
// 0.6 + 1.2 + 0.6 + 1.2 s all the same.
TEST(LosePanel, TheAnimationRunsOnRealTimeWhateverTheTimeScale) {
    for (float scale : {0.0f, 0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        PanelMatch p;
        p.m.world().SetTimeScale(scale);
        const double start = p.m.world().GetClock().realTime;
        p.panel.ShowEnd(40, 2, 3);
        // ShowEnd must leave the time scale alone, or the rows would not really run at different
        // scales.
        ASSERT_TRUE(p.m.world().GetClock().timeScale == scale);
        int frames = 0;
        // The frame limit ends the loop if the animation hangs, as one driven by game time would
        // at scale 0. The checks on the time taken then fail.
        while (!p.panel.AnimationDone() && frames < 600) {
            p.m.tw().Frame();
            ++frames;
        }
        const double took = p.m.world().GetClock().realTime - start;
        EXPECT_GT(took, 3.55);
        EXPECT_LT(took, 3.7);
        // 40 s earn 133 and two kills 200.
        EXPECT_EQ(TextOf(p.panel.MoneyLabel), "333$");
    }
}

TEST(LosePanel, AWinAndALossLookApart) {
    const struct {
        // Only first place wins; place 2 checks the edge.
        int place;
        bool won;
    } cases[] = {{1, true}, {2, false}, {37, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        PanelMatch p;
        p.panel.ShowEnd(100, 1, c.place);
        EXPECT_EQ(p.panel.Title->text, c.won ? p.panel.WinTitle : p.panel.LoseTitle);
        const engine::Color tint = c.won ? p.panel.WinColor : p.panel.LoseColor;
        EXPECT_EQ(p.panel.Title->color, tint);
        EXPECT_EQ(p.panel.Banner->color, tint);
    }
    // Without this, the comparisons above would also pass for a panel whose two looks were the
    // same.
    LosePanel defaults;
    EXPECT_NE(defaults.WinTitle, defaults.LoseTitle);
    EXPECT_NE(defaults.WinColor, defaults.LoseColor);
}

TEST(LosePanel, TheConfettiFlyDuringTheCountUp) {
    PanelMatch p;
    auto* camera = p.m.world().FindObjectOfType<CameraController>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->Confiture.Get(), nullptr);
    EXPECT_FALSE(camera->Confiture->ActiveSelf());
    p.panel.ShowEnd(10, 0, 1);
    // No frame has run since ShowEnd, so the call itself must switch the confetti on.
    EXPECT_TRUE(camera->Confiture->ActiveSelf());
}

TEST(LosePanel, TheReplayButtonLoadsTheBattleAgainAtOnce) {
    PanelMatch p;
    // A small stand-in for the battle scene, under its name.
    p.m.tw().AddScene(R"({"scene": "VuzoruVaredoRozo", "objects": [{"name": "Replayed"}]})");
    p.panel.ShowEnd(10, 0, 5);
    // The replay button stays hidden until the animation ends, so the click has to wait for it.
    p.m.tw().Seconds(4);
    auto* button = p.panel.Again->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Click());
    // The load may take several frames, so this polls for the new scene's object. The panel
    // belongs to the scene being replaced and must not be used from here on.
    for (int i = 0; i < 30 && !p.m.world().Find("Replayed"); ++i) p.m.tw().Frame();
    EXPECT_NE(p.m.world().Find("Replayed"), nullptr);
    EXPECT_EQ(p.m.world().Find("Managers"), nullptr) << "the match scene was replaced";
}

// The content's panel: thumb-sized replay button, labels bound, hidden at the start.
TEST(LosePanel, TheContentPanelIsBoundAndThumbSized) {
    PanelMatch p;
    LosePanel& panel = p.panel;
    for (const auto* label : {&panel.Toplabel, &panel.AliveLabel, &panel.KilledLabel, &panel.MoneyLabel, &panel.Title})
        EXPECT_NE(label->Get(), nullptr);
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_NE(panel.Again.Get(), nullptr);
    const auto* rect = panel.Again->GetComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_GE(rect->sizeDelta.y, 120);
    EXPECT_GE(rect->sizeDelta.x, 240);
}

}  // namespace
