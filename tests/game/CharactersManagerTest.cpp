/*
 * Checks the match roster through its effects: who stands on the spawn sockets, what the HUD and
 * minimap then show, which characters a distance query returns, and when a win is logged. Most
 * tests build a MatchFixture with a chosen number of sockets and run one frame before they read
 * the roster. Deaths then shrink the roster, and the alive label and the captured log tell how the
 * match took it. The last test loads its own scene instead, with the characters listed in it and
 * generation off.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"
#include "game/ui/HUD.h"
#include "game/ui/MinimapController.h"
#include "game/player/CharacterController3d.h"
#include "game/core/UIManager.h"
#include "tests/game/MatchFixture.h"

using testing_support::MatchFixture;
using testing_support::MatchOptions;

namespace {
// Looked up afresh on each call, since every fixture brings its own UI; don't keep the reference
// past the fixture's life.
HUD& Hud() { return *UI::UIManager::Instance()->Hud.Get(); }
}  // namespace

TEST(CharactersManager, GeneratedMatchHasSixtyCharactersEachOnItsOwnSocket) {
    MatchFixture m;  // exactly 60 sockets
    m.tw().Frame();
    auto& r = m.roster();
    ASSERT_EQ(r.Characters.size(), 60u);
    EXPECT_EQ(r.Enemies.size(), 59u);
    // Counts the bots alone: 59 of them and the player fill the 60 sockets.
    EXPECT_EQ(r.PlayersCount, 59);
    EXPECT_TRUE(r.availableSockets.empty());  // the last draw took the only one left
    EXPECT_EQ(Hud().AliveText(), "60/60");

    ASSERT_NE(m.player(), nullptr);
    EXPECT_FALSE(m.player()->IsEnemy);
    EXPECT_EQ(r.Characters.front(), r.Player);
    for (auto& e : r.Enemies) EXPECT_TRUE(e->IsEnemy);

    // Each character stands over a different socket, lifted by -2..5 m, upright.
    std::set<std::pair<int, int>> cells;
    for (auto& c : r.Characters) {
        const engine::Vec3 p = c->GetTransform().Position();
        // Rounded to whole metres, so small float errors don't matter; two characters on one
        // socket would share a cell and leave the set short of 60.
        cells.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))});
        EXPECT_GE(p.y, 38.0f - 1e-3f);
        EXPECT_LE(p.y, 45.0f + 1e-3f);
        const engine::Vec3 up = c->GetTransform().Up();
        EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    }
    EXPECT_EQ(cells.size(), 60u);

    // The minimap has the player and a marker for each bot, in the roster's order.
    auto* map = UI::UIManager::Instance()->Map.Get();
    ASSERT_EQ(map->_enemies.size(), r.Enemies.size());
    // Markers and bots are matched by index, so a different order fails even with the same bots.
    for (std::size_t i = 0; i < r.Enemies.size(); ++i) EXPECT_EQ(map->_enemies[i].Params, r.Enemies[i]);
    EXPECT_EQ(map->Player().Get(), &m.player()->Object());
}

TEST(CharactersManager, TemplatesAreDrawnUniformly) {
    {
        // With one template to draw from, a bot of another name would mean the list is ignored.
        MatchFixture m(MatchOptions{.botTemplates = {"BotHeavy"}});
        m.tw().Frame();
        for (auto& e : m.roster().Enemies) EXPECT_EQ(e->Name(), "BotHeavy");
    }
    MatchFixture m;
    m.tw().Frame();
    std::map<std::string, int> counts;
    for (auto& e : m.roster().Enemies) ++counts[e->Name()];
    EXPECT_EQ(counts.size(), 3u);
    // 59 bots over three templates average about 20 each, so more than 5 is a loose bound that
    // catches a template hardly ever drawn.
    for (auto& [name, n] : counts) EXPECT_GT(n, 5) << name;
}

TEST(CharactersManager, SameSeedSameRoster) {
    // The fixture ends with the call, so the runs compared share no world. Names and positions are
    // compared exactly, in roster order.
    auto positions = [](std::uint64_t seed) {
        MatchFixture m(MatchOptions{.seed = seed});
        m.tw().Frame();
        std::vector<std::pair<std::string, engine::Vec3>> out;
        for (auto& c : m.roster().Characters) out.push_back({c->Name(), c->GetTransform().Position()});
        return out;
    };
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));
}

TEST(CharactersManager, FewerSocketsPlaceFewerBotsAndSaySo) {
    // Made before the fixture, so that it also catches what is logged while the match is set up.
    engine::LogCapture log;
    MatchFixture m(MatchOptions{.sockets = 10});
    m.tw().Frame();
    EXPECT_EQ(m.roster().Characters.size(), 10u);
    EXPECT_EQ(m.roster().Enemies.size(), 9u);
    // The total is the number placed, one player and nine bots, not the 60 asked for.
    EXPECT_EQ(Hud().AliveText(), "10/10");
    EXPECT_TRUE(log.Contains("10 spawn sockets for 60 characters", engine::LogLevel::Warning));
}

TEST(CharactersManager, NoSocketsIsAnErrorNotACrash) {
    engine::LogCapture log;
    MatchFixture m(MatchOptions{.sockets = 0});
    m.tw().Frame();
    EXPECT_TRUE(m.roster().Characters.empty());
    EXPECT_EQ(m.player(), nullptr);
    EXPECT_TRUE(log.Contains("no spawn sockets", engine::LogLevel::Error));
}

TEST(CharactersManager, GetClosestDistanceRules) {
    // Without sockets nothing is spawned, so the roster holds just what make adds, in the order of
    // the calls.
    MatchFixture m(MatchOptions{.sockets = 0});
    auto& r = m.roster();
    auto make = [&](const char* name, engine::Vec3 p, float health) {
        engine::SceneObject* o = m.world().CreateObject(name);
        o->GetTransform().SetPosition(p);
        auto* c = o->AddComponent<CharacterParameters>();
        c->CurrentHealth = health;
        r.Characters.push_back(CharactersManager::CharacterRef(c));
        return c;
    };
    CharacterParameters* looker = make("looker", {0, 0, 0}, 100);
    struct Case {
        const char* name;
        engine::Vec3 pos;
        float health;
        bool expected;
    };
    // The two dead ones stand within 1.5 m of the looker, so only their health can rule them out.
    const Case cases[] = {
        {"near", {3, 0, 4}, 100, true},                // 5 m
        {"exactly at dist", {6, 0, 8}, 100, false},    // 10 m: not strictly closer
        {"just inside", {0, 0, 9.99f}, 100, true},
        {"above", {0, 50, 0}, 100, true},              // height does not count
        {"far", {20, 0, 0}, 100, false},
        {"dead at zero", {1, 0, 0}, 0, false},
        {"below zero", {1, 0, 1}, -5, false},
    };
    for (const Case& c : cases) make(c.name, c.pos, c.health);
    const auto found = r.GetClosest(*looker, 10);
    std::vector<std::string> names;
    for (auto* c : found) names.push_back(c->Name());
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.expected) expected.push_back(c.name);
    EXPECT_EQ(names, expected);  // roster order, never the looker
}

TEST(CharactersManager, LastBotDeathWinsOncePlayerDeathDoesNot) {
    {
        // One player and three bots: two kills must not win yet, the third must.
        MatchFixture m(MatchOptions{.sockets = 4});
        m.tw().Frame();
        auto bots = m.LivingBots();
        ASSERT_EQ(bots.size(), 3u);
        engine::LogCapture log;
        m.Kill(bots[0]);
        m.Kill(bots[1]);
        EXPECT_FALSE(log.Contains("Showing win!"));
        m.Kill(bots[2]);
        m.tw().Seconds(4);  // through the results panel: nothing declares a second win
        // Counts exact matches, because Contains can't tell one win from two.
        int wins = 0;
        for (auto& l : log.Lines()) wins += l.text == "Showing win!";
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(Hud().AliveText(), "1/4");
    }
    {
        // Killing the player also leaves one character, but here it is the bot, so a roster of one
        // is not enough for a win.
        MatchFixture m(MatchOptions{.sockets = 2});
        m.tw().Frame();
        engine::LogCapture log;
        m.Kill(m.player());
        EXPECT_FALSE(log.Contains("Showing win!"));
        EXPECT_EQ(m.roster().Characters.size(), 1u);
    }
}

TEST(CharactersManager, SceneCharactersAreNeverAWin) {
    // Non-generated: the scene supplies the player and the characters.
    testing_support::TestWorld tw;
    tw->LoadSceneNow("Startup");
    tw.AddScene(R"({"scene": "Placed", "objects": [
        {"name": "Managers", "components": [
            {"type": "CharactersManager", "NeedGenerate": false, "PlayersCount": 2,
             "Player": "Hero", "Characters": ["Hero", "Bot1", "Bot2"], "Enemies": ["Bot1", "Bot2"]},
            {"type": "UI.UIManager", "Hud": "HUD"}]},
        {"name": "HUD", "components": [{"type": "HUD"}]},
        {"name": "Hero", "components": [{"type": "CharacterParameters", "IsEnemy": false},
                                        {"type": "CharacterController3d"}]},
        {"name": "Bot1", "components": [{"type": "CharacterParameters"}]},
        {"name": "Bot2", "components": [{"type": "CharacterParameters"}]}]})");
    ASSERT_TRUE(tw->LoadSceneNow("Placed"));
    engine::LogCapture log;
    tw.Frame();
    auto& r = *CharactersManager::Instance();
    auto* hud = UI::UIManager::Instance()->Hud.Get();
    EXPECT_EQ(hud->AliveText(), "60/60");  // the label before the roster reports
    EXPECT_TRUE(tw->Find("Hero")->GetComponent<CharacterController3d>()->CanInput());
    // Each call takes its character off the roster and the next moves up, so index 1 is Bot1 first
    // and Bot2 second. That leaves the hero alone with all bots gone, which in a generated match
    // would win.
    r.CharacterDie(r.Characters[1].Get());
    r.CharacterDie(r.Characters[1].Get());
    EXPECT_EQ(r.Characters.size(), 1u);
    EXPECT_FALSE(log.Contains("Showing win!"));
    EXPECT_EQ(hud->AliveText(), "1/3");
}
