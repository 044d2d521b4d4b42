// CPU particles: bursts are taken once, the rate emits while playing with emission on,
// particles die within their lifetime, move no faster than their speed from where they
// were born (and stay there when the emitter moves), fade, respect the cap, and go
// with their system when it stops being live.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/ParticleSimulator.h"
#include "tests/support/TestWorld.h"

namespace render_tests {
namespace {

using engine::ParticleSimulator;
using engine::ParticleSystem;
using engine::Vec3;

class Particles : public ::testing::Test {
protected:
    ParticleSystem* Make(const Vec3& at = Vec3(0)) {
        engine::SceneObject* o = tw.Create("Fx");
        o->GetTransform().SetPosition(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->rate = 0;
        ps->lifetime = 2;
        ps->speed = 1;
        return ps;
    }
    void Run(ParticleSimulator& sim, std::vector<ParticleSystem*> live, float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) sim.Step(live, dt);
    }
    testing_support::TestWorld tw{{.withContent = false}};
};

TEST_F(Particles, BurstsAreTakenOnceFromTheSystem) {
    ParticleSimulator sim;
    ParticleSystem* ps = Make();
    ps->burst = 12;
    ps->Play();  // a play emits the burst
    ps->Emit(5);
    sim.Step(std::vector{ps}, 0.01f);
    EXPECT_EQ(sim.CountFor(*ps), 17);
    EXPECT_EQ(ps->TakePendingBurst(), 0);
    sim.Step(std::vector{ps}, 0.01f);
    EXPECT_EQ(sim.Count(), 17);
}

TEST_F(Particles, TheRateEmitsOnlyWhilePlayingWithEmissionOn) {
    struct Case {
        const char* name;
        float rate;
        bool emitting, playing;
        int expected;
    };
    const Case cases[] = {
        {"20 a second", 20, true, true, 20},
        {"fractions carry over", 2.5f, true, true, 2},
        {"emission off", 20, false, true, 0},
        {"stopped", 20, true, false, 0},
        {"no rate", 0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSimulator sim;
        ParticleSystem* ps = Make();
        ps->rate = c.rate;
        ps->lifetime = 5;
        ps->emissionEnabled = c.emitting;
        if (c.playing) ps->Play();
        else ps->Stop();
        Run(sim, {ps}, 1.0f);
        EXPECT_NEAR(sim.CountFor(*ps), c.expected, 1);
    }
}

TEST_F(Particles, ParticlesDieWithinTheirLifetimeAndFadeOnTheWay) {
    ParticleSimulator sim;
    ParticleSystem* ps = Make();
    ps->lifetime = 1;
    ps->color = {1, 0.5f, 0.2f, 0.8f};
    ps->size = 0.4f;
    ps->Emit(200);
    sim.Step(std::vector{ps}, 0);
    for (const auto& s : sim.Sprites()) {
        EXPECT_FLOAT_EQ(s.color.a, 0.8f);
        EXPECT_FLOAT_EQ(s.size, 0.4f);
    }
    Run(sim, {ps}, 0.7f);  // lifetimes are 0.75 to 1 of the system's
    EXPECT_EQ(sim.Count(), 200);
    for (const auto& s : sim.Sprites()) {
        EXPECT_LT(s.color.a, 0.8f * 0.35f);
        EXPECT_LT(s.size, 0.4f);
    }
    Run(sim, {ps}, 0.32f);
    EXPECT_EQ(sim.Count(), 0);
}

TEST_F(Particles, ParticlesMoveAtTheirSpeedFromWhereTheyWereBornAndStayInTheWorld) {
    ParticleSimulator sim;
    const Vec3 origin{5, 2, -3};
    ParticleSystem* ps = Make(origin);
    ps->speed = 4;
    ps->Emit(100);
    sim.Step(std::vector{ps}, 0);
    // The emitter walks off; what it emitted does not follow.
    ps->GetTransform().SetPosition({50, 0, 0});
    Run(sim, {ps}, 0.25f);
    float farthest = 0;
    for (const auto& s : sim.Sprites()) {
        const float d = glm::distance(s.position, origin);
        EXPECT_LE(d, 4 * 0.25f + 1e-3f);
        farthest = std::max(farthest, d);
    }
    EXPECT_GT(farthest, 0.4f);
    // Directions spread all round.
    Vec3 mean(0);
    for (const auto& s : sim.Sprites()) mean += s.position - origin;
    EXPECT_LT(glm::length(mean / 100.0f), 0.3f);
}

TEST_F(Particles, ASystemLeftOutLosesItsParticlesAndTheCapHolds) {
    ParticleSimulator sim(3, 150);
    ParticleSystem* a = Make();
    ParticleSystem* b = Make();
    a->Emit(100);
    b->Emit(100);
    sim.Step(std::vector{a, b}, 0.01f);
    EXPECT_EQ(sim.Count(), 150);  // the cap
    EXPECT_EQ(sim.CountFor(*a), 100);
    sim.Step(std::vector{b}, 0.01f);
    EXPECT_EQ(sim.CountFor(*a), 0);
    EXPECT_EQ(sim.Count(), 50);
    b->Emit(500);
    sim.Step(std::vector{b}, 0.01f);
    EXPECT_EQ(sim.Count(), 150);
}

}  // namespace
}  // namespace render_tests
