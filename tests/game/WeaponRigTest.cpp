// The weapon rig's demonstration shooter and its parts: a drum turning one chamber a
// shot, a beam weapon's seconds running out on the label, the warnings of a weapon
// model without its sockets, automatic fire with and without a rate, reloads, weapon
// switches at the ends of the list, the hands following the sockets, the rig's bullet
// and beam pushing rigid bodies, and muzzle flashes that leave the match's random
// stream alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Text.h"
#include "game/rig/MuzzleflashRandom.h"
#include "game/rig/PlayerController.h"
#include "game/rig/SimpleBillAnimator.h"
#include "game/rig/StandartBullet.h"
#include "game/rig/StandartLaser.h"
#include "game/rig/UIView.h"
#include "game/rig/WeaponAnimationListener.h"
#include "game/rig/WeaponComponentContainer.h"
#include "game/rig/WeaponContainer.h"
#include "tests/support/TestWorld.h"

namespace game_tests {
namespace {

using engine::SceneObject;
using engine::Vec3;
using Tarvik::PlayerController;
using Tarvik::WeaponComponentContainer;
using Tarvik::WeaponContainer;

// What a test weapon is made of; the sockets it lacks are left out.
struct WeaponSpec {
    std::string name = "Rifle";
    int bulletsInHolder = 30;
    // Seconds of beam. Above zero it turns the weapon into a beam weapon, because Weapon() then
    // picks the beam template over the bullet's name.
    float barrelSize = 0;
    // Shots a minute: 600 is ten a second, 60 one a second. Zero or less gives one shot a press.
    int fireRate = 600;
    // True keeps firing while the button is held; false gives one shot a press.
    bool triggerMode = true;
    // Above zero the gun gets a drum with that many cartridge objects, and their number replaces
    // bulletsInHolder as the capacity.
    int drum = 0;  // cartridges
    // Clearing one of these leaves that part off the gun, which the rig reports with a warning
    // when the weapon is taken.
    bool fireSocket = true, rightHand = true, leftHand = true, holderHand = true, animator = true;
    std::string bullet = "TestBullet";
};

// A world without content but with physics, in which a shooter is put together from WeaponSpecs.
// Shooter() fills pc, hands and ui, so it has to come before anything that reads them; tests of a
// loose bullet or beam use the world alone. Run a frame after building, since the controller takes
// up its first weapon there.
class RigStage {
public:
    RigStage() {
        // Without gravity a crate keeps still until something pushes it, so its velocity shows the
        // push alone.
        tw->GetService<engine::PhysicsWorld>()->SetGravity({0, 0, 0});
        tw->AddSystem(&input);
        tw->SetService(&input);
        // These small templates stand in for the real effects, and their names are what Count()
        // looks for.
        tw.AddTemplate(R"({"name": "TestBullet", "components": [{"type": "Tarvik.StandartBullet", "Impact": "TestImpact"}]})");
        tw.AddTemplate(R"({"name": "TestImpact"})");
        tw.AddTemplate(R"({"name": "TestFlash"})");
        tw.AddTemplate(R"({"name": "TestBeam", "components": [{"type": "LineRenderer"},
                           {"type": "Tarvik.StandartLaser", "Impact": "TestImpact"}]})");
    }
    ~RigStage() {
        // The input is declared after the world and so is destroyed before it. Taking it out here
        // keeps the world from holding a pointer to a dead object while it shuts down.
        tw->RemoveSystem(&input);
        tw->SetService<engine::Input>(nullptr);
    }

    // The shooter with its hands and label, holding the first of `specs`; the others
    // holstered (inactive). Its first frame has not run yet.
    PlayerController* Shooter(const std::vector<WeaponSpec>& specs) {
        SceneObject* body = tw.Create("Shooter");
        hands = body->AddComponent<Tarvik::SimpleBillAnimator>();
        hands->animator = engine::Handle<engine::Animator>(body->AddComponent<engine::Animator>());
        pc = body->AddComponent<PlayerController>();
        SceneObject* label = tw.Create("Label");
        ui = label->AddComponent<Tarvik::UIView>();
        ui->weaponName = Text(label, "Name");
        ui->weaponIndex = Text(label, "Index");
        ui->bulletCount = Text(label, "Count");
        ui->bulletsMax = Text(label, "Max");
        pc->uiView = engine::Handle<Tarvik::UIView>(ui);
        for (std::size_t i = 0; i < specs.size(); ++i) {
            WeaponComponentContainer* w = Weapon(specs[i], body);
            if (i > 0) w->Object().SetActive(false);
            // The order of the specs becomes the order that the weapon switches step through.
            pc->weapons.emplace_back(w);
        }
        return pc;
    }

    // Builds the gun as a child of the parent, then its listener, container and sockets. Nothing
    // is reported yet about a part left out; that happens in the first frame after the shooter
    // takes it.
    WeaponComponentContainer* Weapon(const WeaponSpec& s, SceneObject* parent) {
        SceneObject* gun = tw.Create(s.name, &parent->GetTransform());
        gun->GetTransform().SetLocalPosition({0.2f, 1.3f, 0.4f});
        auto* w = gun->AddComponent<WeaponComponentContainer>();
        w->bulletsInHolder = s.bulletsInHolder;
        w->barrelSize = s.barrelSize;
        w->fireRate = s.fireRate;
        w->triggerMode = s.triggerMode;
        w->bullet = {s.barrelSize > 0 ? "TestBeam" : s.bullet};
        w->muzzle = {"TestFlash"};
        if (s.animator) gun->AddComponent<engine::Animator>();
        gun->AddComponent<Tarvik::WeaponAnimationListener>();
        auto* c = gun->AddComponent<WeaponContainer>();
        // Makes a named child of the gun at a local offset. The names matter: the hand tests tell
        // the sockets apart by them.
        auto socket = [&](const char* name, Vec3 at) {
            SceneObject* o = tw.Create(name, &gun->GetTransform());
            o->GetTransform().SetLocalPosition(at);
            return o->Ref();
        };
        if (s.fireSocket) c->fireSocket = socket("Muzzle", {0, 0, 0.6f});
        if (s.rightHand) c->rightHandPosition = socket("Grip", {0, -0.1f, 0});
        if (s.leftHand) c->leftHandPosition = socket("ForeGrip", {0, -0.05f, 0.3f});
        if (s.holderHand) c->holderReloadingPosition = socket("Magazine", {0, -0.2f, 0.1f});
        if (s.drum > 0) {
            SceneObject* drum = tw.Create("Drum", &gun->GetTransform());
            for (int i = 0; i < s.drum; ++i) c->bullets.push_back(socket(("Cartridge" + std::to_string(i)).c_str(), {}));
            // The cartridges get one common parent, so turning the drum carries them all round
            // together.
            for (auto& b : c->bullets) b->GetTransform().SetParent(&drum->GetTransform(), false);
        }
        return w;
    }

    // A box of `size` at `at`; with a body of `mass` kg when mass > 0.
    SceneObject* Box(const Vec3& at, const Vec3& size, float mass = 0) {
        SceneObject* o = tw.Create("Box");
        o->GetTransform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        // With no mass the box is just a collider, with no body to be pushed.
        if (mass > 0) o->AddComponent<engine::Rigidbody>()->SetMass(mass);
        return o;
    }

    std::string Label(const engine::Handle<engine::Text>& t) const { return t.Get() ? t.Get()->text : "<none>"; }
    engine::Animator* Gun() const { return pc->gunAnimator.Get(); }
    // Root objects of that name (projectiles and effects are made as roots).
    int Count(const char* objectName) {
        int n = 0;
        // Children are not searched, so a beam that hangs from its weapon would not be counted
        // here.
        for (SceneObject* o : tw->ContentScene().Roots())
            if (o->Name() == objectName) ++n;
        return n;
    }

    // Declared before the input on purpose of the order of destruction; the destructor relies on
    // it.
    testing_support::TestWorld tw{{.withContent = false, .withPhysics = true}};
    engine::Input input;
    PlayerController* pc = nullptr;
    Tarvik::SimpleBillAnimator* hands = nullptr;
    Tarvik::UIView* ui = nullptr;

private:
    engine::Handle<engine::Text> Text(SceneObject* label, const char* name) {
        return engine::Handle<engine::Text>(tw.Create(name, &label->GetTransform())->AddComponent<engine::Text>());
    }
};

// Degrees the object has turned about its own forward axis, either way, 0..180.
float Roll(const engine::Transform& t) {
    // Turns the right vector and reads its angle in the XY plane. A quarter turn gives (0, 1, 0),
    // hence 90; a turn of 270 also reads 90, because the sign is dropped. Compare turns below 180
    // degrees with it.
    const Vec3 right = t.LocalRotation() * engine::kRight;
    return std::abs(std::atan2(right.y, right.x) * 57.2957795f);
}

TEST(WeaponRig, ADrumTurnsOneChamberAShotInASecond) {
    struct Case {
        int cartridges;
        // The fraction is cut off: 360 / 7 is 51.43, and the drum turns 51.
        float step;  // 360 / cartridges in whole degrees
    };
    const Case cases[] = {{7, 51}, {6, 60}, {8, 45}, {5, 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cartridges);
        RigStage s;
        // At 60 shots a minute the wait between shots is one second, the same time the drum takes
        // for one chamber.
        WeaponSpec revolver{.name = "Revolver", .fireRate = 60, .triggerMode = false, .drum = c.cartridges};
        PlayerController* pc = s.Shooter({revolver});
        s.tw.Frame();
        EXPECT_EQ(pc->bulletsMax, c.cartridges) << "the drum's cartridges are its capacity";
        EXPECT_EQ(s.Label(s.ui->bulletsMax), engine::Str("/", c.cartridges));
        const engine::Transform& drum = pc->bulletsHolder->GetTransform();
        pc->Shoot();
        EXPECT_FALSE(pc->bullets[0]->ActiveSelf()) << "the fired cartridge is gone";
        EXPECT_TRUE(pc->bullets[1]->ActiveSelf());
        s.tw.Frames(30);
        // The tolerance covers about one frame of turning: the largest step, 72 degrees in 60
        // frames, moves 1.2 degrees a frame.
        EXPECT_NEAR(Roll(drum), c.step / 2, 1.5f) << "half a chamber in half a second";
        EXPECT_FALSE(pc->readyToFire);
        // That makes 70 frames since the shot, past the full second. The drum must have stopped by
        // then, and exactly, hence the much tighter tolerance.
        s.tw.Frames(40);
        EXPECT_NEAR(Roll(drum), c.step, 1e-3f) << "stops on the next chamber";
        EXPECT_TRUE(pc->readyToFire);
        pc->Shoot();
        s.tw.Frames(70);
        // The whole-degree steps add up: seven cartridges stand at 102 after two shots. The
        // largest sum, 2 * 72 = 144, is still below the 180 where Roll would fold back.
        EXPECT_NEAR(Roll(drum), 2 * c.step, 1e-3f);
        EXPECT_EQ(pc->curBullets, c.cartridges - 2);
        EXPECT_EQ(s.Label(s.ui->bulletCount), std::to_string(c.cartridges - 2));
    }
}

TEST(WeaponRig, ABeamRunsOutAfterItsBarrelTimeWithTheSecondsOnTheLabel) {
    RigStage s;
    // With no bullets and no rate, the two seconds of barrel are all the weapon has to spend.
    WeaponSpec beam{.name = "Beamer", .bulletsInHolder = 0, .barrelSize = 2, .fireRate = 0, .triggerMode = true};
    WeaponSpec rifle;
    PlayerController* pc = s.Shooter({beam, rifle});
    s.tw.Frame();
    ASSERT_TRUE(pc->laser);
    EXPECT_EQ(s.Label(s.ui->bulletCount), "2.0");
    EXPECT_EQ(s.Label(s.ui->bulletsMax), "/2.0");

    // The button stays down until the beam has run out, so the end cannot come from letting go.
    s.input.MouseDown(engine::MouseButton::Left, {0, 0});
    s.tw.Frame();
    ASSERT_TRUE(pc->bulletInstance.Alive()) << "the beam is out";
    EXPECT_EQ(&pc->bulletInstance->GetTransform().Parent()->Object(), &pc->weapons[0]->Object())
        << "it follows the weapon";
    s.tw.Frames(60);
    // One frame for the press and 60 more have passed, leaving about 2 - 1 = 1 second; the
    // tolerance is a little over one frame.
    EXPECT_NEAR(pc->curBarrel, 1, 0.02f);
    // The label shows one decimal, so rounding alone can put it 0.05 away from the true value.
    EXPECT_NEAR(std::atof(s.Label(s.ui->bulletCount).c_str()), pc->curBarrel, 0.06f) << "the label counts down";
    // A second reference, kept so that the object's own end can be checked after the controller's
    // no longer shows a beam.
    const engine::ObjectRef beamObject = pc->bulletInstance;
    int frames = 0;
    // The limit turns a beam that does not end into a failed expectation instead of a hung test.
    while (pc->bulletInstance.Alive() && frames < 200) {
        s.tw.Frame();
        ++frames;
    }
    // About 60 frames were used up above, so 60 more complete the two seconds.
    EXPECT_NEAR(frames, 60, 1) << "the beam ends at 2 s of frames, the button still held";
    s.tw.Frame();
    EXPECT_FALSE(beamObject.Alive()) << "the beam object is destroyed";
    EXPECT_TRUE(pc->readyToFire);

    // Spent: a new press, or a reload, gives nothing back.
    s.input.MouseUp(engine::MouseButton::Left, {0, 0});
    // The release needs a frame of its own, or the next press would not be seen as a new one.
    s.tw.Frame();
    pc->Reload();
    s.input.MouseDown(engine::MouseButton::Left, {0, 0});
    s.tw.Frames(2);
    EXPECT_FALSE(pc->bulletInstance.Alive());
    s.input.MouseUp(engine::MouseButton::Left, {0, 0});
    s.tw.Frame();
    // Taking the weapon again fills the barrel.
    pc->NextWeapon();
    // Going away and back takes the weapon up afresh. That is why the rifle is in the list: with
    // one weapon there is nothing to switch to.
    pc->PreviousWeapon();
    EXPECT_FLOAT_EQ(pc->curBarrel, 2);
    s.input.MouseDown(engine::MouseButton::Left, {0, 0});
    s.tw.Frames(2);
    EXPECT_TRUE(pc->bulletInstance.Alive());
}

TEST(WeaponRig, AWeaponModelWithoutASocketSaysWhichWhenTaken) {
    struct Case {
        const char* name;
        WeaponSpec spec;
        const char* warning;
    };
    const Case cases[] = {
        {"fire socket", {.name = "NoMuzzle", .fireSocket = false}, "Attention! There is no fire socket attached to :NoMuzzle"},
        {"animator", {.name = "NoAnim", .animator = false}, "Attention! There is no animator attached to :NoAnim"},
        {"right hand", {.name = "NoGrip", .rightHand = false}, "Attention! There is no right hand position socket for :NoGrip"},
        {"left hand", {.name = "NoFore", .leftHand = false}, "Attention! There is no left hand position socket for :NoFore"},
        {"holder hand", {.name = "NoMag", .holderHand = false},
         "Attention! There is no left holder hand position socket for :NoMag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigStage s;
        PlayerController* pc = s.Shooter({c.spec});
        // Capturing starts after the shooter is built and before its first frame, in which the
        // warnings are written.
        engine::LogCapture log;
        s.tw.Frame();
        EXPECT_TRUE(log.Contains(c.warning, engine::LogLevel::Warning));
        // The count guards against a missing part setting off further warnings about parts that
        // are there.
        EXPECT_EQ(log.Lines().size(), 1u) << "only the missing one is reported";
        // Without a muzzle the shot is still counted, nothing is made.
        pc->Shoot();
        s.tw.Frame();
        // One of the default 30 is spent even where no bullet can leave.
        EXPECT_EQ(pc->curBullets, 29);
        EXPECT_EQ(s.Count("TestBullet"), c.spec.fireSocket ? 1 : 0);
    }
}

TEST(WeaponRig, AutomaticFireFollowsTheRateAndARateOfZeroFiresOncePerPress) {
    struct Case {
        int fireRate;
        bool triggerMode;
        int shotsInASecond;  // holding the button
    };
    // At 600 a minute the held button gives ten shots in the second, and one when not automatic.
    // The rates 0 and -5 both give a single shot although automatic is set, so a negative rate
    // behaves as none.
    const Case cases[] = {{0, true, 1}, {600, true, 10}, {600, false, 1}, {-5, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fireRate << (c.triggerMode ? " automatic" : " single"));
        RigStage s;
        PlayerController* pc = s.Shooter({{.fireRate = c.fireRate, .triggerMode = c.triggerMode}});
        s.tw.Frame();
        s.input.MouseDown(engine::MouseButton::Left, {0, 0});
        s.tw.Frames(60);
        s.input.MouseUp(engine::MouseButton::Left, {0, 0});
        // Gives the release time to reach the controller, which has to clear both its own flag and
        // the animator's.
        s.tw.Frames(2);
        // Automatic fire may gain or lose a shot at the edges of the second; a single shot must be
        // exact.
        EXPECT_NEAR(30 - pc->curBullets, c.shotsInASecond, c.shotsInASecond > 1 ? 1 : 0);
        EXPECT_FALSE(pc->firing);
        EXPECT_FALSE(s.Gun()->GetBool("Firing"));
    }
}

TEST(WeaponRig, AnEmptyMagazineRefusesUntilReloadedAndTheHandsFetchTheNext) {
    RigStage s;
    // Three rounds at ten a second are gone well within the 60 frames the button is held.
    PlayerController* pc = s.Shooter({{.bulletsInHolder = 3, .fireRate = 600}});
    s.tw.Frame();
    s.input.MouseDown(engine::MouseButton::Left, {0, 0});
    s.tw.Frames(60);
    EXPECT_EQ(pc->curBullets, 0);
    EXPECT_FALSE(s.Gun()->GetBool("HasBullets"));
    EXPECT_FALSE(pc->firing) << "the last round lets go of the trigger";
    s.input.MouseUp(engine::MouseButton::Left, {0, 0});
    s.tw.Frame();
    // Called directly, past the input, to show that the refusal lies in Shoot() itself.
    pc->Shoot();
    EXPECT_EQ(pc->curBullets, 0) << "nothing to fire";

    // Triggers are compared with the count before, so earlier ones do not matter.
    const int reloadsBefore = s.Gun()->TriggerCount("Reload");
    pc->Reload();
    EXPECT_EQ(pc->curBullets, 3);
    EXPECT_EQ(s.Gun()->TriggerCount("Reload"), reloadsBefore + 1);
    EXPECT_TRUE(s.Gun()->GetBool("HasBullets"));
    EXPECT_EQ(s.Label(s.ui->bulletCount), "3");
    EXPECT_EQ(s.hands->curState, Tarvik::AnimationStates::reloading);
    // Reload() changes the state at once, but the hand goals follow in the next frame.
    s.tw.Frame();
    EXPECT_EQ(s.hands->animator->leftHandGoal, s.pc->weapons[0]->GetLeftHolderHand()) << "the left hand on the magazine";

    // The gun's animation says the reload is over: back to the fore-grip.
    engine::LogCapture log;
    // The event passes through the gun's listener, which logs it and puts the hands back to
    // aiming. No frame runs in between, so this happens within the call.
    s.Gun()->SendEvent("ReloadingEnded");
    EXPECT_EQ(s.hands->curState, Tarvik::AnimationStates::aiming);
    EXPECT_TRUE(log.Contains("Reloading ended!"));
    s.tw.Frame();
    EXPECT_EQ(s.hands->animator->leftHandGoal, s.pc->weapons[0]->GetLeftHand());
}

TEST(WeaponRig, AReloadRefillsTheDrumAndStopsItTurning) {
    RigStage s;
    PlayerController* pc = s.Shooter({{.name = "Revolver", .fireRate = 60, .triggerMode = false, .drum = 7}});
    s.tw.Frame();
    pc->Shoot();
    // One frame over the second between shots, so the drum has settled on its first chamber and
    // the next shot is accepted.
    s.tw.Frames(61);
    pc->Shoot();
    // A third of the second turn is done: about 51 + 17 = 68 degrees.
    s.tw.Frames(20);  // mid-turn
    pc->Reload();
    EXPECT_EQ(pc->curIndex, 0);
    for (const auto& b : pc->bullets) EXPECT_TRUE(b->ActiveSelf());
    // Checked before a frame has run: the reload itself puts the drum back.
    EXPECT_NEAR(Roll(pc->bulletsHolder->GetTransform()), 0, 1e-3f);
    s.tw.Frame();
    // Checked again after a frame, because a turn still in progress would move the drum away from
    // zero.
    EXPECT_NEAR(Roll(pc->bulletsHolder->GetTransform()), 0, 1e-3f) << "the turn stops for the reload";
    EXPECT_TRUE(pc->readyToFire);
    // Full means the seven cartridges, not the 30 of the spec's default.
    EXPECT_EQ(pc->curBullets, 7);
}

TEST(WeaponRig, ListenerWithoutAShooterWarns) {
    RigStage s;
    // The gun has no shooter above it, so the listener finds no controller to pass the events to.
    SceneObject* gun = s.tw.Create("LooseGun");
    auto* anim = gun->AddComponent<engine::Animator>();
    gun->AddComponent<Tarvik::WeaponAnimationListener>();
    s.tw.Frame();
    engine::LogCapture log;
    anim->SendEvent("HolderChanged");
    anim->SendEvent("ReloadingEnded");
    // Both messages are still logged; the lack of a controller adds a warning and does not silence
    // the events.
    EXPECT_TRUE(log.Contains("Holder changed!", engine::LogLevel::Message));
    EXPECT_TRUE(log.Contains("No player controller geted!", engine::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("Reloading ended!", engine::LogLevel::Message));
}

TEST(WeaponRig, SwitchingStopsAtTheEndsOfTheList) {
    struct Step {
        char key;         // 'Q' previous, 'E' next
        int expected;     // weapon in hand after it
    };
    // The first Q is pressed at the start of the list, the third E and the last Q at its two ends;
    // in those steps the weapon stays as it is and does not wrap round.
    const Step steps[] = {{'Q', 0}, {'E', 1}, {'E', 2}, {'E', 2}, {'Q', 1}, {'Q', 0}, {'Q', 0}};
    RigStage s;
    PlayerController* pc = s.Shooter({{.name = "Rifle"},
                                      {.name = "Revolver", .fireRate = 60, .triggerMode = false, .drum = 7},
                                      {.name = "Beamer", .bulletsInHolder = 0, .barrelSize = 2, .fireRate = 0}});
    s.tw.Frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.key << " to " << step.expected);
        s.input.TapKey(step.key == 'Q' ? engine::Key::Q : engine::Key::E);
        s.tw.Frames(2);  // the press, then its release
        EXPECT_EQ(pc->curWeapon, step.expected);
        // Exactly one weapon is active after a step, also when the key changed nothing.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->weapons[static_cast<std::size_t>(i)]->Object().ActiveSelf(), i == step.expected);
        EXPECT_EQ(s.Label(s.ui->weaponName), pc->weapons[static_cast<std::size_t>(step.expected)]->Object().Name());
        // The label counts from one: index 1 reads "#2".
        EXPECT_EQ(s.Label(s.ui->weaponIndex), engine::Str("#", step.expected + 1));
        EXPECT_EQ(pc->laser, step.expected == 2);
        // The hands must take the new weapon's grip, or they would go on reaching for a holstered
        // gun.
        EXPECT_EQ(s.hands->rightHand, pc->weapons[static_cast<std::size_t>(step.expected)]->GetRightHand());
    }
}

TEST(WeaponRig, SwitchingAwayEndsABeamThatIsOut) {
    RigStage s;
    // The second weapon is a plain default rifle, there to be switched to.
    PlayerController* pc = s.Shooter({{.name = "Beamer", .bulletsInHolder = 0, .barrelSize = 2, .fireRate = 0}, {}});
    s.tw.Frame();
    pc->Shoot();
    // Copied before the switch, since the controller's own reference may change with it.
    const engine::ObjectRef beam = pc->bulletInstance;
    ASSERT_TRUE(beam.Alive());
    pc->NextWeapon();
    // The beam is looked at after a frame, in which its destruction has taken effect.
    s.tw.Frame();
    EXPECT_FALSE(beam.Alive());
}

TEST(WeaponRig, TheHandsFollowTheSocketsOfTheState) {
    struct Case {
        Tarvik::AnimationStates state;
        bool holder;        // a magazine socket exists
        const char* left;   // the left hand's goal
    };
    // Reloading without a magazine socket leaves the left hand on the fore-grip, so it still has a
    // goal. The right hand keeps the grip in all three cases.
    const Case cases[] = {
        {Tarvik::AnimationStates::aiming, true, "ForeGrip"},
        {Tarvik::AnimationStates::reloading, true, "Magazine"},
        {Tarvik::AnimationStates::reloading, false, "ForeGrip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.state) << c.holder);
        RigStage s;
        s.Shooter({{.holderHand = c.holder}});
        engine::LogCapture quiet;  // the missing magazine socket is reported
        s.tw.Frame();
        // Set directly, without Reload(), so the result depends on the state and the sockets
        // alone.
        s.hands->curState = c.state;
        // The goals are worked out anew in this frame from the state just set.
        s.tw.Frame();
        const engine::Animator* body = s.hands->animator.Get();
        ASSERT_TRUE(body->leftHandGoal.Alive());
        EXPECT_EQ(body->leftHandGoal->Name(), c.left);
        ASSERT_TRUE(body->rightHandGoal.Alive());
        EXPECT_EQ(body->rightHandGoal->Name(), "Grip");
    }
}

TEST(WeaponRig, TheRigBulletPushesWhatItHitsAndGoes) {
    struct Case {
        const char* name;
        // Measured to the near face; the crate's centre lies half a metre further, as it is one
        // metre deep.
        float distance;   // to the crate's face; 0: no crate
        bool pushed;
        // For the far crate the ray reaches 2.5 n + 3.75 m after n frames, which passes 20 m at n
        // = 7.
        int lifeFrames;   // frames the bullet lives
    };
    const Case cases[] = {
        {"far crate", 20, true, 7},        // 150 m/s: 2.5 m a frame, the ray 3.75 m ahead
        {"point blank", 1, true, 1},      // hit on its first frame
        {"nothing there", 0, false, 61},  // gone a second after its first frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigStage s;
        SceneObject* crate = c.distance > 0 ? s.Box({0, 0, c.distance + 0.5f}, {1, 1, 1}, 0.5f) : nullptr;
        s.tw.Frame();  // the crate joins the simulation
        SceneObject* bullet = s.tw->Instantiate("TestBullet", {0, 0, 0}, engine::IdentityQuat());
        ASSERT_NE(bullet, nullptr);
        // The bullet destroys itself, so its life is followed through a reference; the plain
        // pointer must not be used after the loop.
        const engine::ObjectRef ref = bullet->Ref();
        int frames = 0;
        while (ref.Alive() && frames < 200) {
            s.tw.Frame();
            ++frames;
        }
        EXPECT_NEAR(frames, c.lifeFrames, 1);
        // A few frames let the push show up in the crate's velocity.
        s.tw.Frames(3);
        if (crate) {
            const Vec3 v = crate->GetComponent<engine::Rigidbody>()->Velocity();
            EXPECT_GT(v.z, 0.01f) << "pushed along the flight";
            EXPECT_EQ(s.Count("TestImpact"), 1);
            // Together with the three frames above this passes the second an impact lives.
            s.tw.Frames(61);
            EXPECT_EQ(s.Count("TestImpact"), 0) << "the impact goes after a second";
        } else {
            // A bullet that merely runs out of time leaves no impact behind.
            EXPECT_EQ(s.Count("TestImpact"), 0);
        }
    }
}

TEST(WeaponRig, TheRigBeamPushesAndHidesItsImpactWhenItTouchesNothing) {
    RigStage s;
    // The centre at 10.5 puts the near face at 10 m, where the impact is expected.
    SceneObject* crate = s.Box({0, 0, 10.5f}, {1, 1, 1}, 2);
    s.tw.Frame();
    SceneObject* beam = s.tw->Instantiate("TestBeam", {0, 0, 0}, engine::IdentityQuat());
    auto* laser = beam->GetComponent<Tarvik::StandartLaser>();
    auto* line = beam->GetComponent<engine::LineRenderer>();
    s.tw.Frames(2);
    // The same impact object is looked at through the rest of the test: the beam hides it and
    // shows it again, so the pointer stays good.
    SceneObject* impact = laser->impactInstance.Get();
    ASSERT_NE(impact, nullptr);
    EXPECT_TRUE(impact->ActiveSelf());
    // The crate has begun to move off.
    EXPECT_NEAR(impact->GetTransform().Position().z, 10, 0.02f);
    EXPECT_EQ(line->GetPosition(1), impact->GetTransform().Position()) << "the line stops where it hits";
    // Half a second of contact, since the beam pushes a little at a time and the crate weighs 2
    // kg.
    s.tw.Frames(30);
    EXPECT_GT(crate->GetComponent<engine::Rigidbody>()->Velocity().z, 0.1f);

    // A quarter turn about the vertical swings the beam from Z to X, so its free end is read on X
    // below.
    beam->GetTransform().SetEulerAngles({0, 90, 0});  // aimed past it, at nothing
    s.tw.Frame();
    EXPECT_FALSE(impact->ActiveSelf()) << "nothing touched: no impact";
    // With nothing hit the line runs to its full length.
    EXPECT_NEAR(line->GetPosition(1).x, laser->maxLength, 1e-2f);
    beam->GetTransform().SetEulerAngles({0, 0, 0});
    // The crate has been drifting since it was pushed, so it is stopped and put back before the
    // beam returns to it.
    crate->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 0});
    crate->GetTransform().SetPosition({0, 0, 10.5f});
    s.tw.Frames(2);
    EXPECT_TRUE(impact->ActiveSelf()) << "back on target";
}

TEST(WeaponRig, MuzzleFlashesDrawOnlyFromTheCosmeticStream) {
    // Plays five frames with or without flashes and returns the next number of the match's random
    // stream. Both runs use seed 7, so that number depends on how many draws were made before it.
    auto gameplayDraw = [](bool withFlashes) {
        testing_support::TestWorld tw{{.seed = 7, .withContent = false}};
        // Both start outside the possible range, so the first flash replaces them.
        float smallest = 10, largest = 0;
        if (withFlashes)
            for (int i = 0; i < 20; ++i) {
                SceneObject* o = tw.Create("Flash");
                o->GetTransform().SetLocalScale({2, 2, 2});
                // Looping keeps the flashes drawing new values over the frames, which gives them
                // more chances to disturb the match's stream.
                o->AddComponent<Tarvik::MuzzleflashRandom>()->loop = true;
            }
        tw.Frames(5);
        for (auto* f : tw->FindObjectsOfType<Tarvik::MuzzleflashRandom>()) {
            EXPECT_EQ(f->startScale, Vec3(2)) << "the authored scale is the start";
            const float x = f->GetTransform().LocalScale().x;
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
        if (withFlashes) {
            // The scale varies by a fifth either way: 2 * 0.8 = 1.6 and 2 * 1.2 = 2.4, with a
            // little room for rounding.
            EXPECT_GE(smallest, 1.6f - 1e-4f);
            EXPECT_LE(largest, 2.4f + 1e-4f);
            // Without this, flashes that drew nothing at all would pass the test.
            EXPECT_GT(largest - smallest, 0.1f) << "they differ";
        }
        return tw->GetRandom().Value();
    };
    // A single draw taken from the match's stream by a flash would shift the sequence, and the two
    // numbers would differ.
    EXPECT_EQ(gameplayDraw(true), gameplayDraw(false));
}

}  // namespace
}  // namespace game_tests
