// Scene loads: when the switch happens, what survives it, held and replaced loads,
// and what becomes of objects the outgoing scene makes while it is torn down.
#include <gtest/gtest.h>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::ObjectRef;
using engine::SceneObject;
using Lines = std::vector<std::string>;

// Each test gets a fresh fixture with two scenes given as JSON text: Arena, whose one object
// reports its hooks, and Lobby, whose one object has no components.
class SceneLoad : public WorldTest {
protected:
    SceneLoad() {
        // This name is the "type" in Arena's JSON; it is how the loaded "Arrived" gets a Recorder
        // and so writes lines to the hook log.
        engine::ComponentRegistry::Register<Recorder>("Load.Recorder");
        tw.AddScene(R"({"scene": "Arena", "objects": [
            {"name": "Arrived", "components": [{"type": "Load.Recorder"}]}]})");
        tw.AddScene(R"({"scene": "Lobby", "objects": [{"name": "Lobby"}]})");
    }
};

// The request is made from inside Update, so the test can tell the rest of that frame from the
// switch at its end.
TEST_F(SceneLoad, SwitchesAtTheEndOfTheFrameThatAskedForIt) {
    Recorder* old = Recorded("Old");
    Recorder* keeper = Recorded("Keeper");
    tw->MarkSurviveLoads(&keeper->Object());
    ObjectRef oldRef = old->Object().Ref();
    std::shared_ptr<engine::SceneLoad> load;
    // Starts true so that the false expected later also proves that the late update ran.
    bool arrivedInLateUpdate = true;
    keeper->onUpdate = [&] {
        // Asks once only: the keeper survives and updates again in the second frame, where an
        // unguarded call would request Arena again.
        if (!load) load = tw->LoadSceneAsync("Arena");
    };
    keeper->onLateUpdate = [&] { arrivedInLateUpdate = tw->Find("Arrived") != nullptr; };
    tw.Frame();
    ASSERT_TRUE(load);
    EXPECT_FALSE(arrivedInLateUpdate);
    EXPECT_TRUE(load->Done());
    EXPECT_FALSE(load->Failed());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(tw->ContentScene().Name(), "Arena");
    EXPECT_FALSE(oldRef.Alive());
    EXPECT_EQ(LinesOf("Old.").back(), "Old.OnDestroy");
    EXPECT_FALSE(Logged("Keeper.OnDisable")) << "survivors are left alone";
    // Awake and OnEnable come with the switch, but Start waits for the next frame.
    EXPECT_EQ(LinesOf("Arrived."), (Lines{"Arrived.Awake", "Arrived.OnEnable"}));

    // Emptied so that the checks below see the second frame alone; Start has to come before the
    // first Update.
    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(LinesOf("Arrived."), (Lines{"Arrived.Start", "Arrived.Update", "Arrived.LateUpdate"}));
    EXPECT_TRUE(Logged("Keeper.Update"));
    EXPECT_FALSE(Logged("Keeper.Start"));
}

TEST_F(SceneLoad, MarkingAnyPartKeepsTheWholeHierarchy) {
    SceneObject* root = tw.Create("Root");
    SceneObject* child = tw.Create("Child", &root->GetTransform());
    SceneObject* leaf = tw.Create("Leaf", &child->GetTransform());
    leaf->AddComponent<Recorder>();
    SceneObject* other = tw.Create("Other");
    // Marking the leaf moves its root, and with it everything between, while the unrelated "Other"
    // stays in the content scene.
    tw->MarkSurviveLoads(leaf);
    EXPECT_EQ(root->GetScene(), &tw->PersistentScene());
    EXPECT_EQ(leaf->GetScene(), &tw->PersistentScene());
    EXPECT_EQ(other->GetScene(), &tw->ContentScene());
    tw->MarkSurviveLoads(root);  // twice: no harm
    EXPECT_EQ(tw->PersistentScene().Roots().size(), 1u);

    // Refs are taken before the load because they can still be asked Alive() once their objects
    // are destroyed, unlike the raw pointers.
    ObjectRef r = root->Ref(), c = child->Ref(), l = leaf->Ref(), o = other->Ref();
    ASSERT_TRUE(tw->LoadSceneNow("Lobby"));
    EXPECT_TRUE(r.Alive());
    EXPECT_TRUE(c.Alive());
    EXPECT_TRUE(l.Alive());
    EXPECT_FALSE(o.Alive());
    EXPECT_EQ(tw->Find("Root/Child/Leaf"), leaf) << "survivors are still found";
    EXPECT_EQ(leaf->GetTransform().Parent(), &child->GetTransform());

    // An object parented into the content scene leaves the survivors.
    SceneObject* lobby = tw->Find("Lobby");
    ASSERT_NE(lobby, nullptr);
    // Moving the child takes the leaf along but leaves the root among the survivors, so the next
    // load destroys the first two and spares the root.
    child->GetTransform().SetParent(&lobby->GetTransform());
    EXPECT_EQ(leaf->GetScene(), &tw->ContentScene());
    ASSERT_TRUE(tw->LoadSceneNow("Arena"));
    EXPECT_TRUE(r.Alive());
    EXPECT_FALSE(c.Alive());
    EXPECT_FALSE(l.Alive());
}

TEST_F(SceneLoad, SurvivorsKeepTheirRoutines) {
    Recorder* keeper = Recorded("Keeper");
    tw->MarkSurviveLoads(&keeper->Object());
    int ticks = 0;
    // The counter is passed as a parameter, not captured: a coroutine copies its parameters into
    // its own frame, while captures live in the lambda object, a temporary that is gone after this
    // statement.
    keeper->StartRoutine([](int* t) -> engine::Routine {
        while (true) {
            co_await engine::Wait::NextFrame();
            ++*t;
        }
    }(&ticks));
    tw->LoadSceneAsync("Arena");
    tw.Frames(3);
    // One tick a frame: the switch ends the first frame, so ticks two and three show the routine
    // running on in the new scene.
    EXPECT_EQ(ticks, 3);
}

TEST_F(SceneLoad, HeldLoadWaitsUntilActivationIsAllowed) {
    ObjectRef old = tw.Create("Old")->Ref();
    auto load = tw->LoadSceneAsync("Arena");
    // Set before any frame runs, since an ordinary load would land at the end of the first one.
    load->allowSceneActivation = false;
    tw.Frames(5);
    EXPECT_FALSE(load->Done());
    EXPECT_LT(load->Progress(), 1.0f);
    EXPECT_TRUE(old.Alive());
    EXPECT_EQ(tw->Find("Arrived"), nullptr);

    load->allowSceneActivation = true;
    tw.Frame();
    EXPECT_TRUE(load->Done());
    EXPECT_FALSE(old.Alive());
    EXPECT_NE(tw->Find("Arrived"), nullptr);
}

TEST_F(SceneLoad, ALaterRequestReplacesThePendingOne) {
    engine::LogCapture log;
    auto first = tw->LoadSceneAsync("Arena");
    auto second = tw->LoadSceneAsync("Lobby");
    // The warning and the cancellation come with the second request itself, before any frame has
    // run.
    EXPECT_TRUE(log.Contains("replaced", engine::LogLevel::Warning));
    EXPECT_TRUE(first->Cancelled());
    EXPECT_TRUE(first->Done()) << "a replaced load ends: a screen waiting on it moves on";
    EXPECT_EQ(first->Progress(), 1.0f);
    tw.Frame();
    EXPECT_TRUE(second->Done());
    EXPECT_FALSE(second->Cancelled());
    EXPECT_EQ(tw->ContentScene().Name(), "Lobby");
    EXPECT_EQ(tw->Find("Arrived"), nullptr);
    tw.Frame();
    EXPECT_EQ(tw->ContentScene().Name(), "Lobby") << "the replaced load never lands";
}

TEST_F(SceneLoad, UnknownSceneFailsAndKeepsTheCurrentOne) {
    ObjectRef kept = tw.Create("Kept")->Ref();
    // The capture spans both ways of loading, so the error expected below may come from either.
    engine::LogCapture log;
    EXPECT_FALSE(tw->LoadSceneNow("Nowhere"));
    auto load = tw->LoadSceneAsync("Nowhere");
    tw.Frame();
    EXPECT_TRUE(load->Done());
    EXPECT_TRUE(load->Failed());
    EXPECT_TRUE(log.Contains("Nowhere", engine::LogLevel::Error));
    EXPECT_TRUE(kept.Alive());
}

TEST_F(SceneLoad, LoadingAtOnceIsRefusedInsideAFrame) {
    Recorder* r = Recorded("Caller");
    // Starts true, so false shows that the hook ran and the call was refused.
    bool loaded = true;
    r->onUpdate = [&] { loaded = tw->LoadSceneNow("Arena"); };
    engine::LogCapture log;
    tw.Frame();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.Contains("LoadSceneAsync", engine::LogLevel::Error));
    EXPECT_EQ(tw->Find("Arrived"), nullptr);
    EXPECT_NE(tw->Find("Caller"), nullptr);
}

// A component that leaves something behind when it goes, as an effect spawner does:
// what the outgoing scene makes while it is torn down is part of it and goes too.
TEST_F(SceneLoad, ObjectsMadeWhileTheOldSceneIsTornDownGoWithIt) {
    Recorder* spawner = Recorded("Spawner");
    std::vector<ObjectRef> spawned;
    spawner->onDestroy = [&] {
        SceneObject* debris = tw.Create("Debris");
        Recorder* r = debris->AddComponent<Recorder>();
        spawned.push_back(debris->Ref());
        // ... and that may leave something of its own.
        r->onDestroy = [&] { spawned.push_back(tw.Create("Dust")->Ref()); };
    };
    tw->LoadSceneAsync("Arena");
    tw.Frame();
    // Debris, then the Dust made by its destroy hook; Dust has no Recorder, so the chain ends at
    // two.
    ASSERT_EQ(spawned.size(), 2u);
    for (auto& s : spawned) EXPECT_FALSE(s.Alive());
    EXPECT_TRUE(Logged("Debris.OnDestroy"));
    // The one root is "Arrived": neither leftover slipped into the new scene.
    EXPECT_EQ(tw->ContentScene().Roots().size(), 1u);
    EXPECT_NE(tw->Find("Arrived"), nullptr);
    tw.Frames(2);
}

}  // namespace
}  // namespace engine_tests
