// The frame-rate guard: the counter's recent rate, the votes that switch a scene to its
// cheaper look and back, and the sampling as a slow or fast device's frames drive it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/RenderComponents.h"
#include "game/GameStartup.h"
#include "game/tools/FpsCounter.h"
#include "game/tools/SceneOptimizationManager.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(FpsCounter, AveragesTheRecentWindowAndForgetsOlderFrames) {
    testing_support::TestWorld tw({.withContent = false});
    FpsCounter* fps = tw.Create("Counter")->AddComponent<FpsCounter>();
    EXPECT_EQ(fps->Fps(), 0.0f) << "no frame yet";
    for (int i = 0; i < 60; ++i) fps->AddFrame(1.0f / 60);
    EXPECT_NEAR(fps->Fps(), 60, 0.5);
    fps->AddFrame(0.2f);  // one hitch
    EXPECT_GT(fps->Fps(), 20) << "one long frame must not read as a slow device";
    for (int i = 0; i < 10; ++i) fps->AddFrame(0.1f);  // a slow spell, longer than the window
    EXPECT_NEAR(fps->Fps(), 10, 0.5) << "frames older than the window are gone";
    fps->AddFrame(0);  // a paused frame tells nothing
    EXPECT_NEAR(fps->Fps(), 10, 0.5);
}

struct Guarded {
    Guarded() : tw({.withContent = false}) {
        engine::SceneObject* sun = tw.Create("Sun");
        light = sun->AddComponent<engine::Light>();
        for (const char* name : {"Trees", "Cars"}) environments.push_back(tw.Create(name));
        guard = tw.Create("Guard")->AddComponent<SceneOptimizationManager>();
        guard->LightRef = engine::Handle<engine::Light>(light);
        for (engine::SceneObject* e : environments) guard->Environments.emplace_back(e);
    }
    bool Cheap() const {
        bool hidden = true;
        for (engine::SceneObject* e : environments) hidden &= !e->ActiveSelf();
        return guard->IsOptimized() && hidden && light->shadows == engine::ShadowMode::None;
    }
    bool Normal() const {
        bool shown = true;
        for (engine::SceneObject* e : environments) shown &= e->ActiveSelf();
        return !guard->IsOptimized() && shown && light->shadows == engine::ShadowMode::Soft;
    }
    testing_support::TestWorld tw;
    engine::Light* light = nullptr;
    std::vector<engine::SceneObject*> environments;
    SceneOptimizationManager* guard = nullptr;
};

TEST(FrameRateGuard, VotesSwitchTheSceneOnlyOnANetRunOfSamples) {
    struct Case {
        const char* what;
        std::vector<float> samples;  // frame rates, one per sample
        bool cheap;                  // where the scene ends
        int votes;
    };
    const std::vector<Case> cases = {
        {"five slow samples are not enough", {10, 10, 10, 10, 10}, false, 5},
        {"six slow samples switch", {10, 10, 10, 10, 10, 10}, true, 0},
        {"exactly the target takes a vote away", {10, 10, 10, 20, 10, 10, 10}, false, 5},
        {"alternating never switches", {10, 30, 10, 30, 10, 30, 10, 30, 10, 30, 10, 30}, false, 0},
        {"votes never go below zero", {30, 30, 30, 10, 10, 10, 10, 10, 10}, true, 0},
        {"back after six net fast samples", {5, 5, 5, 5, 5, 5, 40, 40, 40, 40, 40, 40}, false, 0},
        {"in the cheap mode the target is no vote either", {5, 5, 5, 5, 5, 5, 40, 40, 20, 40, 40, 40, 40}, true, 5},
    };
    for (const Case& c : cases) {
        Guarded g;
        for (float fps : c.samples) g.guard->Sample(fps);
        EXPECT_EQ(g.guard->IsOptimized(), c.cheap) << c.what;
        EXPECT_EQ(g.guard->Votes(), c.votes) << c.what;
        EXPECT_TRUE(c.cheap ? g.Cheap() : g.Normal()) << c.what << ": the environment and the shadows follow the mode";
    }
}

TEST(FrameRateGuard, SwitchingTwiceTheSameWayChangesNothing) {
    Guarded g;
    g.guard->UnoptimizeGame();
    EXPECT_TRUE(g.Normal());
    g.guard->OptimizeGame();
    g.environments[0]->SetActive(true);  // someone else shows it again
    g.guard->OptimizeGame();
    EXPECT_TRUE(g.environments[0]->ActiveSelf()) << "already cheap: nothing is done again";
}

// A device's frames drive it: samples every 0.3 s after a 2 s wait, so a slow device
// goes cheap at 2 + 6 x 0.3 s and a fast one comes back six samples after it sped up.
TEST(FrameRateGuard, ASlowDeviceGoesCheapAfterTheWaitAndComesBackWhenFast) {
    engine::StartOptions o;
    o.world.contentDir = testing_support::ContentDir();
    o.ui = true;  // frames are drawn
    o.physics = false;
    o.navigation = false;
    std::unique_ptr<engine::World> world = StartGameWorld(o);
    engine::SceneObject* root = world->CreateObject("Guard");
    root->AddComponent<engine::Light>();
    auto* counter = root->AddComponent<FpsCounter>();
    auto* guard = root->AddComponent<SceneOptimizationManager>();
    guard->FpsCounterRef = engine::Handle<FpsCounter>(counter);
    guard->LightRef = engine::Handle<engine::Light>(root->GetComponent<engine::Light>());
    double cheapAt = -1, backAt = -1;
    for (int i = 0; i < 200 && backAt < 0; ++i) {
        const bool slow = world->GetClock().gameTime < 5;
        world->Step(slow ? 0.08f : 1.0f / 60);  // 12.5 fps, then 60
        if (cheapAt < 0 && guard->IsOptimized()) cheapAt = world->GetClock().gameTime;
        if (cheapAt >= 0 && backAt < 0 && !guard->IsOptimized()) backAt = world->GetClock().gameTime;
    }
    // Each of the seven waits (and the first frame) may end up to one 0.08 s frame late.
    EXPECT_GE(cheapAt, 2 + 6 * 0.3 - 1e-3);
    EXPECT_LE(cheapAt, 2 + 6 * 0.3 + 8 * 0.08 + 1e-3);
    // Sped up at 5 s; the window takes up to half a second to fill with fast frames.
    EXPECT_GT(backAt, 5 + 5 * 0.3);
    EXPECT_LT(backAt, 5 + 0.5 + 7 * 0.3);

    // Headless, a frame rate says nothing of a device: the guard does not run.
    engine::StartOptions headless = o;
    headless.ui = false;
    std::unique_ptr<engine::World> quiet = StartGameWorld(headless);
    engine::SceneObject* other = quiet->CreateObject("Guard");
    auto* slowCounter = other->AddComponent<FpsCounter>();
    auto* idle = other->AddComponent<SceneOptimizationManager>();
    idle->FpsCounterRef = engine::Handle<FpsCounter>(slowCounter);
    for (int i = 0; i < 100; ++i) quiet->Step(0.08f);
    EXPECT_FALSE(idle->IsOptimized());
}

}  // namespace
