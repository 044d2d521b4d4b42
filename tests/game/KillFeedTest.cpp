// The kill feed's entries on the content's match interface: names, picture and tints,
// an entry's life (3 s at full size, then shrinking away), the stack that closes up,
// and a burst of kills that makes the oldest make room.
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/DeathBarItemController.h"
#include "tests/game/CombatFixture.h"

namespace {

using combat_tests::CombatWorld;
using UI::DeathBar::DeathBarController;
using UI::DeathBar::DeathBarItemController;

TEST(KillFeed, AnEntryShowsBothNamesTheWeaponAndTheTintsOfWhoIsThePlayer) {
    CombatWorld w;
    DeathBarController& feed = w.Feed();
    const struct {
        const char* name;
        bool killerPlayer, deathPlayer;
        WeaponName weap;
        const char* picture;
    } cases[] = {
        {"bot kills the player", false, true, WeaponName::AK74, "feed/AK74"},
        {"player kills a bot", true, false, WeaponName::Glock, "feed/Glock"},
        {"bot kills a bot", false, false, WeaponName::RPGNew, "feed/RPGNew"},
        {"no picture for the kind", false, false, WeaponName::RedZone, "feed/unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs between the cases, so the earlier entries are all still there and the
        // newest is at the back.
        feed.ShowBar("Killer", "Victim", c.weap, WeaponColor::Pink, c.killerPlayer, c.deathPlayer);
        DeathBarItemController& e = *feed.Entries().back();
        EXPECT_TRUE(e.Object().ActiveInHierarchy());
        EXPECT_EQ(e._killerLabel->text, "Killer");
        EXPECT_EQ(e._deathLabel->text, "Victim");
        EXPECT_EQ(e._weapImg->Sprite(), c.picture);
        // Each name is tinted by its own flag, so one entry can carry both colours.
        EXPECT_EQ(e._killerLabel->color, c.killerPlayer ? e._playerCol : e._enemyCol);
        EXPECT_EQ(e._deathLabel->color, c.deathPlayer ? e._playerCol : e._enemyCol);
    }
    // With equal colours the tint checks above would pass whichever one was used.
    ASSERT_NE(feed.Entries().front()->_playerCol, feed.Entries().front()->_enemyCol) << "the content tells them apart";
}

TEST(KillFeed, AnEntryStaysThreeSecondsThenShrinksAwayAndTheStackClosesUp) {
    CombatWorld w;
    DeathBarController& feed = w.Feed();
    feed.ShowBar("A", "B", WeaponName::Glock, WeaponColor::None, false, false);
    w.tw().Seconds(1);
    feed.ShowBar("C", "D", WeaponName::Glock, WeaponColor::None, false, false);
    const std::vector<DeathBarItemController*> entries = feed.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The entries are destroyed while the case runs. A handle turns false then, where the raw
    // pointers in the list would dangle.
    const engine::Handle<DeathBarItemController> first(entries[0]), second(entries[1]);
    const auto top = [](DeathBarItemController* e) { return e->Object().GetComponent<engine::RectTransform>()->anchoredPosition.y; };
    w.tw().Frame();
    EXPECT_EQ(top(first.Get()), 0) << "oldest at the top";
    const float below = top(second.Get());
    EXPECT_LT(below, -30) << "the newer one under it";

    // Just under the three seconds at full size, so the scale must still be exactly 1.
    w.tw().Seconds(1.9f);  // 2.9 s for the first
    EXPECT_EQ(first->GetTransform().LocalScale().x, 1);
    // The first entry is now about 3.27 s old. It has shrunk for 0.27 s at 2 a second, which
    // leaves a scale near 0.47, inside the bounds below.
    w.tw().Seconds(0.35f);  // shrinking by 2 a second
    ASSERT_TRUE(first);
    EXPECT_LT(first->GetTransform().LocalScale().x, 0.7f);
    EXPECT_GT(first->GetTransform().LocalScale().x, 0.1f);
    EXPECT_GT(top(second.Get()), below) << "closing up behind the shrinking one";
    w.tw().Seconds(0.3f);
    EXPECT_FALSE(first) << "gone after about 3.45 s";
    EXPECT_EQ(top(second.Get()), 0);
    // Shown a second later, this one is only about 2.6 s old and has not begun to shrink. The 1.5
    // s that follow take it past its own end.
    EXPECT_EQ(second->GetTransform().LocalScale().x, 1);
    w.tw().Seconds(1.5f);
    EXPECT_FALSE(second);
    EXPECT_TRUE(feed.Entries().empty());
    EXPECT_EQ(feed.Lines().size(), 2u) << "the record outlives the entries";
}

TEST(KillFeed, ABurstOfKillsLetsTheOldestShrinkAtOnce) {
    CombatWorld w;
    DeathBarController& feed = w.Feed();
    // Three more than may stand at full size, so exactly the first three have to give way.
    const int burst = feed.MaxShown + 3;
    for (int i = 0; i < burst; ++i)
        feed.ShowBar(std::string("K").append(std::to_string(i)), "V", WeaponName::Glock, WeaponColor::None, false, false);
    std::vector<DeathBarItemController*> entries = feed.Entries();
    // Entries that are shrinking still count as entries, so the whole burst is listed at first.
    ASSERT_EQ(static_cast<int>(entries.size()), burst);
    for (int i = 0; i < burst; ++i)
        EXPECT_EQ(entries[i]->Shrinking(), i < 3) << entries[i]->_killerLabel->text;
    // Shrinking from 1 at 2 a second takes at most half a second, so K0 to K2 are gone, while the
    // others are far from their three seconds.
    w.tw().Seconds(0.6f);
    entries = feed.Entries();
    ASSERT_EQ(static_cast<int>(entries.size()), feed.MaxShown);
    EXPECT_EQ(entries.front()->_killerLabel->text, "K3");
    // The stack of those left reaches no further than MaxShown full entries.
    const engine::RectTransform& last = *entries.back()->Object().GetComponent<engine::RectTransform>();
    // Positions run downwards from 0 at the top, so a lower entry has a more negative y. With
    // MaxShown entries the last begins one step short of this limit.
    EXPECT_GT(last.anchoredPosition.y, -static_cast<float>(feed.MaxShown) * (last.sizeDelta.y + feed.Spacing));
}

}  // namespace
