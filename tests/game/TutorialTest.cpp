// The tutorial as its scene builds it: the scene's step records switch each watcher on
// with its step and off when it is passed; every step's watcher (or panel) passes it
// when the player does what it asks, with the hooks' locks on walking and aiming; the
// end lists, a missing record and a doubled one; the practice panels' measure, bar,
// label and hand hint; and the autopilot playing it through to the lobby with the
// record marked passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ai/AimModule.h"
#include "game/analytics/RecordingSink.h"
#include "game/core/CharacterParameters.h"
#include "game/frontend/DataManager.h"
#include "game/items/BoxController.h"
#include "game/player/Autopilot.h"
#include "game/player/CharacterController3d.h"
#include "game/player/PracticePanels.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialWatchers.h"
#include "game/ui/DelayedReveal.h"
#include "game/weapons/WeaponController.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using testing_support::TestWorld;
using testing_support::TestWorldOptions;

// The project's tutorial scene, loaded after the start-up scene (the record, the scene
// coordinator) on a world with physics and the input service. Nothing has run a frame
// yet, so a test may still change the step records.
class TutorialStage {
public:
    // The world is built with physics, and the sink is installed in it before either scene loads,
    // so events raised during loading are recorded too. Input is registered twice, as a system
    // that runs with the frames and as the service other code looks up. Both registrations come
    // before the loads, so scene objects can find it.
    TutorialStage() : tw(TestWorldOptions{.withPhysics = true}), sink(InstallRecordingSink(tw.world())) {
        tw.world().AddSystem(&input);
        tw.world().SetService(&input);
        tw.world().LoadSceneNow("Startup");
        loaded = tw.world().LoadSceneNow("TutorialScene");
        tutorial = tw.world().FindObjectOfType<TutorialManager>();
    }
    // Members are destroyed in reverse order, so pilot and input are gone before tw. The world
    // must drop its pointers to them here or it would hold dead ones during its own teardown. The
    // pilot is removed even though most tests never add it.
    ~TutorialStage() {
        tw.world().RemoveSystem(&pilot);
        tw.world().RemoveSystem(&input);
        tw.world().SetService<engine::Input>(nullptr);
    }

    // By path from a root, switched on or off (the world's own look-up sees active
    // objects only, and most of this scene waits switched off for its step).
    SceneObject* Obj(const std::string& path) {
        // "TutorialCanvas/EndPanel/Card" splits into root "TutorialCanvas" and rest
        // "EndPanel/Card". A path without a slash, such as "Crate", is all root and leaves rest
        // empty.
        const std::string root = path.substr(0, path.find('/'));
        const std::string rest = path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
        // Passing true includes inactive objects. Each component found is followed up to its root,
        // and the search goes on past a root with the right name that lacks the rest of the path,
        // so two roots may share a name.
        for (engine::Component* c : tw.world().FindObjectsOfType<engine::Component>(true)) {
            engine::Transform* t = &c->GetTransform();
            while (t->Parent()) t = t->Parent();
            if (t->Object().Name() != root) continue;
            engine::Transform* found = rest.empty() ? t : t->Find(rest);
            if (found) return &found->Object();
        }
        return nullptr;
    }
    template <class T>
    T* Get(const std::string& path) {
        // A wrong path and a missing component both give null, so callers must test the result
        // before using it.
        SceneObject* o = Obj(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    CharacterController3d* Player() { return Get<CharacterController3d>("Player"); }
    // No player, or a player without an aim module, counts as aiming off.
    bool AimOn() {
        const AIModule::AimModule* aim = Player() ? Player()->Aim.Get() : nullptr;
        return aim && aim->Enabled();
    }
    // Frames, each with these axes held, for `seconds` of game time.
    void Hold(float h, float v, float seconds) {
        // The added half rounds to the nearest frame count instead of cutting down: 1.25 s gives
        // 75 frames, and 5.1 s gives 306 even if the float product lands just below it.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            input.SetAxis("Horizontal", h);
            input.SetAxis("Vertical", v);
            tw.Frame();
        }
        // The axes go back to zero so that frames run later by the test add nothing to a practice
        // panel's measure.
        input.SetAxis("Horizontal", 0);
        input.SetAxis("Vertical", 0);
    }
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame and one met by the final frame still counts. A limit of 5 s allows at
    // most 300 frames.
    bool Until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            tw.Frame();
        }
        return done();
    }
    // The player lands where it stands and takes its pistol.
    bool Landed() {
        // The player is looked up again on each try, and the checks stop at the first that fails,
        // so the weapon is not read before there is a player that has landed.
        return Until([&] { return Player() && Player()->Landed() && Player()->CurrentWeapon.Get(); }, 5);
    }
    // Passes steps by their hooks, as the scene's watchers would, up to `step`.
    void PassUpTo(TutorialSteps step) {
        // Each hook moves Step on by one, whatever the scene's objects are doing, and no frame
        // runs in between. From IntroPanel, asking for StayFire calls three hooks. A step already
        // reached or passed leaves the loop at once, so the helper never goes backwards. The End
        // case has no hook and only keeps the loop from spinning.
        while (tutorial->Step < step) {
            switch (tutorial->Step) {
                case TutorialSteps::IntroPanel: tutorial->YesSirClicked(); break;
                case TutorialSteps::Rotate: tutorial->HorizontalRotated(); break;
                case TutorialSteps::MoveForward: tutorial->VerticalMoved(); break;
                case TutorialSteps::StayFire: tutorial->FiredEnemy(); break;
                case TutorialSteps::PickWeapon: tutorial->PickedWeapon(); break;
                case TutorialSteps::StayFireAuto: tutorial->FiredEnemyAuto(); break;
                case TutorialSteps::OpenBox: tutorial->OpenedBox(); break;
                case TutorialSteps::PickWeaponEpic: tutorial->PickedWeapon(); break;
                case TutorialSteps::StayFireEpic: tutorial->FiredEnemyEpic(); break;
                case TutorialSteps::End: return;
            }
        }
    }
    // The player takes a weapon of this pickup template into its hands.
    bool Arm(const std::string& pickup) {
        // The pickup appears one unit above the player's position. The weapon is told its
        // character before it is put in hand, and the result is false if the template is missing
        // or has no WeaponController.
        SceneObject* gun = tw.world().Instantiate(pickup, Player()->GetTransform().Position() + Vec3(0, 1, 0),
                                                  engine::IdentityQuat());
        auto* wc = gun ? gun->GetComponent<WeaponController>() : nullptr;
        if (!wc) return false;
        wc->SetCharacter(Player(), Player()->Object().GetComponent<CharacterParameters>());
        Player()->SetWeapon(wc, true);
        // The weapon need not be in hand as soon as SetWeapon returns, so up to two seconds are
        // allowed for the change.
        if (!Until([&] { return Player()->CurrentWeapon.Get() == wc; }, 2)) return false;
        tw.Frame();  // the watchers' look at it
        return true;
    }
    std::vector<std::string> StepEvents() const {
        std::vector<std::string> out;
        // Only ids that begin with the prefix are kept, in the order they were recorded, so other
        // analytics events do not disturb the comparisons.
        for (const std::string& id : sink.Ids())
            if (id.rfind("TutorialStep:", 0) == 0) out.push_back(id);
        return out;
    }

    // Declared before the world, so it is capturing while the world is built and the scenes load,
    // and it outlives the world's teardown.
    engine::LogCapture log;
    TestWorld tw;
    RecordingSink& sink;
    engine::Input input;
    // Not active by itself: only a test that adds it to the world as a system lets it play.
    Autopilot pilot;
    bool loaded = false;
    // Found once after loading and null if the scene has no manager; most tests use it without a
    // check.
    TutorialManager* tutorial = nullptr;
};

// Entries are compared by the object they resolve to. A null object would match an unset entry, so
// callers check it first.
bool Listed(const std::vector<engine::ObjectRef>& list, const SceneObject* o) {
    return std::any_of(list.begin(), list.end(), [&](const engine::ObjectRef& r) { return r.Get() == o; });
}

// Reads the scene's data without running a frame, so the active flags are those the scene was
// loaded with.
TEST(TutorialScene, EachStepHasOneRecordAndSwitchesItsWatchersOffWhenPassed) {
    TutorialStage s;
    ASSERT_TRUE(s.loaded);
    ASSERT_NE(s.tutorial, nullptr);
    for (int n = 0; n < TutorialManager::kStepCount; ++n) {
        SCOPED_TRACE(n);
        // Exactly one is required because a step with no record shows nothing new, and a second
        // record for the same step is never used.
        const auto records = std::count_if(s.tutorial->Structs.begin(), s.tutorial->Structs.end(),
                                           [&](const TutorialStepStruct& r) { return static_cast<int>(r.Step) == n; });
        EXPECT_EQ(records, 1);
    }
    int watchers = 0;
    for (const TutorialStepStruct& r : s.tutorial->Structs) {
        SCOPED_TRACE(ToString(r.Step));
        for (const engine::ObjectRef& ref : r.OnShow) {
            SceneObject* o = ref.Get();
            ASSERT_NE(o, nullptr) << "an unset entry in OnShow";
            const bool watches = o->GetComponent<KillEnemyPanel>() || o->GetComponent<FindWeapon>() ||
                                 o->GetComponent<OpenBox>() || o->GetComponent<PracticePanel>();
            // OnShow may also list objects that pass nothing, and the two rules below apply only
            // to those with a watcher or panel component.
            if (!watches) continue;
            ++watchers;
            EXPECT_FALSE(o->ActiveSelf()) << o->Name() << " runs before its step";
            // A watcher left on after its step could see its condition still met, such as a target
            // still at low health, and pass the following step as well.
            EXPECT_TRUE(Listed(r.OnEndHide, o)) << o->Name() << " would pass the next step too";
        }
    }
    EXPECT_EQ(watchers, 8) << "steps 1 to 8 each need their watcher or panel";
}

// What each step asks of the player, done to the scene's objects.
struct StepCase {
    // The step that must be current when the action starts; the test passes all earlier steps by
    // their hooks.
    TutorialSteps step;
    const char* watcher;  // the object that passes it, off once it has
    // Plays the player's part, including the frames the watcher needs to notice it. The step must
    // have passed by the time this returns.
    std::function<void(TutorialStage&)> act;
    bool moves;   // walking unlocked after it
    bool aiming;  // aiming on after it
};

// Sets the health directly instead of firing, then runs one frame in which the watcher can see it.
// A failed ASSERT here leaves only this helper, and the calling test carries on.
void Hurt(TutorialStage& s, const char* target) {
    CharacterParameters* c = s.Get<CharacterParameters>(target);
    ASSERT_NE(c, nullptr);
    c->CurrentHealth = 240;  // the scene's threshold
    s.tw.Frame();
}

// The rows show the aiming lock at work: picking up a weapon turns aiming on and hitting a target
// turns it off, so it is still off after the crate is opened. The practice rows hold a full axis
// for 5.1 s, just over the five seconds needed, and the walking row holds -1 to show that the
// backward direction counts too.
const StepCase kSteps[] = {
    // Aiming is on from the start: only walking waits for the first lesson.
    {TutorialSteps::Rotate, "TutorialCanvas/RotatePanel", [](TutorialStage& s) { s.Hold(1, 0, 5.1f); }, true, true},
    {TutorialSteps::MoveForward, "TutorialCanvas/MovePanel", [](TutorialStage& s) { s.Hold(0, -1, 5.1f); }, true,
     true},
    {TutorialSteps::StayFire, "Watchers/ShootTarget1", [](TutorialStage& s) { Hurt(s, "Target1"); }, true, false},
    {TutorialSteps::PickWeapon, "Watchers/FindRifle", [](TutorialStage& s) { ASSERT_TRUE(s.Arm("AK74Pickup")); },
     true, true},
    {TutorialSteps::StayFireAuto, "Watchers/ShootTarget2", [](TutorialStage& s) { Hurt(s, "Target2"); }, true,
     false},
    {TutorialSteps::OpenBox, "Watchers/OpenCrate",
     [](TutorialStage& s) {
         // The box is opened through its own click handler, and the frame after it lets the
         // watcher see the change.
         s.Get<BoxController>("Crate")->OpenClicked(false);
         s.tw.Frame();
     },
     true, false},
    {TutorialSteps::PickWeaponEpic, "Watchers/FindImpulseGun",
     [](TutorialStage& s) { ASSERT_TRUE(s.Arm("ImpulseGunPickup")); }, true, true},
    {TutorialSteps::StayFireEpic, "Watchers/ShootTarget3", [](TutorialStage& s) { Hurt(s, "Target3"); }, true, false},
};

class TutorialStepPassing : public ::testing::TestWithParam<StepCase> {};

// Runs once for each row of kSteps. It brings the tutorial to the row's step by hooks, lets the
// scene's own watcher pass it, and then checks the locks and what the following step shows.
TEST_P(TutorialStepPassing, ItsWatcherPassesItOnceAndTheNextStepShows) {
    const StepCase& c = GetParam();
    TutorialStage s;
    ASSERT_TRUE(s.loaded);
    s.tw.Frame();
    ASSERT_TRUE(s.Landed());
    EXPECT_EQ(s.Player()->MoveSpeed, 0) << "walking is locked from the start";
    s.PassUpTo(c.step);
    SceneObject* watcher = s.Obj(c.watcher);
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(watcher->ActiveInHierarchy()) << "the step switched its watcher on";
    // A frame with the watcher on and nothing done yet catches one whose condition is already true
    // at the start.
    s.tw.Frame();
    ASSERT_EQ(s.tutorial->Step, c.step) << "nothing passes the step before the player does it";
    // PassUpTo has recorded events for the earlier steps. Clearing them leaves only what the
    // action causes, so a step passed twice would show up as an extra entry.
    s.sink.Clear();

    c.act(s);
    const int next = static_cast<int>(c.step) + 1;
    EXPECT_EQ(s.tutorial->StepNumber(), next);
    EXPECT_EQ(s.StepEvents(), std::vector<std::string>{"TutorialStep:" + std::to_string(static_cast<int>(c.step))});
    EXPECT_FALSE(watcher->ActiveInHierarchy());
    // Half a second more with the condition still met, for example the rifle still in hand: a
    // watcher that kept running would move the step number again.
    s.tw.Frames(30);
    EXPECT_EQ(s.tutorial->StepNumber(), next) << "the step's watcher went on passing steps";
    EXPECT_EQ(s.Player()->MoveSpeed, c.moves ? TutorialManager::kMoveSpeed : 0.0f);
    EXPECT_EQ(s.AimOn(), c.aiming);
    // The current record must belong to the next step, and everything it lists must be active
    // through all its parents. For StayFireEpic, step 8, that is the record of End, step 9.
    const TutorialStepStruct* shown = s.tutorial->Current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(static_cast<int>(shown->Step), next);
    for (const engine::ObjectRef& ref : shown->OnShow) EXPECT_TRUE(ref.Get()->ActiveInHierarchy()) << ref.Get()->Name();
}

// The step's name becomes part of the test's name, so a failure tells which step broke. Googletest
// needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Each, TutorialStepPassing, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(ToString(info.param.step)); });

// Checks the extra effect of the last target's watcher: the body is released to physics and pushed
// away from the camera as the step passes.
TEST(TutorialScene, TheLastTargetIsKnockedAwayFromTheCamera) {
    TutorialStage s;
    s.tw.Frame();
    ASSERT_TRUE(s.Landed());
    s.PassUpTo(TutorialSteps::StayFireEpic);
    s.tw.Frame();
    SceneObject* target = s.Obj("Target3");
    SceneObject* watcher = s.Obj("Watchers/ShootTarget3");
    const engine::Camera* cam = engine::Camera::Main();
    ASSERT_TRUE(target && watcher && cam);
    auto* body = target->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // A kinematic body does not respond to impulses, so the watcher has to release it before the
    // push can have an effect.
    ASSERT_TRUE(body->IsKinematic());
    ASSERT_FALSE(body->UseGravity());
    // The direction runs from the camera to the watcher object, not to the target. It is taken
    // before the hit, so it is the one in force when the push is made.
    const Vec3 away = engine::NormalizedOrZero(watcher->GetTransform().Position() - cam->GetTransform().Position());
    Hurt(s, "Target3");  // the watcher's frame: the push, then one physics step
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(body->UseGravity());
    const Vec3 v = body->Velocity();
    // Gravity changes the vertical speed within the same physics step, so only the horizontal part
    // is compared.
    const Vec3 flat(v.x, 0, v.z), flatAway(away.x, 0, away.z);
    // An impulse divided by mass gives a speed. It is scaled by the horizontal length of the unit
    // direction because the rest of the push goes up or down.
    EXPECT_NEAR(glm::length(flat), KillEnemyPanel::kKnockImpulse / body->Mass() * glm::length(flatAway), 0.5f);
    // A dot product of 0.98 between unit vectors allows about 11 degrees between the motion and
    // the expected direction.
    EXPECT_GT(glm::dot(engine::NormalizedOrZero(flat), engine::NormalizedOrZero(flatAway)), 0.98f);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::End);
}

// The panel itself is active as soon as the step shows, while its card stays hidden for the
// reveal's delay. The button on the hidden card must refuse clicks until then.
TEST(TutorialScene, TheEndCardWaitsUntilTheLastTargetHasBeenSeenFalling) {
    TutorialStage s;
    s.tw.Frame();
    s.PassUpTo(TutorialSteps::End);
    SceneObject* card = s.Obj("TutorialCanvas/EndPanel/Card");
    auto* reveal = s.Get<DelayedReveal>("TutorialCanvas/EndPanel");
    ASSERT_TRUE(card && reveal);
    s.tw.Frame();
    EXPECT_TRUE(s.Obj("TutorialCanvas/EndPanel")->ActiveInHierarchy());
    EXPECT_FALSE(card->ActiveInHierarchy());
    EXPECT_FALSE(s.tutorial->EndButton->Click()) << "a hidden button cannot be pressed";
    // The two waits fall on either side of the delay: the first ends about a tenth of a second
    // before it, the second about a tenth after. The frame already run above is well within that
    // margin.
    s.tw.Seconds(reveal->Delay - 0.1f);
    EXPECT_FALSE(card->ActiveInHierarchy());
    s.tw.Seconds(0.2f);
    EXPECT_TRUE(card->ActiveInHierarchy());
    EXPECT_TRUE(s.Obj("TutorialCanvas/EndPanel/Dim")->ActiveInHierarchy());
    EXPECT_TRUE(s.tutorial->EndButton->Click());
    // Finished() comes from pressing the button, not from reaching the End step.
    EXPECT_TRUE(s.tutorial->Finished());
}

TEST(TutorialManager, PassingTheEndStepRunsItsEndListsAndShowsNothing) {
    TutorialStage s;
    s.tw.Frame();
    s.PassUpTo(TutorialSteps::End);
    SceneObject* endPanel = s.Obj("TutorialCanvas/EndPanel");
    ASSERT_TRUE(endPanel->ActiveInHierarchy());
    // An end list for the end step, to see it run.
    TutorialStepStruct& end = s.tutorial->Structs[static_cast<std::size_t>(s.tutorial->CurStruct)];
    // CurStruct is the index of the End record now showing. The reference stays valid for the last
    // check because only this record's inner list grows, not Structs itself.
    end.OnEndHide.push_back(endPanel->Ref());
    s.sink.Clear();
    s.log.Clear();
    // Called directly because the end step has no hook. It raises the event for step 9, runs the
    // end lists and moves the number to 10, one past the last step, for which there is no record.
    s.tutorial->Passed();
    EXPECT_EQ(s.StepEvents(), std::vector<std::string>{"TutorialStep:9"});
    EXPECT_FALSE(endPanel->ActiveInHierarchy());
    EXPECT_EQ(s.tutorial->StepNumber(), 10);
    EXPECT_TRUE(s.log.Contains("End !!!!!"));
    EXPECT_EQ(s.tutorial->Current(), &end) << "nothing new is shown";
}

TEST(TutorialManager, AStepWithoutARecordLeavesThePreviousEndAndADoubledOneUsesTheFirst) {
    TutorialStage s;
    // The list is changed before the first frame, while no step has been shown from it.
    auto& structs = s.tutorial->Structs;
    // No record for MoveForward; two for StayFire, the second showing the end panel.
    structs.erase(std::remove_if(structs.begin(), structs.end(),
                                 [](const TutorialStepStruct& r) { return r.Step == TutorialSteps::MoveForward; }),
                  structs.end());
    TutorialStepStruct second;
    second.Step = TutorialSteps::StayFire;
    second.OnShow.push_back(s.Obj("TutorialCanvas/EndPanel")->Ref());
    // Added at the end, so the scene's own StayFire record comes first in the list.
    structs.push_back(second);
    s.tw.Frame();
    // Passing Rotate runs its end lists, and then no record is found for MoveForward. Current()
    // therefore still gives the Rotate record although its panel is already off.
    s.PassUpTo(TutorialSteps::MoveForward);
    const TutorialStepStruct* rotate = s.tutorial->Current();
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->Step, TutorialSteps::Rotate) << "the missing step keeps the previous record";
    EXPECT_FALSE(s.Obj("TutorialCanvas/RotatePanel")->ActiveInHierarchy()) << "the previous end lists ran";
    EXPECT_FALSE(s.Obj("TutorialCanvas/MovePanel")->ActiveInHierarchy());
    // The hook works without a record for its step, so a gap in the list does not stop the
    // tutorial.
    s.tutorial->VerticalMoved();
    ASSERT_EQ(s.tutorial->Step, TutorialSteps::StayFire);
    EXPECT_TRUE(s.Obj("Target1")->ActiveInHierarchy()) << "the first record shows";
    EXPECT_FALSE(s.Obj("TutorialCanvas/EndPanel")->ActiveInHierarchy()) << "the second record is never used";
}

TEST(TutorialManager, HooksLogTheirLocks) {
    const struct {
        std::function<void(TutorialManager&)> hook;
        const char* line;
    } cases[] = {
        {[](TutorialManager& t) { t.HorizontalRotated(); }, "passed horizontal and turned on moving speed"},
        {[](TutorialManager& t) { t.VerticalMoved(); }, "Turning on aim!"},
        {[](TutorialManager& t) { t.FiredEnemy(); }, "Turning off aim!"},
        {[](TutorialManager& t) { t.PickedWeapon(); }, "Picked weapon"},
        {[](TutorialManager& t) { t.FiredEnemyAuto(); }, "Turning off aim!"},
        {[](TutorialManager& t) { t.FiredEnemyEpic(); }, "Turning off aim!"},
    };
    // One stage serves all the cases. The first hook runs while IntroPanel is current, so the
    // hooks do not match their steps, and the six calls move the number from 0 to 6.
    TutorialStage s;
    s.tw.Frame();
    EXPECT_TRUE(s.log.Contains("turned off moving speed"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Several cases expect the same line, so the log is emptied each time to keep an earlier
        // hook's message from satisfying a later check.
        s.log.Clear();
        const int before = s.tutorial->StepNumber();
        c.hook(*s.tutorial);
        EXPECT_TRUE(s.log.Contains(c.line));
        EXPECT_EQ(s.tutorial->StepNumber(), before + 1) << "a hook passes whatever step is current";
    }
}

// Each part keeps one watcher running with its condition unmet and checks that the step stays.
// Between parts, PassUpTo moves on by hooks because no watcher has passed anything.
TEST(TutorialWatchers, DoNothingWithoutTheirCondition) {
    TutorialStage s;
    s.tw.Frame();
    ASSERT_TRUE(s.Landed());
    s.PassUpTo(TutorialSteps::StayFire);
    // A KillStep the watcher does not know: the target at its threshold changes nothing.
    auto* shoot = s.Get<KillEnemyPanel>("Watchers/ShootTarget1");
    shoot->KillStep = 3;
    Hurt(s, "Target1");
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::StayFire);
    s.PassUpTo(TutorialSteps::PickWeapon);
    // The pistol in hand is not the rifle; no weapon at all is nothing either.
    s.tw.Frames(5);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::PickWeapon);
    // With the hand empty, the weapon watcher has to cope with a null weapon on each of the next
    // frames.
    s.Player()->CurrentWeapon = nullptr;
    s.tw.Frames(5);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::PickWeapon);
    s.PassUpTo(TutorialSteps::OpenBox);
    s.tw.Frames(5);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::OpenBox) << "a closed box passes nothing";
}

TEST(PracticePanels, MeasureEitherDirectionFillTheBarAndShowThePercent) {
    const struct {
        float value;
        float seconds;
        const char* label;
        float fill;
        bool passed;
    } cases[] = {
        {1, 1.25f, "25%", 0.25f, false},  {-1, 1.25f, "25%", 0.25f, false}, {0.5f, 9.8f, "98%", 0.98f, false},
        {0.5f, 10.1f, "100%", 1, true},   {1, 4.9f, "98%", 0.98f, false},   {1, 5.1f, "100%", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " for " + std::to_string(c.seconds) + " s");
        // A new stage for each case makes the measure start from zero.
        TutorialStage s;
        s.tw.Frame();
        s.PassUpTo(TutorialSteps::Rotate);
        auto* panel = s.Get<RotateHorizontalPanel>("TutorialCanvas/RotatePanel");
        ASSERT_NE(panel, nullptr);
        s.Hold(c.value, 0, c.seconds);
        // A full measure ends the step, so these cases are judged by the step reached. The label
        // and the bar are compared only in the cases that stop short.
        if (c.passed) {
            EXPECT_EQ(s.tutorial->Step, TutorialSteps::MoveForward);
            continue;
        }
        EXPECT_EQ(s.tutorial->Step, TutorialSteps::Rotate);
        EXPECT_EQ(panel->DoneLabel->text, c.label);
        // One frame at full axis adds 1/300, about 0.0033, so the tolerance allows roughly one
        // frame of difference in when counting starts.
        EXPECT_NEAR(panel->Filler->FillAmount(), c.fill, 0.005f);
        EXPECT_NEAR(panel->Progress(), c.fill, 0.005f);
    }
}

TEST(PracticePanels, TheVerticalPanelCountsOnlyItsOwnAxis) {
    TutorialStage s;
    s.tw.Frame();
    ASSERT_TRUE(s.Landed());
    s.PassUpTo(TutorialSteps::MoveForward);
    // Six seconds at full axis would be more than enough to fill the measure if the panel counted
    // the horizontal axis.
    s.Hold(1, 0, 6);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::MoveForward) << "turning is not walking";
    s.Hold(0, 1, 5.1f);
    EXPECT_EQ(s.tutorial->Step, TutorialSteps::StayFire);
}

// The hand hint has two animations of which one plays at a time: scaleSeq while no finger is down
// and moveSeq while one is. The scaling flag tells which is active.
TEST(PracticePanels, AFingerDownSwitchesTheHandFromPulseToSwipeAndBack) {
    TutorialStage s;
    s.tw.Frame();
    s.PassUpTo(TutorialSteps::Rotate);
    s.tw.Frame();
    auto* panel = s.Get<RotateHorizontalPanel>("TutorialCanvas/RotatePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->scaling);
    EXPECT_TRUE(panel->scaleSeq.IsPlaying());
    EXPECT_FALSE(panel->moveSeq.IsPlaying());
    s.input.TouchDown(1, {900, 300});  // anywhere on the screen
    // Two frames give the input time to report the touch and the panel time to switch; the release
    // below gets the same.
    s.tw.Frames(2);
    EXPECT_FALSE(panel->scaling);
    EXPECT_FALSE(panel->scaleSeq.IsPlaying());
    EXPECT_TRUE(panel->moveSeq.IsPlaying());
    auto* hand = s.Get<engine::RectTransform>("TutorialCanvas/RotatePanel/HandHolder/Hand");
    ASSERT_NE(hand, nullptr);
    s.tw.Frames(21);  // 0.35 s: on its way to the left end
    // The two bounds reject a hand that has hardly moved and one that has gone beyond the left end
    // of its path.
    EXPECT_LT(hand->anchoredPosition.x, -30);
    EXPECT_GT(hand->anchoredPosition.x, -120.5f);
    s.input.TouchUp(1, {900, 300});
    s.tw.Frames(2);
    EXPECT_TRUE(panel->scaling);
    EXPECT_TRUE(panel->scaleSeq.IsPlaying());
    EXPECT_FALSE(panel->moveSeq.IsPlaying());
}

// The only test here in which the autopilot plays, so no step is passed by a direct hook call. It
// runs from the start-up record through the tutorial to the lobby.
TEST(TutorialScene, TheAutopilotPlaysItThroughAndTheLobbyFollowsWithTheTutorialPassed) {
    TutorialStage s;
    ASSERT_TRUE(s.loaded);
    s.tw.world().AddSystem(&s.pilot);
    // The limit is game time: 120 s is at most 7200 frames, and the wait ends on the frame the
    // tutorial is finished.
    ASSERT_TRUE(s.Until([&] { return s.tutorial->Finished(); }, 120)) << "stuck at step " << s.tutorial->StepNumber();
    // The end step is left by its button, which passes no step: no event for it.
    std::vector<std::string> expected;
    // The loop stops before the last step, so the expected events are those of steps 0 to 8, in
    // order and without repeats.
    for (int n = 0; n < TutorialManager::kStepCount - 1; ++n) expected.push_back("TutorialStep:" + std::to_string(n));
    EXPECT_EQ(s.StepEvents(), expected);
    const auto* data = DataModule::DataManager::Find();
    ASSERT_NE(data, nullptr);
    // The record is already marked when the tutorial finishes, before the lobby has loaded.
    EXPECT_TRUE(data->Data.PassedTutorial);
    // A second tap on the end button starts no second load.
    s.tutorial->StartLevelPressed();
    ASSERT_TRUE(s.Until([&] { return s.tw.world().ContentScene().Name() == "Lobby"; }, 10));
    // The manager is looked up again instead of using the earlier pointer, so this checks the
    // record that the lobby itself would find.
    EXPECT_TRUE(DataModule::DataManager::Find()->Data.PassedTutorial);
}

}  // namespace
