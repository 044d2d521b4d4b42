// Whole bot matches in the town, played out headless as `battle --headless --play-out`
// plays them: one survivor before the zone closes, bots killing each other, bots that
// land on roofs coming down, nobody stuck for long, and a seed that replays the same.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>

#include "engine/core/Log.h"
#include "game/ai/EnemyController.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/MatchDigest.h"
#include "game/core/MatchReport.h"
#include "game/core/RedZoneController.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr float kLimit = 600;  // game seconds; a match that lasts longer is a fault
constexpr float kRoof = 3;     // metres: a landing this high is on a roof

struct PlayedMatch {
    MatchReport report;
    std::uint64_t digest = 0;
    float zoneRadiusAtEnd = 0;
    int roofLanders = 0;          // bots that landed on a roof
    int roofLandersDown = 0;      // of them, those that later stood on the street
    int roofLandersLongLived = 0;  // of them, those alive 60 s after landing
    int longLivedDown = 0;
};

PlayedMatch Play(std::uint64_t seed) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.seed = seed, .withPhysics = true});
    tw->LoadSceneNow("Startup");
    EXPECT_TRUE(tw->LoadSceneNow("VuzoruVaredoRozo"));
    PlayedMatch m;
    std::map<const AIModule::EnemyController*, float> cameDown;  // bot -> when it was first on the street
    std::map<const AIModule::EnemyController*, float> landed;
    CharactersManager* roster = CharactersManager::Instance();
    tw.Frame();
    std::vector<engine::Handle<AIModule::EnemyController>> bots;
    for (const auto& ref : roster->Enemies)
        if (CharacterParameters* c = ref.Get()) bots.emplace_back(c->Object().GetComponent<AIModule::EnemyController>());
    while (tw->GetClock().gameTime < kLimit && roster->Characters.size() > 1) {
        tw.Frame();
        const float now = static_cast<float>(tw->GetClock().gameTime);
        for (const auto& h : bots) {
            const AIModule::EnemyController* ec = h.Get();
            if (!ec || !ec->Landed() || ec->LandedAt().y < kRoof) continue;
            landed.emplace(ec, now);
            if (!ec->Dead() && ec->GetTransform().Position().y < 1) cameDown.emplace(ec, now);
        }
        m.digest = m.digest * 1099511628211ull ^ MatchDigest(tw.world());
    }
    m.report = BuildMatchReport(tw.world());
    m.zoneRadiusAtEnd = RedZoneController::Instance()->CurrentRadius;
    const float end = static_cast<float>(tw->GetClock().gameTime);
    m.roofLanders = static_cast<int>(landed.size());
    m.roofLandersDown = static_cast<int>(cameDown.size());
    for (const auto& [ec, at] : landed) {
        const auto* cp = ec->Object().GetComponent<CharacterParameters>();
        const float deathOrEnd = cp->death ? cp->DeathInfo.time : end;
        if (deathOrEnd - at < 60) continue;
        ++m.roofLandersLongLived;
        if (cameDown.count(ec)) ++m.longLivedDown;
    }
    return m;
}

class BotMatch : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(BotMatch, PlaysOutToOneSurvivorByFightingWithNobodyStuckForLong) {
    const PlayedMatch m = Play(GetParam());
    const MatchReport& r = m.report;
    ASSERT_TRUE(r.finished) << r.alive << " alive after " << r.length << " s";
    // One left; or none, when the last two killed each other in the same frame (a
    // blast, or shots crossing).
    if (r.alive == 0) {
        std::vector<float> times;
        for (const MatchCharacterReport& c : r.roster) times.push_back(c.deathTime);
        std::sort(times.rbegin(), times.rend());
        ASSERT_GE(times.size(), 2u);
        EXPECT_EQ(times[0], times[1]) << "no survivor, yet the last two died apart";
        EXPECT_TRUE(r.lastSurvivor.empty());
    } else {
        EXPECT_EQ(r.alive, 1);
        EXPECT_FALSE(r.lastSurvivor.empty());
    }
    EXPECT_GT(m.zoneRadiusAtEnd, 5.0f) << "the zone closed before the match ended";
    // Most deaths are kills, not the zone.
    EXPECT_GT(r.killsByBots, (r.characters - 1) / 2);
    EXPECT_EQ(r.stuck.overTenSeconds, 0);
    // Bots trade the landing pistol for guns they find, some from boxes they open.
    EXPECT_GT(r.loot.rearmedBots, r.loot.bots / 4);
    EXPECT_GT(r.loot.lootBoxesOpened, 0);
    // Bots that came down on roofs and lived a minute found their way to the street.
    EXPECT_EQ(m.longLivedDown, m.roofLandersLongLived) << m.roofLanders << " landed on roofs";
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotMatch, ::testing::Values(1u, 2u));

TEST(BotMatch, ASeedReplaysTheSameMatch) {
    // The shortest of the seeds above, to keep the test quick.
    const PlayedMatch a = Play(2), b = Play(2);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(ToJson(a.report), ToJson(b.report));
}

}  // namespace
