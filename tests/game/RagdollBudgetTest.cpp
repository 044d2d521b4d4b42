// Over its budget, the ragdoll budget lays the oldest slow ragdolls to rest, never one
// still falling nor one just loose, and leaves everything alone under it.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/RagdollBudget.h"
#include "tests/engine/PhysicsTestSupport.h"

namespace {

using engine::Handle;
using engine::Rigidbody;
using engine::Vec3;
using physics_tests::PhysicsScene;

struct Crowd {
    PhysicsScene s;
    std::vector<Rigidbody*> bodies;  // one "ragdoll" each, in the order they died

    Crowd() { s.Ground(); }
    // A ball rolling slowly on the ground, or one high up falling fast.
    Rigidbody* Add(bool falling) {
        const float x = 3.0f * static_cast<float>(bodies.size());
        auto* b = s.Sphere("Limb", {x, falling ? 60.0f : 0.3f, 0}, 0.3f)->AddComponent<Rigidbody>();
        bodies.push_back(b);
        return b;
    }
    void Start(RagdollBudget& budget, double now) {
        s.tw.Frame();
        for (Rigidbody* b : bodies) {
            b->SetVelocity(b->GetTransform().Position().y > 10 ? Vec3(0, -20, 0) : Vec3(0.3f, 0, 0));
            budget.Add({Handle<Rigidbody>(b)}, now);
        }
        s.tw.Frame();
    }
    std::vector<bool> Sleeping() const {
        std::vector<bool> out;
        for (const Rigidbody* b : bodies) out.push_back(b->IsSleeping());
        return out;
    }
};

TEST(RagdollBudget, LaysTheOldestSlowOnesToRestOverTheBudget) {
    struct Row {
        const char* name;
        std::size_t budget;
        std::vector<bool> falling;  // per ragdoll, oldest first
        double age;                 // seconds since they went loose
        std::vector<bool> asleep;   // after one update
    };
    const Row rows[] = {
        {"under the budget", 4, {false, false, false}, 2.0, {false, false, false}},
        {"over it: the oldest slow ones", 2, {false, false, false, false}, 2.0, {true, true, false, false}},
        {"a falling one is passed over", 2, {true, false, false, false}, 2.0, {false, true, true, false}},
        {"all just loose", 1, {false, false, false}, 0.2, {false, false, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Crowd c;
        for (bool f : r.falling) c.Add(f);
        RagdollBudget budget(r.budget);
        c.Start(budget, 0);
        budget.Update(r.age);
        EXPECT_EQ(c.Sleeping(), r.asleep);
        std::size_t laid = 0;
        for (bool a : r.asleep) laid += a;
        EXPECT_EQ(budget.LaidToRest(), laid);
        EXPECT_EQ(budget.Moving(), r.falling.size() - laid);
        // Those laid to rest stay where they were.
        std::vector<Vec3> where;
        for (const Rigidbody* b : c.bodies) where.push_back(b->GetTransform().Position());
        c.s.tw.Frames(30);
        for (std::size_t i = 0; i < c.bodies.size(); ++i) {
            if (!r.asleep[i]) continue;
            EXPECT_LT(glm::distance(c.bodies[i]->GetTransform().Position(), where[i]), 1e-4f);
        }
    }
}

TEST(RagdollBudget, ForgetsRagdollsThatCameToRestOrWentAway) {
    Crowd c;
    c.Add(false);
    c.Add(false);
    RagdollBudget budget(8);
    c.Start(budget, 0);
    c.s.tw->Destroy(&c.bodies[1]->Object());
    c.s.tw.Seconds(4);  // the other rolls to a stop and sleeps
    ASSERT_TRUE(c.bodies[0]->IsSleeping());
    budget.Update(4);
    EXPECT_EQ(budget.Moving(), 0u);
    EXPECT_EQ(budget.LaidToRest(), 0u);
}

}  // namespace
