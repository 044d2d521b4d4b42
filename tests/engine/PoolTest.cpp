// The object pool: reuse of returned instances, hooks on the way in and out, and
// instances lost to destruction or a scene load.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Pool.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::ObjectRef;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

// Takes and returns instances of one small template and checks which pointer comes back, in what
// state, and how many instances are free. The fixture registers Recorder, whose hooks write lines
// that LinesOf counts, and adds the Shell template with a Tip child and an empty scene to load.
// Destruction is only requested by Destroy and carried out by a frame, so tests step the world
// where an object must really be gone.
class Pool : public WorldTest {
protected:
    Pool() {
        engine::ComponentRegistry::Register<Recorder>("Pool.Recorder");
        tw.AddTemplate(R"({"name": "Shell", "components": [{"type": "Pool.Recorder"}],
                           "children": [{"name": "Tip"}]})");
        tw.AddScene(R"({"scene": "Empty", "objects": []})");
    }
    engine::ObjectPool& pool() { return tw->Pool(); }
};

TEST_F(Pool, ReturnedInstanceComesBackAtTheNewPose) {
    // A turned first pose means that reuse at the identity has to reset the rotation as well as
    // the position.
    const Quat turn = engine::QuatFromEuler({0, 90, 0});
    SceneObject* a = pool().Take("Shell", {1, 2, 3}, turn);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTransform().Position(), Vec3(1, 2, 3));
    // The frame lets Start run before the return, so the single Start line below shows that reuse
    // does not repeat it.
    tw.Frame();
    pool().Return(a);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(pool().FreeCount("Shell"), 1u);

    const std::size_t objects = tw->ObjectCount();
    SceneObject* b = pool().Take("Shell", {4, 5, 6}, engine::IdentityQuat());
    EXPECT_EQ(b, a);
    EXPECT_EQ(tw->ObjectCount(), objects) << "nothing new was built";
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_EQ(b->GetTransform().Position(), Vec3(4, 5, 6));
    // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(b->GetTransform().Rotation(), engine::IdentityQuat())), 1, 1e-6f);
    EXPECT_EQ(pool().FreeCount("Shell"), 0u);
    tw.Frame();
    EXPECT_EQ(LinesOf("Shell.Awake").size(), 1u);
    EXPECT_EQ(LinesOf("Shell.Start").size(), 1u);
    // One OnEnable comes from the first take and one from the reuse; the single OnDisable is the
    // return between them.
    EXPECT_EQ(LinesOf("Shell.OnEnable").size(), 2u);
    EXPECT_EQ(LinesOf("Shell.OnDisable").size(), 1u);
}

TEST_F(Pool, ReturningTwiceKeepsOneEntry) {
    SceneObject* a = pool().Take("Shell", Vec3(0), engine::IdentityQuat());
    pool().Return(a);
    // A second entry for the same instance would let two later takes share one object.
    pool().Return(a);
    EXPECT_EQ(pool().FreeCount("Shell"), 1u);
    EXPECT_EQ(pool().Take("Shell", Vec3(0), engine::IdentityQuat()), a);
    SceneObject* fresh = pool().Take("Shell", Vec3(0), engine::IdentityQuat());
    EXPECT_NE(fresh, a) << "the one instance cannot be handed out twice";
}

TEST_F(Pool, InstanceDeactivatedByGameCodeIsStillTakenBack) {
    SceneObject* a = pool().Take("Shell", Vec3(0), engine::IdentityQuat());
    // Being inactive does not mean being in the pool, so the return must not be mistaken for a
    // repeated one.
    a->SetActive(false);  // hidden by its owner before it goes back
    pool().Return(a);
    EXPECT_EQ(pool().FreeCount("Shell"), 1u);
    EXPECT_EQ(pool().Take("Shell", Vec3(0), engine::IdentityQuat()), a);
}

TEST_F(Pool, ReturnedChildBecomesARootWhereItWas) {
    SceneObject* holder = tw.Create("Holder");
    holder->GetTransform().SetPosition({10, 0, 0});
    // Under a holder at x = 10, world x = 11 is a local x of 1. Detaching has to keep the world
    // value, or the instance would end up at 1.
    SceneObject* a = pool().Take("Shell", {11, 0, 0}, engine::IdentityQuat());
    a->GetTransform().SetParent(&holder->GetTransform());
    pool().Return(a);
    EXPECT_EQ(a->GetTransform().Parent(), nullptr);
    EXPECT_EQ(a->GetTransform().Position(), Vec3(11, 0, 0));
    tw->Destroy(holder);
    tw.Frame();
    EXPECT_EQ(pool().Take("Shell", Vec3(0), engine::IdentityQuat()), a)
        << "its old parent's end did not take it along";
}

TEST_F(Pool, PrewarmBuildsAheadSoTakesDoNot) {
    pool().Prewarm("Shell", 3);
    EXPECT_EQ(pool().FreeCount("Shell"), 3u);
    const std::size_t objects = tw->ObjectCount();
    // The set drops duplicates, so a size of 3 proves three different instances.
    std::set<SceneObject*> taken;
    for (int i = 0; i < 3; ++i) taken.insert(pool().Take("Shell", Vec3(0), engine::IdentityQuat()));
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(tw->ObjectCount(), objects);
    EXPECT_EQ(pool().FreeCount("Shell"), 0u);
}

TEST_F(Pool, InstancesLostToDestroyOrSceneLoadAreRebuilt) {
    SceneObject* a = pool().Take("Shell", Vec3(0), engine::IdentityQuat());
    SceneObject* b = pool().Take("Shell", Vec3(0), engine::IdentityQuat());
    pool().Return(b);
    pool().Return(a);  // the next to go out
    // The object still exists until the frame ends, so the pool has to notice the pending
    // destruction and go on to b.
    tw->Destroy(a);
    EXPECT_EQ(pool().Take("Shell", Vec3(0), engine::IdentityQuat()), b)
        << "one waiting for destruction is not handed out";
    pool().Return(b);
    tw.Frame();
    ASSERT_TRUE(tw->LoadSceneNow("Empty"));
    // The load took b as well, and entries whose object is gone do not count as free.
    EXPECT_EQ(pool().FreeCount("Shell"), 0u);
    SceneObject* c = pool().Take("Shell", {1, 0, 0}, engine::IdentityQuat());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->ActiveInHierarchy());
    // The rebuilt instance is checked by its parts and not by its address, because new memory may
    // reuse an old address.
    EXPECT_NE(c->GetTransform().Find("Tip"), nullptr);
}

TEST_F(Pool, StrangersAndUnknownTemplatesAreLogged) {
    engine::LogCapture log;
    SceneObject* stranger = tw.Create("Stranger");
    // The reference can still be asked about the object after its destruction, when the raw
    // pointer would dangle.
    ObjectRef ref = stranger->Ref();
    pool().Return(stranger);
    EXPECT_TRUE(log.Contains("Stranger", engine::LogLevel::Warning));
    tw.Frame();
    EXPECT_FALSE(ref.Alive()) << "destroyed instead of kept";
    // Take gives null for an unknown template, so callers need to check its result.
    EXPECT_EQ(pool().Take("NoSuchTemplate", Vec3(0), engine::IdentityQuat()), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchTemplate", engine::LogLevel::Error));
    pool().Return(nullptr);
}

}  // namespace
}  // namespace engine_tests
