// CPU particles: bursts are taken once, the rate emits while playing with emission on,
// particles die within their lifetime, move no faster than their speed from where they
// were born (and stay there when the emitter moves), fade, respect the cap, and go
// with their system when it stops being live. Emission shapes place births on the
// shape in the object's local space under scaled, rotated parents and send them the
// shape's way at world speed, as the same seed always does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/ParticleSimulator.h"
#include "tests/support/TestWorld.h"

namespace render_tests {
namespace {

using engine::EmissionShape;
using engine::ParticleSimulator;
using engine::ParticleSystem;
using engine::Vec3;

// The simulator is left out of the fixture: each test makes its own, so seed, cap and live
// particles never carry over, and passes it to Run with the systems that count as live.
class Particles : public ::testing::Test {
protected:
    // With the rate at 0, a system emits only what a test asks for by Emit or a burst, which keeps
    // the expected counts exact. Tests about the rate set it themselves.
    ParticleSystem* Make(const Vec3& at = Vec3(0)) {
        engine::SceneObject* o = tw.Create("Fx");
        o->GetTransform().SetPosition(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->rate = 0;
        ps->lifetime = 2;
        ps->speed = 1;
        return ps;
    }
    // Steps the same live list at a fixed dt. The 1e-4 slack stops rounding in the summed t from
    // adding a step: 0.25 s at 1/60 is 15 steps. A time that is no multiple of dt rounds up, so
    // 0.32 s takes 20 steps.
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
    // Adds to the burst still waiting from Play rather than replacing it: 12 + 5 = 17.
    ps->Emit(5);
    sim.Step(std::vector{ps}, 0.01f);
    EXPECT_EQ(sim.CountFor(*ps), 17);
    EXPECT_EQ(ps->TakePendingBurst(), 0);
    // Nothing new is pending and the rate is 0, so a count still at 17 shows the burst was not
    // emitted again.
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
        // Longer than the one second run, so no particle dies and the count equals the births.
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
    // A step of zero length takes the burst without ageing it, so the sprites still show the
    // system's own alpha and size.
    sim.Step(std::vector{ps}, 0);
    for (const auto& s : sim.Sprites()) {
        EXPECT_FLOAT_EQ(s.color.a, 0.8f);
        EXPECT_FLOAT_EQ(s.size, 0.4f);
    }
    Run(sim, {ps}, 0.7f);  // lifetimes are 0.75 to 1 of the system's
    // The shortest life is 0.75 s, so at 0.7 s all 200 must still be there.
    EXPECT_EQ(sim.Count(), 200);
    for (const auto& s : sim.Sprites()) {
        // The longest-lived particle has 30% of its life left here. A fade in proportion to that
        // gives 0.24 at most, under the limit of 0.28.
        EXPECT_LT(s.color.a, 0.8f * 0.35f);
        EXPECT_LT(s.size, 0.4f);
    }
    // Brings the age to about 1.03 s, past the longest possible life of 1 s.
    Run(sim, {ps}, 0.32f);
    EXPECT_EQ(sim.Count(), 0);
}

TEST_F(Particles, ParticlesMoveAtTheirSpeedFromWhereTheyWereBornAndStayInTheWorld) {
    ParticleSimulator sim;
    const Vec3 origin{5, 2, -3};
    ParticleSystem* ps = Make(origin);
    ps->speed = 4;
    ps->Emit(100);
    // Emit only queues; the births happen in Step. This zero step must come before the emitter
    // moves, or the particles would be born at the new place.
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
    // The upper bound alone would also pass if nothing moved at all.
    EXPECT_GT(farthest, 0.4f);
    // Directions spread all round.
    Vec3 mean(0);
    for (const auto& s : sim.Sprites()) mean += s.position - origin;
    // Offsets spread evenly cancel out, while a stream to one side would leave a mean near its own
    // length.
    EXPECT_LT(glm::length(mean / 100.0f), 0.3f);
}

TEST_F(Particles, ASystemLeftOutLosesItsParticlesAndTheCapHolds) {
    // Seed 3, and room for 150 particles across all systems together.
    ParticleSimulator sim(3, 150);
    ParticleSystem* a = Make();
    ParticleSystem* b = Make();
    a->Emit(100);
    b->Emit(100);
    sim.Step(std::vector{a, b}, 0.01f);
    EXPECT_EQ(sim.Count(), 150);  // the cap
    // Systems are served in list order: a gets its full 100 and b the 50 places left.
    EXPECT_EQ(sim.CountFor(*a), 100);
    sim.Step(std::vector{b}, 0.01f);
    EXPECT_EQ(sim.CountFor(*a), 0);
    // The 50 births refused to b are lost, not kept waiting: they do not appear now that a's
    // places are free.
    EXPECT_EQ(sim.Count(), 50);
    b->Emit(500);
    sim.Step(std::vector{b}, 0.01f);
    EXPECT_EQ(sim.Count(), 150);
}

TEST_F(Particles, ShapesPlaceBirthsOnThemselvesUnderScaledRotatedParentsAndSendThemTheirWay) {
    struct Case {
        const char* name;
        EmissionShape shape;
        float radius;
        Vec3 parentPosition, parentEuler, parentScale;
        Vec3 localPosition, localScale;  // of the emitting child
    };
    // The zone's wall: turned so local z is up, scaled (2r, 2r, 2) with r = 12.
    const Vec3 wallAt{4, 0, -3}, wallTurn{-90, 0, 0}, wallScale{24, 24, 2};
    const Case cases[] = {
        {"point ignores scale", EmissionShape::Point, 0.5f, wallAt, wallTurn, wallScale, Vec3(0), Vec3(1)},
        {"circle on the zone wall", EmissionShape::Circle, 0.5f, wallAt, wallTurn, wallScale, Vec3(0), Vec3(1)},
        {"circle, tilted and squashed", EmissionShape::Circle, 0.8f, {1, 2, 3}, {30, 45, 10}, {3, 3, 3},
         {0, 1, 0}, {1, 2, 0.5f}},
        {"sphere on the zone wall", EmissionShape::Sphere, 0.5f, wallAt, wallTurn, wallScale, Vec3(0), Vec3(1)},
        {"sphere, tilted and squashed", EmissionShape::Sphere, 1.5f, {-2, 1, 0}, {-20, 110, 0}, {2, 1, 3},
         {0.5f, 0, 0}, Vec3(1)},
    };
    constexpr int kCount = 400;
    constexpr float kDt = 0.05f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SceneObject* parent = tw.Create("Parent");
        engine::Transform& pt = parent->GetTransform();
        pt.SetPosition(c.parentPosition);
        pt.SetEulerAngles(c.parentEuler);
        pt.SetLocalScale(c.parentScale);
        engine::SceneObject* child = tw.Create("Fx", &pt);
        child->GetTransform().SetLocalPosition(c.localPosition);
        child->GetTransform().SetLocalScale(c.localScale);
        auto* ps = child->AddComponent<ParticleSystem>();
        ps->rate = 0;
        ps->lifetime = 5;
        ps->speed = 3;
        ps->shape = c.shape;
        ps->radius = c.radius;
        const engine::Transform& t = ps->GetTransform();

        ParticleSimulator sim;
        ps->Emit(kCount);
        sim.Step(std::vector{ps}, 0);
        // A copy, so the birth positions survive the next step and can be compared with the moved
        // ones.
        const std::vector<ParticleSimulator::Sprite> born = sim.Sprites();
        ASSERT_EQ(born.size(), static_cast<std::size_t>(kCount));
        sim.Step(std::vector{ps}, kDt);
        const std::vector<ParticleSimulator::Sprite>& moved = sim.Sprites();
        // Index i is taken as the same particle in both lists, which needs nobody to die between
        // the steps; the 5 s lifetime sees to that.
        ASSERT_EQ(moved.size(), born.size());

        const Vec3 centre = t.Position();
        const Vec3 axis = t.TransformDirection({0, 0, 1});
        Vec3 localMean(0);
        float farthest = 0;
        int quadrants[4] = {};
        for (std::size_t i = 0; i < born.size(); ++i) {
            // Back in local space a ring squashed to an ellipse by the scale is round again, so
            // one radius check serves every case.
            const Vec3 local = t.InverseTransformPoint(born[i].position);
            // At speed 3 for 0.05 s a step is 0.075 to 0.15 long. A parent scale of 24 leaking
            // into the velocity would far exceed that.
            const Vec3 step = moved[i].position - born[i].position;
            // World speed, whatever the parent's scale.
            EXPECT_GE(glm::length(step), 0.5f * ps->speed * kDt - 1e-4f);
            EXPECT_LE(glm::length(step), ps->speed * kDt + 1e-4f);
            localMean += local;
            farthest = std::max(farthest, glm::length(local));
            // Bit 0 is the sign of x and bit 1 that of y: local (-0.3, 0.2) counts in quadrant 2.
            ++quadrants[(local.x >= 0 ? 1 : 0) + (local.y >= 0 ? 2 : 0)];
            switch (c.shape) {
                case EmissionShape::Point:
                    EXPECT_LT(glm::distance(born[i].position, centre), 1e-4f);
                    break;
                case EmissionShape::Circle:
                    EXPECT_NEAR(glm::length(Vec3(local.x, local.y, 0)), c.radius, 1e-3f);
                    EXPECT_NEAR(local.z, 0, 1e-3f);
                    // Sparks leave within 30 degrees of the object's turned z axis.
                    EXPECT_GE(glm::dot(glm::normalize(step), axis), std::cos(glm::radians(30.0f)) - 1e-3f);
                    break;
                case EmissionShape::Sphere:
                    EXPECT_LE(glm::length(local), c.radius + 1e-3f);
                    // Only the sign is checked: the step must have an outward part, not lie
                    // exactly along the radius.
                    EXPECT_GT(glm::dot(step, born[i].position - centre), 0) << "moving inward";
                    break;
            }
        }
        localMean /= static_cast<float>(kCount);
        if (c.shape != EmissionShape::Point) {
            // All round the shape, not bunched on one side.
            EXPECT_LT(glm::length(localMean), 0.15f * c.radius);
            // An even spread puts about 100 in each quadrant; more than 50 is asked, leaving room
            // for chance.
            for (int q : quadrants) EXPECT_GT(q, kCount / 8);
            EXPECT_GT(farthest, 0.9f * c.radius);
        }
        // The scale picks out the zone wall case, since the tilted circle has neither its position
        // nor its size.
        if (c.shape == EmissionShape::Circle && c.parentScale == wallScale) {
            // The ring at the wall's foot, radius r in the world, sparks rising.
            for (const auto& s : born) {
                EXPECT_NEAR(s.position.y, wallAt.y, 1e-3f);
                EXPECT_NEAR(glm::length(Vec3(s.position.x - wallAt.x, 0, s.position.z - wallAt.z)), 12, 1e-3f);
            }
            for (std::size_t i = 0; i < born.size(); ++i) EXPECT_GT(moved[i].position.y, wallAt.y);
        }
    }
}

TEST_F(Particles, ShapedEmissionComesFromTheSimulatorsOwnSeedOnly) {
    ParticleSystem* ps = Make({1, 2, 3});
    ps->GetTransform().SetEulerAngles({-90, 0, 0});
    ps->GetTransform().SetLocalScale({10, 10, 2});
    // About 100 births in the half second run, and the 2 s lifetime keeps them all alive for the
    // comparison.
    ps->rate = 200;
    ps->Play();
    struct Case {
        EmissionShape shape;
    };
    for (const Case c : {Case{EmissionShape::Sphere}, Case{EmissionShape::Circle}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        ps->shape = c.shape;
        // The seed is the only thing that differs between runs. The sprites are returned by value,
        // so they outlive the local simulator.
        auto run = [&](std::uint64_t seed) {
            ParticleSimulator sim(seed);
            Run(sim, {ps}, 0.5f);
            return sim.Sprites();
        };
        const engine::Random before = tw->GetRandom();
        const auto a = run(7), b = run(7), other = run(8);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 50u);
        bool differs = false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].position, b[i].position);
            // Runs with different seeds need not be equally long, hence the bound on i. One
            // particle born or moved elsewhere is enough.
            if (i < other.size() && glm::distance(a[i].position, other[i].position) > 1e-3f) differs = true;
        }
        EXPECT_TRUE(differs) << "the seed changes nothing";
        // The match's generator is left alone.
        engine::Random after = tw->GetRandom();
        // Drawing advances a generator, so both draws are made on copies, and equal next numbers
        // mean the runs took none from the world's.
        engine::Random expected = before;
        EXPECT_EQ(after.NextU64(), expected.NextU64());
    }
}

}  // namespace
}  // namespace render_tests
