// Vitals: damage and the helmet, what a death switches off and whom it tells, damage
// after death, healing, damage arrows, the movement record and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Text.h"
#include "game/ai/AimModule.h"
#include "game/ai/EnemyController.h"
#include "game/analytics/RecordingSink.h"
#include "game/core/CharactersManager.h"
#include "game/core/UIManager.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LosePanel.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/DeathBarItemController.h"
#include "game/ui/HUD.h"
#include "game/ui/PlayerBarController.h"
#include "game/weapons/BulletController.h"
#include "tests/game/CombatFixture.h"
#include "tests/game/MatchFixture.h"

using combat_tests::BarOf;
using combat_tests::CombatWorld;
using engine::Vec3;

namespace {

// Searches the live roster by building the same kind of reference it stores. That reference takes
// a non-const pointer, hence the const_cast; nothing is modified through it.
bool OnRoster(const CharacterParameters* c) {
    const auto& all = CharactersManager::Instance()->Characters;
    return std::find(all.begin(), all.end(), CharactersManager::CharacterRef(const_cast<CharacterParameters*>(c))) !=
           all.end();
}

// A hit point 1.3 above the feet, taken from where the character stands at the moment of the call.
Vec3 Chest(const CharacterParameters& c) { return c.GetTransform().Position() + Vec3(0, 1.3f, 0); }

}  // namespace

// Each row starts a character at a set health, applies the hits in order, then compares health,
// bar, roster and helmet. A character with a helmet loses it on the first hit that leaves it below
// 40, and that same hit is then subtracted a second time. With the helmet gone, later hits count
// once.
TEST(Vitals, DamageLowersHealthAndBarAndTheHelmetDoublesTheFirstHitBelowForty) {
    struct Case {
        const char* name;
        const char* character;
        float start;
        std::vector<float> hits;
        float health;
        // A fraction of 100, not of the starting health. It can differ from health / 100 after the
        // hit that takes the helmet off.
        float bar;
        bool dead;
        bool helmetOff;
    };
    // Traced for the soldier at 45: a hit of 10 leaves 35, which is below 40, so the bar is set to
    // 0.35, the helmet goes and another 10 comes off, giving 25. A second 10 finds no helmet and
    // gives 15 and 0.15. For the heavy, 100 - 70 = 30 sets the bar to 0.3, and the repeated 70
    // ends at -40, so health is not clamped at zero.
    const Case cases[] = {
        {"plain hit", "BotRunner", 100, {30}, 70, 0.7f, false, false},
        {"exactly zero is dead", "BotRunner", 100, {30, 70}, 0, 0, true, false},
        {"helmet stays above 40", "BotSoldier", 100, {30}, 70, 0.7f, false, false},
        {"helmet stays at exactly 40", "BotSoldier", 50, {10}, 40, 0.4f, false, false},
        {"helmet comes off below 40", "BotSoldier", 45, {10}, 25, 0.35f, false, true},
        {"only the first hit below 40 doubles", "BotSoldier", 45, {10, 10}, 15, 0.15f, false, true},
        // The bar keeps the value before the doubling.
        {"the doubled hit kills", "BotHeavy", 100, {70}, -40, 0.3f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -5});
        CharacterParameters* v = w.Spawn(c.character, {0, 0, 5});
        w.tw().Frames(2);
        v->CurrentHealth = c.start;
        // Kept separately because the character's own reference is expected to go dead once the
        // helmet is off, while the helmet object itself lives on and still has to be examined.
        const engine::ObjectRef helmet = v->Helm;
        for (float hit : c.hits) v->MakeDamage(hit, Chest(*v), w.Projectile(shooter));

        EXPECT_FLOAT_EQ(v->CurrentHealth, c.health);
        EXPECT_NEAR(BarOf(*v)->Fill(), c.bar, 1e-6f);
        EXPECT_EQ(v->death, c.dead);
        // Death and leaving the roster go together: a character is listed exactly as long as it is
        // not dead.
        EXPECT_EQ(OnRoster(v), !c.dead);
        // A character that never had a helmet is done here; the checks below need the object.
        if (!helmet) continue;
        EXPECT_EQ(v->Helm.Alive(), !c.helmetOff);
        engine::SceneObject* h = helmet.Get();
        ASSERT_NE(h, nullptr);
        // Off the head it is a loose body of its own.
        EXPECT_EQ(h->GetTransform().Parent() == nullptr, c.helmetOff);
        // While worn, the helmet is kinematic and follows the head. Once off, it must be handed to
        // the physics.
        EXPECT_EQ(h->GetComponent<engine::Rigidbody>()->IsKinematic(), !c.helmetOff);
        // ... that lands on the ground instead of falling through it.
        EXPECT_EQ(h->GetComponent<engine::Collider>()->Enabled(), c.helmetOff);
    }
}

TEST(Vitals, AKillCreditsTheShooterWritesTheFeedAndSwitchesTheBotOff) {
    CombatWorld w;
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -5});
    CharacterParameters* bot = w.Spawn("BotRunner", {2, 0, 5});
    w.tw().Frames(2);
    engine::SceneObject& o = bot->Object();
    // The money exists from the start but is inactive, so the check after the kill proves that the
    // death switched it on.
    ASSERT_FALSE(bot->Money->ActiveSelf());

    bot->MakeDamage(120, Chest(*bot), w.Projectile(shooter, WeaponName::AK74));

    EXPECT_TRUE(bot->death);
    EXPECT_EQ(shooter->Kills, 1);
    // Asserted rather than expected, because the next line indexes the first entry.
    ASSERT_EQ(w.Feed().Lines().size(), 1u);
    const auto& line = w.Feed().Lines()[0];
    EXPECT_EQ(line.killerName, shooter->CharacterName);
    EXPECT_EQ(line.deathName, bot->CharacterName);
    EXPECT_EQ(line.weap, WeaponName::AK74);
    EXPECT_TRUE(line.killerPlayer);
    EXPECT_FALSE(line.deathPlayer);
    EXPECT_FALSE(OnRoster(bot));
    EXPECT_TRUE(OnRoster(shooter));

    // Controllers off, the capsule out of the way, the ragdoll free.
    EXPECT_FALSE(o.GetComponent<engine::Collider>()->Enabled());
    EXPECT_TRUE(o.GetComponent<AIModule::EnemyController>()->Dead());
    EXPECT_FALSE(o.GetComponent<AIModule::AimModule>()->Enabled());
    EXPECT_TRUE(o.GetComponent<engine::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(o.GetComponent<engine::Animator>()->Enabled());
    // Counts the limb bodies, so that the loop cannot pass by finding none.
    int parts = 0;
    for (engine::Rigidbody* b : o.GetComponentsInChildren<engine::Rigidbody>()) {
        // The search also returns the bot's own root body. That one must stay kinematic, as
        // checked above, while the bodies below it are released.
        if (&b->Object() == &o) continue;
        ++parts;
        EXPECT_FALSE(b->IsKinematic()) << b->Name();
        EXPECT_TRUE(b->Object().GetComponent<engine::Collider>()->Enabled()) << b->Name();
    }
    EXPECT_EQ(parts, 7);

    // The money drops where it died.
    engine::SceneObject* money = bot->Money.Get();
    EXPECT_TRUE(money->ActiveSelf());
    EXPECT_FLOAT_EQ(money->GetTransform().Position().x, 2);
    EXPECT_FLOAT_EQ(money->GetTransform().Position().z, 5);
    w.tw().Seconds(0.5f);
    // Half a second after the drop the money must have a visible size; being active is not enough
    // if its scale stayed near zero.
    EXPECT_GT(money->GetTransform().LocalScale().x, 0.1f);

    // The bar stays 3 s, then shrinks away in 1.5 s.
    engine::Transform& bar = BarOf(*bot)->GetTransform();
    // 0.5 s have already passed, so this stands at 2.9 s, just before the 3 s are over. The next
    // step reaches 4.6 s, just past the end of the shrinking at 3 + 1.5 = 4.5 s.
    w.tw().Seconds(2.4f);
    EXPECT_FLOAT_EQ(bar.LocalScale().x, 1);
    w.tw().Seconds(1.7f);
    EXPECT_NEAR(bar.LocalScale().x, 0, 1e-4f);
}

// A corpse can still be hit by bullets in flight or by damage without a shooter. Neither may move
// its health or bar, credit a second shooter, add a feed line or take it off the roster and the
// alive counter again.
TEST(Vitals, DamageAfterDeathChangesNothing) {
    CombatWorld w;
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, -5});
    CharacterParameters* other = w.Spawn("TestDummy", {5, 0, -5});
    CharacterParameters* bot = w.Spawn("BotSoldier", {0, 0, 5});
    w.tw().Frames(2);
    bot->MakeDamage(200, Chest(*bot), w.Projectile(shooter));
    ASSERT_TRUE(bot->death);
    // The values after the kill are recorded from the run instead of being written as numbers,
    // since the soldier's helmet makes the fatal hit count twice.
    const float health = bot->CurrentHealth;
    const float fill = BarOf(*bot)->Fill();
    const std::size_t alive = CharactersManager::Instance()->Characters.size();
    const std::string aliveText = w.Hud().AliveText();

    // A different shooter, so that a wrongly credited second kill would show on its own counter
    // and not be mixed up with the first.
    bot->MakeDamage(50, Chest(*bot), w.Projectile(other));
    bot->MakeDamage(50, Vec3(0), nullptr);
    // Gives anything that updates once a frame, such as the HUD, a chance to react before the
    // comparison.
    w.tw().Frame();

    // Compared exactly: the value must be untouched, not merely close.
    EXPECT_EQ(bot->CurrentHealth, health);
    EXPECT_EQ(BarOf(*bot)->Fill(), fill);
    EXPECT_EQ(shooter->Kills, 1);
    EXPECT_EQ(other->Kills, 0);
    EXPECT_EQ(w.Feed().Lines().size(), 1u);
    EXPECT_EQ(CharactersManager::Instance()->Characters.size(), alive);
    EXPECT_EQ(w.Hud().AliveText(), aliveText);
}

// A null projectile means there is no shooter. The bot still dies and leaves the roster, but no
// feed line is written at all. That differs from a death in one's own blast, which does get a
// line, with an empty killer name.
TEST(Vitals, DamageWithoutAProjectileCreditsNobody) {
    CombatWorld w;
    CharacterParameters* bystander = w.Spawn("TestPlayer", {0, 0, -5});
    CharacterParameters* bot = w.Spawn("BotRunner", {0, 0, 5});
    w.tw().Frames(2);
    // The first 60 leaves the bot alive at 40 and the second takes it to -20, so both an ordinary
    // and a fatal hit go through without a projectile.
    bot->MakeDamage(60, Vec3(0), nullptr);
    bot->MakeDamage(60, Vec3(0), nullptr);
    EXPECT_TRUE(bot->death);
    EXPECT_FALSE(OnRoster(bot));
    EXPECT_TRUE(w.Feed().Lines().empty());
    EXPECT_EQ(bystander->Kills, 0);
    EXPECT_TRUE(w.Arrows().empty());
}

// The arrow's angle is relative to where the player faces, so the same shooter position gives
// different arrows as the player turns. Facing +z, a shooter at +x is on the right and gives -90;
// with a yaw of 90 the player faces +x, and the same shooter gives 0.
TEST(Vitals, ThePlayerSeesAnArrowTowardWhoeverShotIt) {
    struct Case {
        const char* name;
        float yaw;        // the player's facing
        Vec3 shooter;     // the shooter's feet; the player stands at the origin
        float arrow;      // degrees off the player's forward, counter-clockwise on screen
    };
    const Case cases[] = {
        {"ahead", 0, {0, 0, 6}, 0},
        {"behind", 0, {0, 0, -6}, 180},
        {"right", 0, {6, 0, 0}, -90},
        {"left", 0, {-6, 0, 0}, 90},
        {"ahead right", 0, {6, 0, 6}, -45},
        {"behind left", 0, {-6, 0, -6}, 135},
        {"turned toward it", 90, {6, 0, 0}, 0},
        {"turned away from it", 90, {-6, 0, 0}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w;
        CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0}, c.yaw);
        CharacterParameters* shooter = w.Spawn("TestDummy", c.shooter);
        w.tw().Frame();
        player->MakeDamage(10, Chest(*player), w.Projectile(shooter));
        ASSERT_EQ(w.Arrows().size(), 1u);
        // Angles are compared as plain numbers, so a shooter straight behind must come out as 180;
        // -180 would fail although it points the same way.
        EXPECT_NEAR(w.Arrows()[0], c.arrow, 0.01f);
    }
}

// An arrow needs two things at once: the victim is the player, and a projectile says who fired.
// Each call below lacks one of them.
TEST(Vitals, OnlyThePlayerHitBySomeoneGetsAnArrow) {
    CombatWorld w;
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0});
    CharacterParameters* bot = w.Spawn("TestDummy", {0, 0, 6});
    w.tw().Frame();
    player->MakeDamage(10, Vec3(0), nullptr);            // the zone
    bot->MakeDamage(10, Chest(*bot), w.Projectile(player));  // a bot hit
    EXPECT_TRUE(w.Arrows().empty());
}

// Healing adds and then caps at 100: 80 + 50 gives 100, not 130, while 30 + 20 gives a plain 50.
// The fractional row shows that nothing is rounded to whole points: 99.5 + 0.25 stays 99.75.
TEST(Vitals, HealingStopsAtBaseHealth) {
    struct Case {
        float start, heal, health;
    };
    const Case cases[] = {{80, 50, 100}, {30, 20, 50}, {100, 10, 100}, {99.5f, 0.25f, 99.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CombatWorld w;
        CharacterParameters* v = w.Spawn("TestDummy", {0, 0, 0});
        w.tw().Frame();
        v->CurrentHealth = c.start;
        v->AddHealth(c.heal);
        EXPECT_FLOAT_EQ(v->CurrentHealth, c.health);
        // Healing has to bring the bar along as well; 50 health must read as a fill of 0.5.
        EXPECT_FLOAT_EQ(BarOf(*v)->Fill(), c.health / 100);
    }
}

// The record holds one movement per frame and keeps the newest eleven. Twenty moving frames fill
// it completely, so the mean is the full 0.5. After ten still frames one moving entry remains,
// giving 0.5 / 11, or about 0.045, and the eleventh still frame pushes that out too.
TEST(Vitals, LastSpeedIsTheMeanOfTheLastElevenFrames) {
    CombatWorld w;
    CharacterParameters* v = w.Spawn("TestDummy", {0, 0, 0});
    w.tw().Frame();
    EXPECT_EQ(v->LastSpeed(), 0);
    engine::Transform& t = v->GetTransform();
    for (int i = 0; i < 20; ++i) {
        // The character is moved by hand before each frame, so the speed must come from the change
        // in position and not from a controller's input.
        t.SetPosition(t.Position() + Vec3(0.5f, 0, 0));
        w.tw().Frame();
    }
    EXPECT_NEAR(v->LastSpeed(), 0.5f, 1e-5f);  // metres per frame
    EXPECT_NEAR(v->LastDir().x, 1, 1e-6f);

    w.tw().Frames(10);  // one moving frame is still on the record
    EXPECT_NEAR(v->LastSpeed(), 0.5f / 11, 1e-5f);
    w.tw().Frame();
    EXPECT_EQ(v->LastSpeed(), 0);
    // Without movement there is no direction to normalise, so the result has to be a zero vector
    // and not NaN.
    EXPECT_EQ(v->LastDir(), Vec3(0));
}

TEST(Vitals, BotsAreNamedByTheGeneratorAndThePlayerByItsRecord) {
    CombatWorld w;
    // Set before the player is spawned, so that the record already holds the name when the
    // character gets its own.
    DataModule::DataManager::Instance()->Data.NickName = "Maverick";
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0});
    std::vector<CharacterParameters*> bots;
    // As many bots as there are base names, so that each base has to be used exactly once.
    for (int i = 0; i < 8; ++i) bots.push_back(w.Spawn("TestDummy", {2.0f * i, 0, 10}));
    w.tw().Frame();

    EXPECT_EQ(player->CharacterName, "Maverick");
    // Each bot's name is built on a base name of its own; the bar shows it.
    const std::vector<std::string> bases = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};
    std::set<std::string> used;
    for (CharacterParameters* b : bots) {
        // Counts the bases contained in the name. Just one may match; whatever the generator adds
        // around it is left open.
        int found = 0;
        for (const std::string& base : bases)
            if (b->CharacterName.find(base) != std::string::npos) {
                ++found;
                used.insert(base);
            }
        EXPECT_EQ(found, 1) << b->CharacterName;
        EXPECT_EQ(BarOf(*b)->ShownName(), b->CharacterName);
    }
    // Eight bots with one base each can only fill the set to eight if no base was handed out
    // twice.
    EXPECT_EQ(used.size(), bases.size());
}

// The player's death in a match: its cause for the analytics, then the loss.
TEST(Vitals, ThePlayersDeathIsReportedByCauseThenLosesTheMatch) {
    enum class By { Bot, UnknownShooter, Zone };
    struct Case {
        const char* name;
        By by;
        const char* event;
    };
    const Case cases[] = {
        {"a bot's shot", By::Bot, "death_by_enemy:1"},
        {"a shot whose shooter is gone", By::UnknownShooter, "death_by_enemy:1"},
        {"the zone", By::Zone, "death_by_zone:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::MatchFixture m(testing_support::MatchOptions{.sockets = 4});
        m.tw().Frame();
        CharacterParameters* p = m.player();
        // Stays null for the zone, which has no projectile.
        BulletController* bc = nullptr;
        if (c.by == By::Bot) bc = combat_tests::StandInProjectile(m.world(), m.LivingBots()[0]);
        // The projectile exists but has no owner. The cause follows from there being a projectile,
        // not from knowing who fired it, so this still counts as death by an enemy.
        if (c.by == By::UnknownShooter) bc = combat_tests::StandInProjectile(m.world(), nullptr);
        p->MakeDamage(150, Vec3(0), bc);
        // The second blow lands on a dead player and must add neither another event nor another
        // loss; the exact list of ids and the single panel below prove it.
        p->MakeDamage(150, Vec3(0), bc);
        // Off the roster before the loss is counted: three bots left make it fourth.
        EXPECT_EQ(m.analytics().Ids(), (std::vector<std::string>{"1", c.event, "2_5_place:1", "1"}));
        EXPECT_EQ(m.analytics().Events().back().status, ProgressionStatus::Fail);
        // The panel comes with a delay after the death, so the clock has to run on before it is
        // looked at.
        m.tw().Seconds(3.1f);
        LosePanel& panel = *m.game().EndPanel.Get();
        ASSERT_EQ(panel.ShownCount(), 1);
        // The player is counted along with the three bots still alive, so the number equals its
        // place: 3 + 1 = 4.
        EXPECT_EQ(panel.LastShown().aliveCharacters, 4);
    }
}

// With two sockets there is a single bot, so its death ends the match. The second hit strikes a
// body that is already dead and must not declare the win again or raise the kill count.
TEST(Vitals, KillingTheLastBotTwiceWinsOnceAndCountsTheKill) {
    testing_support::MatchFixture m(testing_support::MatchOptions{.sockets = 2});
    m.tw().Frame();
    // Starts capturing before the hits, because the win is announced during the fatal one.
    engine::LogCapture log;
    CharacterParameters* bot = m.LivingBots().at(0);
    bot->MakeDamage(100, Vec3(0), combat_tests::StandInProjectile(m.world(), m.player()));
    bot->MakeDamage(100, Vec3(0), combat_tests::StandInProjectile(m.world(), m.player()));
    int wins = 0;
    for (const auto& l : log.Lines()) wins += l.text == "Showing win!";
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(m.player()->Kills, 1);
    m.tw().Seconds(3.1f);
    LosePanel& panel = *m.game().EndPanel.Get();
    ASSERT_EQ(panel.ShownCount(), 1);
    // The kill was credited before the roster declared the win.
    EXPECT_EQ(panel.LastShown().killedCount, 1);
    EXPECT_EQ(panel.LastShown().aliveCharacters, 1);
}

namespace {

// Registers a missile and the explosion it names. The explosion has nothing but a despawn timer,
// so all the damage comes from the missile's HitDamage of 120, enough to kill a character at full
// health.
void AddTestMissile(CombatWorld& w) {
    w.tw().AddTemplate(R"({"name": "OwnBlastMissile", "components": [{"type": "StandartMissile",
        "MoveSpeed": 40, "Velocity": 40, "LifeTime": 4, "HitDamage": 120, "Explosion": "OwnBlastBoom"}]})");
    w.tw().AddTemplate(R"({"name": "OwnBlastBoom", "components": [{"type": "AutoDespawner", "LifeTime": 1}]})");
}

}  // namespace

// A rocket fired at a wall too close: the blast takes a bot beside the shooter and the
// shooter itself. The bot is the shooter's kill; the shooter's own death is nobody's.
TEST(Vitals, DyingInOnesOwnBlastIsNoKill) {
    // Both kinds of shooter are tried because the player has extra paths, such as the damage arrow
    // and its own mark in the feed.
    for (const bool playerShoots : {false, true}) {
        SCOPED_TRACE(playerShoots ? "the player's rocket" : "a bot's rocket");
        CombatWorld w;
        AddTestMissile(w);
        CharacterParameters* shooter = w.Spawn(playerShoots ? "TestPlayer" : "TestDummy", {0, 0, 0});
        // Stands to the side of the rocket's straight path along x = 0, so it is the blast that
        // reaches it and not a direct hit.
        CharacterParameters* beside = w.Spawn("TestDummy", {1.5f, 0, 1});
        w.tw().Frame();
        w.Box({0, 1, 3.5f}, {30, 4, 1});
        w.Launch("OwnBlastMissile", {0, 1.3f, 0.5f}, {0, 0, 1}, shooter, WeaponName::RPG);
        ASSERT_TRUE(w.Until([&] { return shooter->death && beside->death; }, 1));

        EXPECT_EQ(shooter->Kills, 1) << "the one beside it, not itself";
        EXPECT_EQ(beside->DeathInfo.killer.Get(), shooter);
        EXPECT_EQ(shooter->DeathInfo.killer.Get(), shooter) << "reports still say whose blast it was";
        EXPECT_EQ(shooter->DeathInfo.cause, WeaponName::RPG);
        EXPECT_TRUE(w.Arrows().empty()) << "no arrow pointing at oneself";

        // The feed: a kill line, and a line without a killer for the shooter.
        const auto& lines = w.Feed().Lines();
        ASSERT_EQ(lines.size(), 2u);
        // Looked up by the victim's name, since the order in which the two deaths are written is
        // not part of the rule.
        const auto own = std::find_if(lines.begin(), lines.end(),
                                      [&](const auto& l) { return l.deathName == shooter->CharacterName; });
        ASSERT_NE(own, lines.end());
        EXPECT_EQ(own->killerName, "");
        EXPECT_FALSE(own->killerPlayer);
        EXPECT_EQ(own->deathPlayer, playerShoots);
        EXPECT_EQ(own->weap, WeaponName::RPG);
        const auto other = std::find_if(lines.begin(), lines.end(),
                                        [&](const auto& l) { return l.deathName == beside->CharacterName; });
        ASSERT_NE(other, lines.end());
        EXPECT_EQ(other->killerName, shooter->CharacterName);

        // Its entry on screen has no killer's name to show.
        for (auto* entry : w.Feed().Entries()) {
            // Told apart by the victim's label, as the entries carry no other link to the lines
            // checked above.
            const bool isOwn = entry->_deathLabel->text == shooter->CharacterName;
            EXPECT_EQ(entry->_killerLabel->Object().ActiveSelf(), !isOwn) << entry->_deathLabel->text;
        }
    }
}

// The player who blows itself up loses as a death by a projectile, with no kill to pay.
TEST(Vitals, ThePlayersOwnBlastPaysNoKill) {
    // Three sockets leave two bots alive after the player's death, so the match is lost in third
    // place and not decided in any other way.
    testing_support::MatchFixture m(testing_support::MatchOptions{.sockets = 3});
    m.tw().Frame();
    CharacterParameters* p = m.player();
    const int money = DataModule::DataManager::Instance()->Data.Money;
    // The player is its own shooter here. Since a projectile is involved, the analytics still
    // report a death by an enemy.
    p->MakeDamage(500, Vec3(0), combat_tests::StandInProjectile(m.world(), p, WeaponName::RPG));
    EXPECT_TRUE(p->death);
    EXPECT_EQ(p->Kills, 0);
    EXPECT_EQ(m.analytics().Ids(), (std::vector<std::string>{"1", "death_by_enemy:1", "2_5_place:1", "1"}));
    m.tw().Seconds(3.1f);
    LosePanel& panel = *m.game().EndPanel.Get();
    ASSERT_EQ(panel.ShownCount(), 1);
    EXPECT_EQ(panel.LastShown().killedCount, 0);
    EXPECT_EQ(panel.LastShown().aliveCharacters, 3);
    // The whole gain must equal the pay for time survived, so any reward for a kill would break
    // the equality. The life time is cut to whole seconds before the pay is worked out.
    EXPECT_EQ(DataModule::DataManager::Instance()->Data.Money - money,
              LosePanel::CalculateLifeTimeMoney(static_cast<int>(panel.LastShown().lifeTime)));
}
