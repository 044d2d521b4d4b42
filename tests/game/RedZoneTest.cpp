// The red zone: off until it shows, then shrinking along its curve until 5 m; who is
// inside; the damage it deals in whole points; zone deaths; the view that follows it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Material.h"
#include "game/analytics/RecordingSink.h"
#include "game/core/CharactersManager.h"
#include "game/core/RedZoneController.h"
#include "game/core/RedZoneView.h"
#include "game/core/UIManager.h"
#include "game/frontend/LosePanel.h"
#include "game/ui/DeathBarController.h"
#include "tests/game/CombatFixture.h"
#include "tests/game/MatchFixture.h"

using combat_tests::CombatOptions;
using combat_tests::CombatWorld;
using engine::Vec3;
using nlohmann::json;

namespace {

RedZoneController& Zone() { return *RedZoneController::Instance(); }
double Now(CombatWorld& w) { return w.world().GetClock().gameTime; }

// Steps until the zone shows (its radius leaves 1000); the game time it showed at.
double UntilShown(CombatWorld& w, float maxSeconds = 60) {
    EXPECT_TRUE(w.Until([] { return Zone().CurrentRadius != 1000; }, maxSeconds)) << "the zone never showed";
    return Now(w);
}

json ConstantSpeed(float metresPerSecond) { return json::array({{0, metresPerSecond}}); }

}  // namespace

TEST(RedZone, IsOffUntilShowTimeThenShrinksEveryFifthOfASecond) {
    struct Case {
        const char* name;
        float speed, multiplier;
        float first, second;  // radius at the show and 0.2 s later
    };
    const Case cases[] = {
        {"5 m/s", 5, 1, 199, 198},
        {"doubled", 5, 2, 198, 196},
        {"2.5 m/s", 2.5f, 1, 199.5f, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200},
                                             {"ShowTime", 20},
                                             {"Anim", ConstantSpeed(c.speed)},
                                             {"ChangeRadiusMultiplier", c.multiplier}},
                                    .zoneView = true});
        w.tw().Frame();
        const double started = Now(w);
        EXPECT_EQ(Zone().CurrentRadius, 1000);
        w.tw().Seconds(19.9f);
        EXPECT_EQ(Zone().CurrentRadius, 1000);

        const double shown = UntilShown(w);
        EXPECT_NEAR(shown - started, 20, 1.5 / 60);
        EXPECT_NEAR(Zone().CurrentRadius, c.first, 1e-3f);
        w.tw().Frames(11);
        EXPECT_NEAR(Zone().CurrentRadius, c.first, 1e-3f);
        w.tw().Frame();
        EXPECT_NEAR(Zone().CurrentRadius, c.second, 1e-3f);
    }
}

TEST(RedZone, ShrinkSpeedIsReadAtTheTimeSinceTheFirstFrame) {
    // Still until 25 s into the match, 5 m/s after: with the show at 20 s the zone
    // must hold for 5 s, not for 25 s after the show.
    const json curve = json::array({{{"time", 0}, {"value", 0}, {"mode", "constant"}},
                                    {{"time", 25}, {"value", 5}, {"mode", "constant"}}});
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 20}, {"Anim", curve}}, .zoneView = true});
    w.tw().Frame();
    const double started = Now(w);
    UntilShown(w);
    EXPECT_EQ(Zone().CurrentRadius, 200);
    w.tw().Seconds(static_cast<float>(started + 24.9 - Now(w)));
    EXPECT_EQ(Zone().CurrentRadius, 200);
    w.tw().Seconds(1.5f);
    EXPECT_LT(Zone().CurrentRadius, 200);
    EXPECT_GT(Zone().CurrentRadius, 190);
}

TEST(RedZone, ShrinkingStopsAtTheFirstStepAtOrBelowFive) {
    struct Case {
        float radius, speed, last;
    };
    const Case cases[] = {
        {12, 5, 5},     // 11, 10, ..., 5
        {12, 10, 4},    // 10, 8, 6, 4
        {5.5f, 5, 4.5f},
        {5, 5, 5},      // already there: no step at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        SCOPED_TRACE(c.speed);
        CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", c.radius}, {"ShowTime", 1}, {"Anim", ConstantSpeed(c.speed)}},
                                    .zoneView = true});
        w.tw().Frame();
        UntilShown(w);
        w.tw().Seconds(5);
        EXPECT_NEAR(Zone().CurrentRadius, c.last, 1e-4f);
        w.tw().Seconds(5);
        EXPECT_NEAR(Zone().CurrentRadius, c.last, 1e-4f);
    }
}

TEST(RedZone, AZoneWithoutAViewKeepsItsRealRadius) {
    // The shrinking belongs to the shown zone: without a view it shows its radius
    // after the wait and stays there.
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 50}, {"ShowTime", 2}, {"Anim", ConstantSpeed(5)}},
                                .zoneView = false});
    w.tw().Frame();
    w.tw().Seconds(1.9f);
    EXPECT_FLOAT_EQ(Zone().CurrentRadius, 1000);
    w.tw().Seconds(0.2f);
    EXPECT_FLOAT_EQ(Zone().CurrentRadius, 50);
    w.tw().Seconds(5);
    EXPECT_FLOAT_EQ(Zone().CurrentRadius, 50);
}

TEST(RedZone, EndGameStopFreezesTheRadiusAndTheView) {
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 20}, {"Anim", ConstantSpeed(5)}},
                                .zoneView = true});
    w.tw().Seconds(30);
    const float radius = Zone().CurrentRadius;
    ASSERT_LT(radius, 200);
    ASSERT_GT(radius, 140);
    Zone().EndGameStop();
    w.tw().Seconds(10);
    EXPECT_EQ(Zone().CurrentRadius, radius);
    EXPECT_EQ(Zone().View->GetTransform().LocalScale(), Vec3(2 * radius, 2 * radius, 2));
}

TEST(RedZone, InsideMeansHorizontallyWithinTheRadiusOfTheOrigin) {
    // Placed off the origin: the zone moves its centre there, keeping its height.
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 20}}});
    Zone().GetTransform().SetPosition({50, 3, -20});
    w.tw().Frame();
    EXPECT_EQ(Zone().Center(), Vec3(0, 3, 0));

    struct Case {
        Vec3 p;
        bool before, after;  // inside before the show (1000 m), and after (200 m)
    };
    const Case cases[] = {
        {{200, 0, 0}, true, true},
        {{200.5f, 0, 0}, true, false},
        {{0, 0, -200}, true, true},
        {{141, 0, 141}, true, true},       // 199.4 m
        {{142, 0, 142}, true, false},      // 200.8 m
        {{0, 500, 0}, true, true},         // straight above the centre
        {{0, -500, 0}, true, true},
        {{199, 400, 0}, true, true},
        {{999.9f, 0, 0}, true, false},
        {{1000.5f, 0, 0}, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Zone().IsInside(c.p), c.before) << c.p.x << " " << c.p.y << " " << c.p.z;
    UntilShown(w);
    for (const Case& c : cases) EXPECT_EQ(Zone().IsInside(c.p), c.after) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(RedZone, OutsideCostsWholePointsEveryFifthOfASecond) {
    struct Case {
        float perSecond, perTick;
    };
    const Case cases[] = {{10, 2}, {7, 1}, {4, 0}, {25, 5}, {5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perSecond);
        CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 1}, {"DamagePerSec", c.perSecond}}});
        CharacterParameters* out = w.Spawn("TestDummy", {200.5f, 0, 0});
        CharacterParameters* edge = w.Spawn("TestDummy", {0, 0, 200});
        CharacterParameters* above = w.Spawn("TestDummy", {150, 300, 0});  // height does not count
        w.tw().Frame();
        UntilShown(w);
        // Two seconds of changes: each one tick's whole points, 12 frames apart.
        std::vector<float> drops;
        std::vector<std::uint64_t> frames;
        float last = out->CurrentHealth;
        for (int i = 0; i < 120; ++i) {
            w.tw().Frame();
            if (out->CurrentHealth != last) {
                drops.push_back(last - out->CurrentHealth);
                frames.push_back(w.world().GetClock().frameCount);
                last = out->CurrentHealth;
            }
        }
        EXPECT_EQ(edge->CurrentHealth, 100);
        EXPECT_EQ(above->CurrentHealth, 100);
        if (c.perTick == 0) {
            EXPECT_TRUE(drops.empty());
            continue;
        }
        ASSERT_GE(drops.size(), 9u);
        ASSERT_LE(drops.size(), 10u);
        for (float d : drops) EXPECT_EQ(d, c.perTick);
        for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 12u);
    }
}

TEST(RedZone, NobodyIsHurtBeforeTheZoneShows) {
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 20}}});
    CharacterParameters* far = w.Spawn("TestDummy", {900, 0, 0});
    CharacterParameters* edge = w.Spawn("TestDummy", {0, 0, 999});
    w.tw().Frame();
    while (Zone().CurrentRadius == 1000) {
        ASSERT_EQ(far->CurrentHealth, 100) << Now(w);
        ASSERT_EQ(edge->CurrentHealth, 100) << Now(w);
        ASSERT_LT(Now(w), 21);
        w.tw().Frame();
    }
    w.tw().Seconds(1);
    EXPECT_LT(far->CurrentHealth, 100);
    EXPECT_EQ(edge->CurrentHealth, far->CurrentHealth);
}

TEST(RedZone, ZoneDeathsCreditNobody) {
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 1}, {"DamagePerSec", 500}}});
    CharacterParameters* shooter = w.Spawn("TestPlayer", {0, 0, 0});
    CharacterParameters* bot = w.Spawn("BotRunner", {300, 0, 0});
    w.tw().Frame();
    ASSERT_TRUE(w.Until([&] { return bot->death; }, 3));
    EXPECT_EQ(bot->CurrentHealth, 0);  // one tick of 100
    EXPECT_EQ(shooter->Kills, 0);
    EXPECT_EQ(bot->Kills, 0);
    EXPECT_TRUE(w.Feed().Lines().empty());
    const auto& alive = CharactersManager::Instance()->Characters;
    EXPECT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0].Get(), shooter);
}

TEST(RedZone, ThePlayerCaughtOutsideDiesByTheZoneAndLoses) {
    testing_support::MatchFixture m(testing_support::MatchOptions{.sockets = 4});
    m.tw().Frame();
    // A feed to show that the zone writes no line.
    engine::SceneObject* feedObject = m.world().CreateObject("Feed");
    auto* feed = feedObject->AddComponent<UI::DeathBar::DeathBarController>();
    UI::UIManager::Instance()->DeathBar = engine::Handle<UI::DeathBar::DeathBarController>(feed);

    CharacterParameters* p = m.player();
    p->GetTransform().SetPosition({300, 40, 0});
    for (int i = 0; i < 60 * 60 && !p->death; ++i) {
        m.tw().Frame();
        // Kept out there: the body falls with nothing to land on.
        const Vec3 at = p->GetTransform().Position();
        if (!p->death) p->GetTransform().SetPosition({300, at.y, 0});
    }
    ASSERT_TRUE(p->death);
    const double diedAt = m.world().GetClock().gameTime - m.game().StartTime();
    EXPECT_GT(diedAt, 20);
    EXPECT_LT(diedAt, 31);
    EXPECT_EQ(m.analytics().Described(), (std::vector<std::string>{"progression start 1", "design death_by_zone:1",
                                                                    "design 2_5_place:1", "progression fail 1"}));
    EXPECT_TRUE(feed->Lines().empty());
    for (CharacterParameters* b : m.LivingBots()) EXPECT_EQ(b->Kills, 0);
    m.tw().Seconds(3.1f);
    EXPECT_EQ(m.game().EndPanel->ShownCount(), 1);
}

TEST(RedZone, TheViewFadesInScrollsAndFollowsTheRadius) {
    CombatWorld w(CombatOptions{.zone = {{"CurrentRadius", 200}, {"ShowTime", 2}, {"Anim", ConstantSpeed(5)}},
                                .zoneView = true});
    w.tw().Frame();
    RedZoneView& view = *Zone().View.Get();
    engine::ParticleSystem& sparks = *view.Ps.Get();
    ASSERT_TRUE(view.m);
    // Hidden until shown.
    w.tw().Seconds(1.5f);
    EXPECT_FALSE(sparks.emissionEnabled);
    EXPECT_FALSE(view.m->HasColor("_BaseColor"));
    EXPECT_EQ(view.m->GetTextureOffset("_BaseMap"), engine::Vec2(0));

    const double shown = UntilShown(w);
    EXPECT_TRUE(sparks.emissionEnabled);
    EXPECT_LT(view.m->GetColor("_BaseColor").a, 0.05f);
    float alpha = 0;
    for (int i = 0; i < 90; ++i) {
        const engine::Color c = view.m->GetColor("_BaseColor");
        EXPECT_GE(c.a, alpha);
        EXPECT_EQ(c.r, 1);
        EXPECT_EQ(c.g, 0);
        alpha = c.a;
        const float r = Zone().CurrentRadius;
        EXPECT_EQ(view.GetTransform().LocalScale(), Vec3(2 * r, 2 * r, 2));
        // A whole number of stripes about 2 m long round the wall, on a mesh that
        // repeats its texture 32 times.
        const float repeats = view.m->GetTextureScale("_BaseMap").x * 32;
        EXPECT_NEAR(repeats, std::round(repeats), 1e-3f);
        EXPECT_NEAR(2 * 3.14159265f * r / repeats, 2.0f, 0.05f);
        w.tw().Frame();
    }
    // The fade stops at the last blend below the target (f < 1): within a frame's step.
    EXPECT_LT(view.m->GetColor("_BaseColor").a, 0.5f);
    EXPECT_GE(view.m->GetColor("_BaseColor").a, 0.5f * (1 - 1 / 60.0f) - 1e-4f);

    // The texture scrolls at its speed, from the show on.
    const float t = static_cast<float>(w.world().GetClock().gameTime - shown);
    const engine::Vec2 offset = view.m->GetTextureOffset("_BaseMap");
    EXPECT_NEAR(offset.x, 0.01f * t, 0.01f * 3.0f / 60);
    EXPECT_NEAR(offset.y, -0.06f * t, 0.06f * 3.0f / 60);
}

TEST(RedZone, TheFadeEndsOnTheLastBlendBelowTheTarget) {
    // f grows by the frame time and the last colour written is the blend at the last
    // f below 1: at most one frame's step short of the target, never past it.
    for (float fps : {60.0f, 50.0f, 30.0f, 20.0f}) {
        SCOPED_TRACE(fps);
        CombatWorld w(CombatOptions{.frameTime = 1 / fps, .zone = {{"CurrentRadius", 200}, {"ShowTime", 1}}, .zoneView = true});
        w.tw().Frame();
        UntilShown(w);
        w.tw().Seconds(1.5f);
        const engine::Color c = Zone().View->m->GetColor("_BaseColor");
        EXPECT_LT(c.a, 0.5f);
        EXPECT_GE(c.a, 0.5f * (1 - 1 / fps) - 1e-4f);
        EXPECT_EQ(c.r, 1);
    }
}

TEST(RedZone, TheScenesZoneWallIsClearUntilShown) {
    // The wall mesh stands at the centre, one metre wide, until the zone first sizes it;
    // drawn in the material's default white it showed as a block in the arena.
    for (const char* scene : {"Arena", "VuzoruVaredoRozo"}) {
        SCOPED_TRACE(scene);
        engine::LogCapture quiet;
        testing_support::TestWorld tw({.withPhysics = true});
        tw->LoadSceneNow("Startup");
        ASSERT_TRUE(tw->LoadSceneNow(scene));
        tw.Frame();
        RedZoneView* view = Zone().View.Get();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->m, nullptr);
        EXPECT_EQ(view->m->GetColor("_BaseColor").a, 0);
        EXPECT_EQ(Zone().CurrentRadius, 1000);  // not shown yet
    }
}
