// The arena played headless with physics: scripted fighters kill each other with the
// content guns, every kill is credited and written, and a seed replays the same match.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/UIManager.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"
#include "tests/support/TestWorld.h"

namespace {

struct Death {
    std::string name;
    std::uint64_t frame;
    std::string killer;  // empty: nobody (the zone)
    WeaponName weapon;
};

struct ArenaRun {
    std::vector<Death> deaths;
    std::vector<std::string> names;  // everyone who took part
    int kills = 0;                   // credited, summed over everyone
    std::size_t feedLines = 0;
    bool countsAgreed = true;        // the HUD's alive count followed the roster
};

ArenaRun PlayArena(std::uint64_t seed, float seconds) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = seed, .withPhysics = true});
    tw->LoadSceneNow("Startup");
    tw->LoadSceneNow("Arena");
    tw.Frame();  // the roster is generated
    CharactersManager& roster = *CharactersManager::Instance();
    const std::vector<CharactersManager::CharacterRef> everyone = roster.Characters;
    std::vector<CharactersManager::CharacterRef> alive = everyone;
    const auto& feed = UI::UIManager::Instance()->DeathBar->Lines();
    HUD& hud = *UI::UIManager::Instance()->Hud.Get();

    ArenaRun run;
    const int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; ++f) {
        const std::size_t linesBefore = feed.size();
        tw.Frame();
        const std::uint64_t frame = tw->GetClock().frameCount;
        for (const auto& ref : alive) {
            if (std::find(roster.Characters.begin(), roster.Characters.end(), ref) != roster.Characters.end())
                continue;
            Death d{ref->CharacterName, frame, "", WeaponName::NFP90};
            for (std::size_t i = linesBefore; i < feed.size(); ++i)
                if (feed[i].deathName == d.name) {
                    d.killer = feed[i].killerName;
                    d.weapon = feed[i].weap;
                }
            run.deaths.push_back(d);
        }
        // Every line of this frame names someone who died in it.
        for (std::size_t i = linesBefore; i < feed.size(); ++i) {
            const bool found = std::any_of(run.deaths.begin(), run.deaths.end(), [&](const Death& d) {
                return d.frame == frame && d.name == feed[i].deathName;
            });
            EXPECT_TRUE(found) << feed[i].deathName << " at frame " << frame;
        }
        alive = roster.Characters;
        run.countsAgreed = run.countsAgreed && hud.AliveCount() == static_cast<int>(alive.size());
    }
    for (const auto& ref : everyone) {
        run.names.push_back(ref->CharacterName);
        run.kills += ref->Kills;
    }
    run.feedLines = feed.size();
    return run;
}

std::vector<std::string> Digest(const ArenaRun& run) {
    std::vector<std::string> out;
    for (const Death& d : run.deaths)
        out.push_back(std::to_string(d.frame) + " " + d.name + " by " + (d.killer.empty() ? "-" : d.killer) + " with " +
                      ToString(d.weapon));
    return out;
}

}  // namespace

TEST(Arena, FightersKillEachOtherAndEveryKillIsCreditedAndWritten) {
    const ArenaRun run = PlayArena(1, 60);
    ASSERT_EQ(run.names.size(), 8u);
    EXPECT_GE(run.deaths.size(), 4u);
    int byKiller = 0;
    std::set<WeaponName> weapons;
    for (const Death& d : run.deaths) {
        EXPECT_FALSE(d.name.empty());
        if (d.killer.empty()) continue;
        ++byKiller;
        weapons.insert(d.weapon);
        EXPECT_NE(std::find(run.names.begin(), run.names.end(), d.killer), run.names.end()) << d.killer;
    }
    EXPECT_GE(byKiller, 3);
    // One credited kill per line, no more, no less.
    EXPECT_EQ(run.kills, static_cast<int>(run.feedLines));
    EXPECT_EQ(static_cast<int>(run.feedLines), byKiller);
    EXPECT_TRUE(run.countsAgreed);
}

TEST(Arena, TheSameSeedPlaysTheSameDeaths) {
    const auto first = Digest(PlayArena(1, 60));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Digest(PlayArena(1, 60)), first);
    EXPECT_NE(Digest(PlayArena(2, 60)), first);
}

TEST(Arena, ParachutesFoldOnceTheFightersLandAndTheDeadDropTheirGuns) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw(testing_support::TestWorldOptions{.withPhysics = true});
    tw->LoadSceneNow("Startup");
    tw->LoadSceneNow("Arena");
    tw.Frame();
    const std::vector<CharactersManager::CharacterRef> everyone = CharactersManager::Instance()->Characters;
    std::vector<std::pair<engine::ObjectRef, std::string>> chutes;
    for (const auto& c : everyone)
        if (engine::Transform* t = c->GetTransform().Find("Parachute")) chutes.push_back({t->Object().Ref(), c->Name()});
    ASSERT_EQ(chutes.size(), 8u);
    for (const auto& [chute, owner] : chutes) EXPECT_TRUE(chute->ActiveSelf()) << "open in the air";
    // From 2.5 m every fighter is down within two seconds, alive or not; its folded
    // parachute goes 2 s after that.
    tw.Seconds(4);
    for (const auto& [chute, owner] : chutes) EXPECT_FALSE(chute.Alive()) << owner;

    // The dead lie on the floor, and so do their guns.
    tw.Seconds(3);
    int dead = 0;
    for (const auto& ref : everyone) {
        if (!ref->death) continue;
        ++dead;
        auto* gun = ref->Object().GetComponentInChildren<WeaponController>();
        ASSERT_NE(gun, nullptr) << ref->CharacterName;
        EXPECT_LT(gun->GetTransform().Position().y, 0.7f) << ref->CharacterName << "'s gun hangs in the air";
    }
    EXPECT_GE(dead, 3);
}

TEST(Arena, FightersBehindWallsSeekALineOfFireSoEveryShootOutEnds) {
    // Standing still, fighters on either side of a wall fired into it until the zone
    // had them; now they sidestep. Seed 3 once ended in two fighters pinned to the
    // middle wall for ever.
    for (std::uint64_t seed : {1, 3, 9, 17}) {
        SCOPED_TRACE(seed);
        engine::LogCapture quiet;
        testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = seed, .withPhysics = true});
        tw->LoadSceneNow("Startup");
        tw->LoadSceneNow("Arena");
        tw.Frame();
        CharactersManager& roster = *CharactersManager::Instance();
        for (int f = 0; f < 120 * 60 && roster.Characters.size() > 1; ++f) tw.Frame();
        EXPECT_LE(roster.Characters.size(), 1u) << "still fighting after two minutes";
    }
}
