// State that belongs to a World and to nothing wider: handle tables, the current
// World of a thread, world-local state, the watched-transform count and list. Several Worlds
// live on one thread here; the game's determinism tests run them on two.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine_tests {
namespace {

using engine::ObjectRef;
using engine::World;

World* SeenInUpdate = nullptr;
bool HandleResolvedInUpdate = false;

// Notes which World is current while its own World steps, and whether a handle to
// its own object resolves then.
class CurrentProbe : public engine::Component {
public:
    void Update() override {
        SeenInUpdate = World::Current();
        HandleResolvedInUpdate = ObjectRef(&Object()).Get() == &Object();
    }
};

TEST(WorldState, EachWorldResolvesItsOwnHandlesWhileItIsCurrent) {
    World a;
    engine::SceneObject* inA = a.CreateObject("InA");
    inA->AddComponent<CurrentProbe>();
    const ObjectRef refA(inA);
    World b;  // made last: current on this thread from now on
    engine::SceneObject* inB = b.CreateObject("InB");
    const ObjectRef refB(inB);
    ASSERT_EQ(World::Current(), &b);
    // Both tables handed out their first slot: the ids agree, only the table differs.
    ASSERT_EQ(refA.Id(), refB.Id());
    EXPECT_EQ(refB.Get(), inB);
    {
        World::CurrentScope scope(a);
        EXPECT_EQ(refA.Get(), inA);
    }
    EXPECT_EQ(World::Current(), &b);

    // Stepping makes a World current for the frame, then gives the thread back.
    SeenInUpdate = nullptr;
    HandleResolvedInUpdate = false;
    a.StepFixed();
    a.StepFixed();  // the probe starts in the first frame and updates from there
    EXPECT_EQ(SeenInUpdate, &a);
    EXPECT_TRUE(HandleResolvedInUpdate);
    EXPECT_EQ(World::Current(), &b);
}

TEST(WorldState, TheCurrentWorldFallsBackPastWorldsThatAreGone) {
    ASSERT_EQ(World::Current(), nullptr);
    // LIFO: the outer world comes back.
    {
        World outer;
        {
            World inner;
            EXPECT_EQ(World::Current(), &inner);
        }
        EXPECT_EQ(World::Current(), &outer);
    }
    EXPECT_EQ(World::Current(), nullptr);
    // Out of order: the first world goes while the second is current; when the second
    // goes, nothing is left, not a pointer to the first.
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    first.reset();
    EXPECT_EQ(World::Current(), second.get());
    second.reset();
    EXPECT_EQ(World::Current(), nullptr);
    // The middle one of three goes first; then the newest; the oldest is left.
    auto oldest = std::make_unique<World>();
    auto middle = std::make_unique<World>();
    auto newest = std::make_unique<World>();
    middle.reset();
    EXPECT_EQ(World::Current(), newest.get());
    newest.reset();
    EXPECT_EQ(World::Current(), oldest.get());
    oldest.reset();
    EXPECT_EQ(World::Current(), nullptr);
    // A handle read while a world without its slot is current reads as none.
    World w;
    const ObjectRef ref(w.CreateObject("O"));
    {
        World other;
        World::CurrentScope scope(other);
        EXPECT_EQ(ref.Get(), nullptr) << "a handle resolved in a world without that object";
    }
    EXPECT_NE(ref.Get(), nullptr);
}

// World-local state that records its own end.
std::vector<std::string> Ended;
struct FirstState {
    int value = 0;
    ~FirstState() { Ended.push_back("first " + std::to_string(value)); }
};
struct SecondState {
    ~SecondState() { Ended.push_back("second"); }
};

// Reads world-local state from its destruction hook, at the World's teardown.
class UsesStateAtTeardown : public engine::Component {
public:
    void OnDestroy() override {
        FirstState& s = GetWorld().Local<FirstState>();
        Ended.push_back("hook saw " + std::to_string(s.value));
    }
};

TEST(WorldState, LocalStateIsPerWorldAndOutlivesEveryObject) {
    Ended.clear();
    {
        World a;
        World b;
        a.Local<FirstState>().value = 1;
        a.Local<SecondState>();
        b.Local<FirstState>().value = 2;
        EXPECT_EQ(a.Local<FirstState>().value, 1) << "two worlds share one state";
        EXPECT_EQ(&a.Local<FirstState>(), &a.Local<FirstState>());
        {
            World::CurrentScope scope(a);
            a.CreateObject("Reader")->AddComponent<UsesStateAtTeardown>();
        }
    }
    // b goes first (made last), then a: its hook, then its state, last used first.
    EXPECT_EQ(Ended, (std::vector<std::string>{"first 2", "hook saw 1", "second", "first 1"}));
}

TEST(WorldState, WatchedMovesCountInTheirOwnWorldOnly) {
    World a;
    World b;
    engine::Transform* watched = nullptr;
    engine::Transform* unwatched = nullptr;
    {
        World::CurrentScope scope(a);
        watched = &a.CreateObject("Watched")->GetTransform();
        unwatched = &a.CreateObject("Unwatched")->GetTransform();
    }
    watched->AddWatcher();
    const std::uint64_t beforeA = a.WatchedChangeCount(), beforeB = b.WatchedChangeCount();
    watched->SetLocalPosition({1, 2, 3});
    EXPECT_GT(a.WatchedChangeCount(), beforeA);
    const std::uint64_t afterMove = a.WatchedChangeCount();
    unwatched->SetLocalPosition({1, 2, 3});
    EXPECT_EQ(a.WatchedChangeCount(), afterMove);
    EXPECT_EQ(b.WatchedChangeCount(), beforeB);
}

// The list a mirroring service rescans from: each watched object that may have moved
// (itself, or through any ancestor, whoever read which pose in between) or changed
// layer, once, in the order of its first change; never an unwatched one or one
// destroyed since.
TEST(WorldState, WatchedMovesListEachChangedObjectOnce) {
    World w;
    World::CurrentScope scope(w);
    auto make = [&](const char* name, engine::SceneObject* parent, bool watched) {
        engine::SceneObject* o = w.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        if (watched) o->GetTransform().AddWatcher();
        return o;
    };
    engine::SceneObject* root = make("Root", nullptr, true);
    engine::SceneObject* holder = make("Holder", nullptr, false);
    engine::SceneObject* child = make("Child", holder, true);
    engine::SceneObject* grandchild = make("Grandchild", child, true);
    engine::SceneObject* lonely = make("Lonely", nullptr, false);
    engine::SceneObject* doomed = make("Doomed", nullptr, true);
    std::vector<engine::SceneObject*> moved;
    w.TakeWatchedMoves(moved);
    std::vector<std::string> watchedFirst;
    for (engine::SceneObject* o : moved) watchedFirst.push_back(o->Name());
    EXPECT_EQ(watchedFirst, (std::vector<std::string>{"Root", "Child", "Grandchild", "Doomed"}))
        << "starting to watch lists it";

    auto names = [&] {
        w.TakeWatchedMoves(moved);
        std::vector<std::string> out;
        for (engine::SceneObject* o : moved) out.push_back(o->Name());
        return out;
    };
    using Names = std::vector<std::string>;
    root->GetTransform().SetPosition({1, 0, 0});
    root->GetTransform().SetPosition({2, 0, 0});
    lonely->GetTransform().SetPosition({1, 0, 0});
    holder->GetTransform().SetPosition({0, 1, 0});  // carries the child and its child
    root->GetTransform().SetEulerAngles({0, 90, 0});
    EXPECT_EQ(names(), (Names{"Root", "Child", "Grandchild"}));
    EXPECT_EQ(names(), Names{}) << "taken";

    // Moved again with nobody reading a pose in between, and with a pose read that
    // leaves the ones below stale: listed again all the same.
    holder->GetTransform().SetPosition({0, 2, 0});
    EXPECT_EQ(names(), (Names{"Child", "Grandchild"}));
    holder->GetTransform().SetPosition({0, 3, 0});
    (void)child->GetTransform().Position();
    holder->GetTransform().SetPosition({0, 4, 0});
    EXPECT_EQ(names(), (Names{"Child", "Grandchild"}));
    EXPECT_EQ(grandchild->GetTransform().Position(), engine::Vec3(0, 4, 0));

    grandchild->GetTransform().SetLocalScale({2, 2, 2});
    doomed->SetLayer(4);
    root->SetLayer(3);
    root->SetLayer(3);
    lonely->SetLayer(5);
    EXPECT_EQ(names(), (Names{"Grandchild", "Doomed", "Root"}));

    doomed->GetTransform().SetPosition({5, 5, 5});
    child->GetTransform().SetPosition({0, 0, 1});
    w.Destroy(doomed);
    w.StepFixed();  // destruction happens at the frame's end
    EXPECT_EQ(names(), (Names{"Child", "Grandchild"}));

    child->GetTransform().RemoveWatcher();
    holder->GetTransform().SetPosition({0, 5, 0});
    EXPECT_EQ(names(), Names{"Grandchild"});
}

}  // namespace
}  // namespace engine_tests
