// Component hooks over an object's life: waking, activation, enabling, deferred
// destruction of subtrees and components, weak handles, and look-ups.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/engine/HookRecorder.h"

namespace engine_tests {
namespace {

using engine::Handle;
using engine::ObjectRef;
using Lines = std::vector<std::string>;

// Adds nothing to WorldTest; it gives these tests their own suite name and a base for the
// parameterised fixture below.
class Lifecycle : public WorldTest {};

// Notes whether the object is still alive when the routine resumes at the end of the frame. The
// reference is taken by value, so the coroutine keeps its own copy across the wait; `out` is a
// plain pointer and must stay valid until then.
engine::Routine AliveAtEndOfFrame(ObjectRef o, bool* out) {
    co_await engine::Wait::EndOfFrame();
    *out = o.Alive();
}

TEST_F(Lifecycle, ActiveObjectWakesAtOnceAndStartsInTheFirstFrame) {
    Recorded("A");
    // Adding a component to an active object runs these two hooks inside the call, before a frame
    // has passed. Start waits for the first frame and comes ahead of the first Update.
    EXPECT_EQ(HookLog(), (Lines{"A.Awake", "A.OnEnable"}));
    tw.Frame();
    EXPECT_EQ(HookLog(), (Lines{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
    tw.Frame();
    EXPECT_EQ(LinesOf("A.Start").size(), 1u);
    EXPECT_EQ(LinesOf("A.Update").size(), 2u);
}

// An object inactive by itself or through its parent.
class InactiveObject : public Lifecycle, public ::testing::WithParamInterface<bool> {};

// The parameter picks which object is switched off: the component's own object or its parent.
// Either must hold back Awake as well as the frame hooks, and switching the same object on again
// must release them.
TEST_P(InactiveObject, ComponentsWaitForTheFirstActivation) {
    const bool throughParent = GetParam();
    engine::SceneObject* parent = tw.Create("Parent");
    engine::SceneObject* o = tw.Create("A", &parent->GetTransform());
    engine::SceneObject* switched = throughParent ? parent : o;
    // This has to come before the component is added, as adding it to an active object would wake
    // it at once.
    switched->SetActive(false);
    Recorder* r = o->AddComponent<Recorder>();
    tw.Frames(3);
    EXPECT_TRUE(HookLog().empty()) << "no hook of any kind while inactive";
    EXPECT_FALSE(r->IsActiveAndEnabled());

    switched->SetActive(true);
    EXPECT_EQ(HookLog(), (Lines{"A.Awake", "A.OnEnable"}));
    tw.Frame();
    EXPECT_EQ(LinesOf("A."), (Lines{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

// The generator turns the bool into a readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(SelfOrParent, InactiveObject, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughParent" : "Itself"; });

TEST_F(Lifecycle, ActivationWakesParentsBeforeChildren) {
    engine::SceneObject* root = tw.Create("Root");
    root->SetActive(false);
    root->AddComponent<Recorder>();
    engine::SceneObject* child = tw.Create("Child", &root->GetTransform());
    child->AddComponent<Recorder>();
    tw.Create("Grandchild", &child->GetTransform())->AddComponent<Recorder>();
    // One call on the root wakes the whole chain. An object finishes both Awake and OnEnable
    // before its child begins, so a child's Awake can count on an enabled parent.
    root->SetActive(true);
    EXPECT_EQ(HookLog(), (Lines{"Root.Awake", "Root.OnEnable", "Child.Awake", "Child.OnEnable",
                                "Grandchild.Awake", "Grandchild.OnEnable"}));
}

// A hook that adds a component while its object's components are being walked grows
// the list under the walk (with two components the third reallocates it).
TEST_F(Lifecycle, HooksThatAddAComponentDuringActivationOrDeactivation) {
    // Both passes use an object named "A", so the log is cleared first to keep the previous pass's
    // lines out of the counts.
    for (const bool onDeactivation : {false, true}) {
        SCOPED_TRACE(onDeactivation ? "added while going inactive" : "added while waking");
        HookLog().clear();
        engine::SceneObject* o = tw.Create("A");
        o->SetActive(false);
        Recorder* first = o->AddComponent<Recorder>();
        o->AddComponent<Recorder>();
        // This is a precondition of the test rather than a rule of the engine: with spare capacity
        // the third component would fit in place, and the walk would never meet a moved list.
        ASSERT_EQ(o->Components().capacity(), 2u) << "the third component must reallocate the list";
        std::function<void()> addThird = [o] { o->AddComponent<Recorder>(); };
        if (onDeactivation) {
            o->SetActive(true);
            // Set after the activation above, so that the hook runs in the middle of the walk that
            // puts the components to sleep.
            first->onDisable = addThird;
            o->SetActive(false);
            // The third was made on an inactive object: it waits, the other two went to sleep.
            EXPECT_EQ(LinesOf("A.OnDisable").size(), 2u);
            EXPECT_EQ(o->Components().size(), 3u);
            o->SetActive(true);
            EXPECT_EQ(LinesOf("A.Awake").size(), 3u);
            // Two enables come from the first activation and three from the second, which also
            // wakes the component added in between.
            EXPECT_EQ(LinesOf("A.OnEnable").size(), 5u);
        } else {
            first->onAwake = addThird;
            o->SetActive(true);
            EXPECT_EQ(o->Components().size(), 3u);
            EXPECT_EQ(LinesOf("A.Awake").size(), 3u) << "each woke exactly once";
            EXPECT_EQ(LinesOf("A.OnEnable").size(), 3u);
        }
        for (const auto& c : o->Components()) EXPECT_TRUE(c->IsActiveAndEnabled());
        // Destroying the object disables its components, and a hook left in place would then add
        // yet another one during the cleanup.
        first->onAwake = first->onDisable = nullptr;
        tw->Destroy(o);
        tw.Frame();
    }
}

TEST_F(Lifecycle, ReactivationEnablesAgainButNeverAwakesOrStartsTwice) {
    Recorder* r = Recorded("A");
    tw.Frame();
    HookLog().clear();
    // The first frame has already used up Start, so what follows can show that going inactive and
    // back repeats OnEnable but neither Awake nor Start.
    r->Object().SetActive(false);
    EXPECT_EQ(HookLog(), Lines{"A.OnDisable"});
    tw.Frames(2);
    EXPECT_EQ(HookLog(), Lines{"A.OnDisable"}) << "no updates while inactive";

    r->Object().SetActive(true);
    tw.Frame();
    EXPECT_EQ(HookLog(), (Lines{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentSkipsFrameHooksAndStartsWhenEnabled) {
    Recorder* r = Recorded("A");
    // Disabled before the first frame, so Start is still owed. It must stay owed through the
    // disabled frames and be paid in the first frame after enabling.
    r->SetEnabled(false);
    EXPECT_EQ(HookLog(), (Lines{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    tw.Frames(2);
    EXPECT_EQ(HookLog().size(), 3u) << "neither Start nor Update while disabled";

    r->SetEnabled(true);
    EXPECT_EQ(HookLog().back(), "A.OnEnable");
    tw.Frame();
    EXPECT_EQ(LinesOf("A."), (Lines{"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable",
                                    "A.Start", "A.Update", "A.LateUpdate"}));
    // Switching off and on again after Start has run must not queue a second Start.
    r->SetEnabled(false);
    r->SetEnabled(true);
    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(HookLog(), (Lines{"A.Update", "A.LateUpdate"})) << "Start only once";
}

TEST_F(Lifecycle, ComponentDisabledBeforeWakingAwakesWithoutEnabling) {
    engine::SceneObject* o = tw.Create("A");
    o->SetActive(false);
    Recorder* r = o->AddComponent<Recorder>();
    // The component is disabled while still asleep. Awake follows the object's activation alone,
    // whereas OnEnable also needs the component to be enabled, so activation logs just the first
    // of them.
    r->SetEnabled(false);
    o->SetActive(true);
    tw.Frame();
    EXPECT_EQ(HookLog(), Lines{"A.Awake"});
    o->SetActive(false);
    EXPECT_EQ(HookLog(), Lines{"A.Awake"}) << "no OnDisable without an OnEnable";
}

TEST_F(Lifecycle, ReparentingFollowsTheNewParentsActiveState) {
    engine::SceneObject* off = tw.Create("Off");
    off->SetActive(false);
    Recorder* r = Recorded("A");
    HookLog().clear();
    // The move itself runs the hooks, with no frame in between. The object's own active flag stays
    // true and only the state inherited through the hierarchy changes, which is why moving it back
    // to the top level enables it again.
    r->GetTransform().SetParent(&off->GetTransform());
    EXPECT_FALSE(r->Object().ActiveInHierarchy());
    EXPECT_TRUE(r->Object().ActiveSelf());
    EXPECT_EQ(HookLog(), Lines{"A.OnDisable"});
    r->GetTransform().SetParent(nullptr);
    EXPECT_TRUE(r->Object().ActiveInHierarchy());
    EXPECT_EQ(HookLog(), (Lines{"A.OnDisable", "A.OnEnable"}));
}

// ---------------------------------------------------------------- destruction

TEST_F(Lifecycle, DestroyingASubtreeRunsItsHooksAtTheEndOfTheFrame) {
    // The subtree holds five objects with one recorder apiece: Root, Child and Disabled have been
    // woken, while Sleeping and Grandchild have not. The bystander lies outside it and has no
    // recorder.
    engine::SceneObject* root = &Recorded("Root")->Object();
    engine::Transform* rt = &root->GetTransform();
    Recorded("Child", rt);
    Recorder* disabled = Recorded("Disabled", rt);
    disabled->SetEnabled(false);
    engine::SceneObject* sleeping = tw.Create("Sleeping", rt);
    sleeping->SetActive(false);
    sleeping->AddComponent<Recorder>();
    Recorded("Grandchild", &sleeping->GetTransform());
    engine::SceneObject* bystander = tw.Create("Bystander");
    // One frame runs Start for the enabled recorders, which keeps it out of the log examined
    // later.
    tw.Frame();
    const std::size_t objectsBefore = tw->ObjectCount();
    const std::size_t componentsBefore = tw->ComponentCount();

    std::vector<ObjectRef> refs;
    for (const char* n : {"Root", "Root/Child", "Root/Disabled"}) refs.push_back(tw->Find(n)->Ref());
    // Taken from the pointer because a look-up by path skips inactive objects.
    refs.push_back(sleeping->Ref());
    Handle<Recorder> comp(disabled);

    Recorder* root0 = root->GetComponent<Recorder>();
    // Destroy is asked for from within an Update. The subtree is only marked at that point, so the
    // children still get their Update and the whole active part its LateUpdate before the cleanup.
    root0->onUpdate = [&] { tw->Destroy(root); };
    HookLog().clear();
    tw.Frame();
    for (const auto& r : refs) EXPECT_FALSE(r.Alive());
    EXPECT_FALSE(comp.Alive());
    EXPECT_TRUE(bystander->Ref().Alive());

    EXPECT_EQ(LinesOf("Root."), (Lines{"Root.Update", "Root.LateUpdate", "Root.OnDisable",
                                       "Root.OnDestroy"}));
    EXPECT_EQ(LinesOf("Child."), (Lines{"Child.Update", "Child.LateUpdate", "Child.OnDisable",
                                        "Child.OnDestroy"}));
    EXPECT_EQ(LinesOf("Disabled."), Lines{"Disabled.OnDestroy"}) << "woken, never enabled";
    EXPECT_TRUE(LinesOf("Sleeping.").empty()) << "never woken: no hooks at all";
    EXPECT_TRUE(LinesOf("Grandchild.").empty());
    // Five objects and five components go, including the inactive ones that logged no hooks.
    EXPECT_EQ(tw->ObjectCount(), objectsBefore - 5);
    EXPECT_EQ(tw->ComponentCount(), componentsBefore - 5);
}

TEST_F(Lifecycle, HandlesStayValidUntilTheFrameEnds) {
    Recorder* r = Recorded("Doomed");
    ObjectRef obj = r->Object().Ref();
    Handle<Recorder> comp(r);
    // A handle to the base class made from the typed one must follow the same component and expire
    // along with it.
    Handle<engine::Component> base(comp);
    bool aliveInLateUpdate = false, aliveAtEndOfFrame = false;
    Recorder* watcher = Recorded("Watcher");
    watcher->onLateUpdate = [&] { aliveInLateUpdate = obj.Alive() && comp.Alive(); };

    tw->Destroy(&r->Object());
    EXPECT_TRUE(r->Object().MarkedForDestroy());
    EXPECT_EQ(obj.Get(), &r->Object());
    EXPECT_TRUE(comp == r);
    // The routine runs on the watcher, which is not being destroyed, so the check at the end of
    // the frame does not depend on the doomed object's own components.
    watcher->StartRoutine(AliveAtEndOfFrame(obj, &aliveAtEndOfFrame));
    tw.Frame();
    EXPECT_TRUE(aliveInLateUpdate);
    EXPECT_TRUE(aliveAtEndOfFrame);
    EXPECT_EQ(obj.Get(), nullptr);
    EXPECT_EQ(comp.Get(), nullptr);
    EXPECT_EQ(base.Get(), nullptr);
    EXPECT_FALSE(static_cast<bool>(obj));

    // New objects reuse the freed slots; the old handles must not come back to life.
    std::vector<ObjectRef> fresh;
    // Several objects are made so that the freed slot is likely to be taken again. An old handle
    // that compared just the slot would now find the newcomer in it.
    for (int i = 0; i < 8; ++i) fresh.push_back(Recorded(engine::Str("New", i))->Object().Ref());
    EXPECT_EQ(obj.Get(), nullptr);
    EXPECT_EQ(comp.Get(), nullptr);
    for (const auto& f : fresh) EXPECT_TRUE(f.Alive());
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheObjectAndItsOtherComponents) {
    engine::SceneObject* o = tw.Create("A");
    Recorder* first = o->AddComponent<Recorder>();
    Recorder* second = o->AddComponent<Recorder>();
    tw.Frame();
    HookLog().clear();
    Handle<Recorder> handle(first);
    tw->Destroy(first);
    tw->Destroy(first);  // twice: still one set of hooks
    EXPECT_EQ(o->GetComponent<Recorder>(), first) << "not before the frame ends";
    EXPECT_TRUE(handle.Alive());
    tw.Frame();
    EXPECT_FALSE(handle.Alive());
    // The two recorders share the object's name, so the frame hooks appear twice. OnDisable and
    // OnDestroy appear once, as only the first component is going and the second request adds
    // nothing.
    EXPECT_EQ(HookLog(), (Lines{"A.Update", "A.Update", "A.LateUpdate", "A.LateUpdate",
                                "A.OnDisable", "A.OnDestroy"}));
    EXPECT_EQ(o->GetComponent<Recorder>(), second);
    EXPECT_EQ(o->Components().size(), 1u);
    EXPECT_TRUE(o->Ref().Alive());
    HookLog().clear();
    tw.Frame();
    EXPECT_EQ(HookLog(), (Lines{"A.Update", "A.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyHooksMayDestroyMoreInTheSameCleanup) {
    Recorder* a = Recorded("A");
    engine::SceneObject* b = &Recorded("B")->Object();
    // B is not marked when the frame starts; A's OnDestroy marks it while the cleanup is already
    // running. The cleanup therefore has to go on until no marked objects remain, or B would live
    // into the next frame.
    a->onDestroy = [&] { tw->Destroy(b); };
    tw->Destroy(&a->Object());
    tw->Destroy(&a->Object());
    // Taken before the frame because `b` may not be followed once the cleanup has run.
    ObjectRef bRef = b->Ref();
    tw.Frame();
    EXPECT_EQ(LinesOf("A.OnDestroy").size(), 1u);
    EXPECT_TRUE(Logged("B.OnDestroy"));
    EXPECT_FALSE(bRef.Alive());
}

// Uses its own world in an inner scope rather than the fixture's, since the world has to be torn
// down before the checks. The hook log outlives it, so it is cleared at the start and again at the
// end.
TEST(LifecycleTeardown, WorldTeardownRunsTheRemainingDestroyHooks) {
    HookLog().clear();
    {
        testing_support::TestWorld w(testing_support::TestWorldOptions{.withContent = false});
        Recorder* r = w.Create("Left")->AddComponent<Recorder>();
        // One that makes another object while being torn down: that one goes too.
        r->onDestroy = [&] { w.Create("Late")->AddComponent<Recorder>(); };
        w.Frame();
    }
    EXPECT_TRUE(Logged("Left.OnDestroy"));
    EXPECT_TRUE(Logged("Late.OnDestroy"));
    HookLog().clear();
}

// ---------------------------------------------------------------- look-ups

TEST_F(Lifecycle, LookUpsSkipInactiveObjectsUnlessAsked) {
    engine::SceneObject* first = tw.Create("First");
    first->AddComponent<Recorder>();
    engine::SceneObject* off = tw.Create("Off");
    off->SetTag("Enemy");
    // Inner is active itself and inactive only through Off, so the look-ups below have to judge
    // the state in the hierarchy. Giving both inner objects the same name, and both parents the
    // same tag, shows which one a look-up picks.
    Recorder* inOff = tw.Create("Inner", &off->GetTransform())->AddComponent<Recorder>();
    engine::SceneObject* last = tw.Create("Last");
    last->SetTag("Enemy");
    Recorder* inLast = tw.Create("Inner", &last->GetTransform())->AddComponent<Recorder>();
    off->SetActive(false);

    EXPECT_EQ(tw->FindObjectsOfType<Recorder>(),
              (std::vector<Recorder*>{first->GetComponent<Recorder>(), inLast}));
    // Asking for inactive objects puts the skipped recorder back in its place in creation order,
    // between the other two.
    EXPECT_EQ(tw->FindObjectsOfType<Recorder>(true),
              (std::vector<Recorder*>{first->GetComponent<Recorder>(), inOff, inLast}));
    EXPECT_EQ(tw->FindWithTag("Enemy"), last);
    // The Inner under Off was created first, yet the search passes over it and goes on to the
    // active one.
    EXPECT_EQ(tw->Find("Inner"), &inLast->Object());
    EXPECT_EQ(tw->Find("Off/Inner"), nullptr);
    EXPECT_EQ(tw->Find("Last/Inner"), &inLast->Object());
    EXPECT_EQ(tw->Find("Last/Nope"), nullptr);
    // The search starts from an inactive object and so finds nothing by default; passing true
    // reaches the recorder below it.
    EXPECT_EQ(off->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Recorder>(true), inOff);
    // The search upwards begins with the object itself, so its own recorder is the answer.
    EXPECT_EQ(inLast->Object().GetComponentInParent<Recorder>(), inLast);
    EXPECT_EQ(last->GetComponentsInChildren<Recorder>(), std::vector<Recorder*>{inLast});

    tw->Destroy(last);
    EXPECT_EQ(tw->FindWithTag("Enemy"), last) << "still there until the frame ends";
    tw.Frame();
    EXPECT_EQ(tw->FindWithTag("Enemy"), nullptr);
    EXPECT_EQ(tw->FindObjectOfType<Recorder>(), first->GetComponent<Recorder>());
}

TEST_F(Lifecycle, LayerOutOfRangeIsLoggedAndIgnored) {
    engine::SceneObject* o = tw.Create("A");
    o->SetLayer(8);
    engine::LogCapture log;
    // These are the values just outside the range on either side. A refused layer leaves the
    // earlier 8 in place instead of being clamped.
    for (int bad : {-1, 32}) {
        o->SetLayer(bad);
        EXPECT_EQ(o->Layer(), 8);
    }
    EXPECT_TRUE(log.Contains("out of range", engine::LogLevel::Error));
}

// Destruction after a delay of game time: the frame whose clock reaches the time
// destroys it at its end; a paused clock holds it; the earliest of two delays counts; a
// delay of zero or less is a plain destroy; one destroyed meanwhile leaves nothing behind.
TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    struct Case {
        const char* name;
        std::vector<float> delays;  // asked one after another in the same frame
        // Frames of 1/60 s make 0.5 s last 30 frames: the object is alive after 29 and gone at the
        // end of the 30th. In the same way 0.25 s gives 14 whole frames, and a plain destroy gives
        // 0 because the first frame removes it.
        int framesAlive;            // whole frames (1/60 s) it outlives
    };
    const Case cases[] = {
        {"half a second", {0.5f}, 29},
        {"zero is now", {0}, 0},
        {"negative is now", {-3}, 0},
        {"earliest of two", {1, 0.25f}, 14},
        {"earliest of two, asked the other way", {0.25f, 1}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookLog().clear();
        Recorder* r = Recorded(c.name);
        ObjectRef ref = r->Object().Ref();
        // With two delays the order of asking must not matter: a later request may bring the time
        // forward but not put it off.
        for (float d : c.delays) tw->Destroy(&r->Object(), d);
        for (int f = 0; f < c.framesAlive; ++f) {
            tw.Frame();
            ASSERT_TRUE(ref.Alive()) << "gone after frame " << f + 1;
        }
        tw.Frame();
        EXPECT_FALSE(ref.Alive());
        // Two requests for one object must still end in a single OnDestroy.
        EXPECT_EQ(LinesOf(std::string(c.name) + ".OnDestroy").size(), 1u);
    }
}

TEST_F(Lifecycle, DelayedDestroyStopsWithTheGameClock) {
    Recorder* r = Recorded("Paused");
    ObjectRef ref = r->Object().Ref();
    tw->Destroy(&r->Object(), 0.1f);
    // The request is already pending when the clock stops, so the delay has to be measured against
    // game time and not counted in frames.
    tw->SetTimeScale(0);
    tw.Frames(30);
    EXPECT_TRUE(ref.Alive()) << "half a second of real time, none of game time";
    tw->SetTimeScale(1);
    // 0.1 s is six frames of 1/60 s; the seventh leaves room for rounding in the summed clock.
    tw.Frames(7);
    EXPECT_FALSE(ref.Alive());
}

TEST_F(Lifecycle, DelayedDestroyOfAnObjectAlreadyGoneLeavesOthersAlone) {
    Recorder* doomed = Recorded("Doomed");
    ObjectRef doomedRef = doomed->Object().Ref();
    tw->Destroy(&doomed->Object(), 0.2f);
    // The plain destroy overtakes the timed one, which is still 0.2 s away when the object goes.
    tw->Destroy(&doomed->Object());
    tw.Frame();
    ASSERT_FALSE(doomedRef.Alive());
    // The freed slot goes to a new object; the old timed entry must not take it along.
    std::vector<ObjectRef> fresh;
    for (int i = 0; i < 4; ++i) fresh.push_back(Recorded(engine::Str("New", i))->Object().Ref());
    // Thirty frames are half a second, well past the 0.2 s at which the old request falls due.
    tw.Frames(30);
    for (const auto& f : fresh) EXPECT_TRUE(f.Alive());
}

}  // namespace
}  // namespace engine_tests
