// The small components that make pickups visible and tidy up effects: the glow put
// out (also before its first frame), the marker's endless spin and pulse, and a pooled
// effect going back to the pool after its lifetime, again after each reuse.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Pool.h"
#include "engine/render/RenderComponents.h"
#include "game/items/ItemMarker.h"
#include "game/items/PickingFx.h"
#include "game/weapons/AutoDespawner.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

// A glow under a holder 2 m up: two particle systems (one on a child) and a sprite.
struct Glow {
    explicit Glow(testing_support::TestWorld& tw) {
        holder = tw.Create("Weapon");
        holder->GetTransform().SetPosition({5, 2, 5});
        engine::SceneObject* o = tw.Create("Glow", &holder->GetTransform());
        o->GetTransform().SetLocalPosition({0, -0.5f, 0.25f});
        o->AddComponent<engine::ParticleSystem>();
        tw.Create("Sparks", &o->GetTransform())->AddComponent<engine::ParticleSystem>();
        sprite = tw.Create("Sprite", &o->GetTransform());
        fx = o->AddComponent<PickingFx>();
        fx->Spriter = sprite->Ref();
    }
    engine::SceneObject* holder = nullptr;
    engine::SceneObject* sprite = nullptr;
    PickingFx* fx = nullptr;
};

TEST(PickupEffects, TheGlowGoesOutAndIsLeftBehindWithItsLocalPoseAsItsWorldPose) {
    for (const bool firstFrameFirst : {true, false}) {
        SCOPED_TRACE(firstFrameFirst ? "after its first frame" : "taken before its first frame");
        testing_support::TestWorld tw({.withContent = false});
        Glow g(tw);
        if (firstFrameFirst) {
            tw.Frame();
            EXPECT_EQ(g.fx->Emissioners.size(), 2u);
        }
        g.fx->HidePicked();
        tw.Frame();
        std::vector<engine::ParticleSystem*> systems;
        g.fx->Object().GetComponentsInChildren(systems, true);
        ASSERT_EQ(systems.size(), 2u);
        for (engine::ParticleSystem* ps : systems) EXPECT_FALSE(ps->emissionEnabled);
        EXPECT_FALSE(g.sprite->ActiveSelf());
        EXPECT_EQ(g.fx->GetTransform().Parent(), nullptr);
        EXPECT_LT(glm::length(g.fx->GetTransform().Position() - Vec3(0, -0.5f, 0.25f)), 1e-5f);
        EXPECT_EQ(g.holder->GetTransform().ChildCount(), 0u);
    }
}

TEST(PickupEffects, TheMarkerTurnsOnceInFiveSecondsAndPulsesFromTenToSevenAndAHalfAndBackForEver) {
    testing_support::TestWorld tw({.withContent = false});
    engine::SceneObject* marker = tw.Create("Marker");
    marker->GetTransform().SetLocalScale(Vec3(10));
    marker->GetTransform().SetRotation(engine::QuatFromEuler({0, 30, 0}));
    marker->AddComponent<ItemMarker>();
    auto heading = [&] {
        const Vec3 f = marker->GetTransform().Forward();
        EXPECT_NEAR(f.y, 0, 1e-4f) << "turns about the up axis only";
        const float deg = glm::degrees(std::atan2(f.x, f.z));
        return std::fmod(deg + 360.0f, 360.0f);
    };
    auto scale = [&] { return marker->GetTransform().LocalScale().x; };
    tw.Frame();  // the first frame starts both
    struct Mark {
        float at;        // seconds after the start
        float heading;   // degrees: 30 at the start, 72 a second, restarting each 5 s
        float scale;
        float scaleTolerance;
    };
    const Mark marks[] = {
        {1.25f, 120, 0, 0}, {2, 174, 7.5f, 0.1f}, {2.5f, 210, 0, 0}, {4, 318, 10, 0.1f},
        {5.5f, 66, 0, 0},   {6, 102, 7.5f, 0.1f}, {8, 246, 10, 0.1f}, {11, 102, 0, 0},
    };
    const double start = tw->GetClock().gameTime;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.at);
        while (tw->GetClock().gameTime - start < m.at - 1e-4) tw.Frame();
        EXPECT_NEAR(heading(), m.heading, 1.6f);
        if (m.scaleTolerance > 0) {
            EXPECT_NEAR(scale(), m.scale, m.scaleTolerance);
        }
        EXPECT_GE(scale(), 7.5f - 1e-3f);
        EXPECT_LE(scale(), 10 + 1e-3f);
    }
}

TEST(PickupEffects, APooledEffectGoesBackAfterItsLifeTimeAndCountsAgainEachTimeItIsTaken) {
    testing_support::TestWorld tw;
    tw.AddTemplate(R"({"name": "TestFlash",
                       "components": [{"type": "AutoDespawner", "LifeTime": 5, "VFXPositionUp": [1.5, 1.5]}]})");
    engine::ObjectPool& pool = tw->Pool();
    for (int use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        const Vec3 at{static_cast<float>(use), 0, 2};
        engine::SceneObject* fx = pool.Take("TestFlash", at, engine::IdentityQuat());
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(pool.FreeCount("TestFlash"), 0u);
        AutoDespawner* d = fx->GetComponent<AutoDespawner>();
        EXPECT_FALSE(d->_lifePaused);
        EXPECT_EQ(d->_curLife, 5);
        tw.Frame();
        // Lifted at the end of its first frame, by the bounds' one value.
        EXPECT_LT(glm::length(fx->GetTransform().Position() - (at + Vec3(0, 1.5f, 0))), 1e-5f);
        tw.Seconds(4.8f);
        EXPECT_TRUE(fx->ActiveSelf()) << "back too early";
        tw.Seconds(0.3f);
        EXPECT_FALSE(fx->ActiveSelf());
        EXPECT_TRUE(d->_lifePaused);
        EXPECT_EQ(pool.FreeCount("TestFlash"), 1u);
    }
}

}  // namespace
