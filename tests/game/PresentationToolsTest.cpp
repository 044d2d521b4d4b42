// The presentation tools: the staged headshot's keys, its slow-motion ramp and camera
// glide, the intro shown one object at a time, position copying and auto-rotation, and
// the demonstration scene that puts them together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/tools/AutoRotation.h"
#include "game/tools/CopyPosition.h"
#include "game/tools/DemoGameManager.h"
#include "game/tools/IntroAnimator.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Quat;
using engine::Vec3;

float DegreesBetween(const Quat& a, const Quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

// A headshot stage built in code: a shooter with animators on itself and a hidden
// child, a free head to knock, a camera and its socket, and the hidden props.
struct HeadshotStage {
    explicit HeadshotStage(float frameTime = 1.0f / 60)
        : tw({.frameTime = frameTime, .withContent = false, .withPhysics = true}) {
        tw->AddSystem(&input);
        tw->SetService(&input);
        auto hidden = [this](const char* name) {
            engine::SceneObject* o = tw.Create(name);
            o->SetActive(false);
            return o;
        };
        enemy1 = hidden("Enemy1");
        enemy2 = hidden("Enemy2");
        bullet = hidden("Bullet");
        hitFx = hidden("HitFX");
        healthBar = tw.Create("HealthBar");

        shooter = tw.Create("Shooter");
        animators.push_back(shooter->AddComponent<engine::Animator>());
        engine::SceneObject* arm = tw.Create("Arm", &shooter->GetTransform());
        animators.push_back(arm->AddComponent<engine::Animator>());
        arm->SetActive(false);  // stopped as well, in case it comes back

        engine::SceneObject* headObject = tw.Create("Head");
        headObject->GetTransform().SetPosition({0, 1.7f, 10});
        headObject->AddComponent<engine::SphereCollider>();
        head = headObject->AddComponent<engine::Rigidbody>();
        head->SetMass(5);
        head->SetUseGravity(false);

        hitPos = tw.Create("HitPos");
        hitPos->GetTransform().SetPositionAndRotation({0, 1.7f, 9}, engine::QuatFromEuler({-20, 35, 0}));

        camera = tw.Create("Camera");
        camera->GetTransform().SetPositionAndRotation({0, 3, -6}, engine::QuatFromEuler({15, 0, 0}));
        socket = tw.Create("CameraSocket");
        socket->GetTransform().SetPositionAndRotation({2.5f, 1.8f, 8.2f}, engine::QuatFromEuler({5, -70, 0}));

        demo = tw.Create("Demo")->AddComponent<DemoGameManager>();
        demo->enemy1 = enemy1->Ref();
        demo->enemy2 = enemy2->Ref();
        demo->bullet = bullet->Ref();
        demo->HitFX = hitFx->Ref();
        demo->HealthBar = healthBar->Ref();
        demo->Player = shooter->Ref();
        demo->Head = engine::Handle<engine::Rigidbody>(head);
        demo->HitPos = hitPos->Ref();
        demo->Camera = camera->Ref();
        demo->CameraSocket = socket->Ref();
        tw.Frame();
    }
    ~HeadshotStage() {
        tw->RemoveSystem(&input);
        tw->SetService<engine::Input>(nullptr);
    }
    void Press(engine::Key key) {
        input.TapKey(key);
        tw.Frame();
    }
    const engine::Clock& Clock() { return tw->GetClock(); }

    testing_support::TestWorld tw;
    engine::Input input;
    engine::SceneObject *enemy1, *enemy2, *bullet, *hitFx, *healthBar, *shooter, *hitPos, *camera, *socket;
    std::vector<engine::Animator*> animators;
    engine::Rigidbody* head = nullptr;
    DemoGameManager* demo = nullptr;
};

TEST(DemoGameManager, KeyOneBringsInTheFirstEnemyAndNothingElse) {
    HeadshotStage s;
    s.Press(engine::Key::Digit3);  // not a key of the demo
    EXPECT_FALSE(s.enemy1->ActiveSelf());
    s.Press(engine::Key::Digit1);
    EXPECT_TRUE(s.enemy1->ActiveSelf());
    EXPECT_FALSE(s.enemy2->ActiveSelf()) << "no key shows the second enemy";
    EXPECT_FALSE(s.bullet->ActiveSelf());
    EXPECT_TRUE(s.healthBar->ActiveSelf());
    EXPECT_FALSE(s.demo->SlowMotionRunning());
    s.tw.Frames(120);
    EXPECT_EQ(s.Clock().timeScale, 1) << "key 1 stages no shot";
    // Held down, the key acts once: its press, not its state.
    s.enemy1->SetActive(false);
    s.input.KeyDown(engine::Key::Digit1);
    s.tw.Frame();
    s.enemy1->SetActive(false);
    s.tw.Frames(5);
    EXPECT_FALSE(s.enemy1->ActiveSelf());
}

TEST(DemoGameManager, KeyTwoStopsTheShooterHidesTheBarKnocksTheHeadAndShowsTheShot) {
    HeadshotStage s;
    s.Press(engine::Key::Digit2);
    for (engine::Animator* a : s.animators) EXPECT_FALSE(a->Enabled()) << a->Name();
    EXPECT_FALSE(s.healthBar->ActiveSelf());
    EXPECT_TRUE(s.bullet->ActiveSelf());
    EXPECT_TRUE(s.hitFx->ActiveSelf());
    EXPECT_FALSE(s.enemy1->ActiveSelf()) << "the shot does not bring the enemy in";
    EXPECT_TRUE(s.demo->SlowMotionRunning());
    s.tw.Frame();  // the impulse shows in the velocity after the physics step
    const Vec3 along = s.hitPos->GetTransform().Forward();
    const Vec3 v = s.head->Velocity();
    EXPECT_NEAR(glm::length(v), DemoGameManager::kHeadImpulse / s.head->Mass(), 0.3f);
    EXPECT_GT(glm::dot(glm::normalize(v), along), 0.999f) << "pushed along the hit position's forward axis";
}

// The ramp and the glide run on real frame time, so they take the same real seconds at
// any frame rate while the game clock slows and stops under them.
TEST(DemoGameManager, TheShotSlowsTheSceneToAStandstillAndTheCameraEndsOnItsSocket) {
    for (const float frameTime : {1.0f / 60, 1.0f / 30, 1.0f / 20}) {
        SCOPED_TRACE("frame time " + std::to_string(frameTime));
        HeadshotStage s(frameTime);
        s.tw.Frames(7);
        s.input.TapKey(engine::Key::Digit2);
        s.tw.Frame();
        const double shotGame = s.Clock().gameTime;
        const Vec3 cameraStart = s.camera->GetTransform().Position();

        double rampGame = -1, rampReal = -1, frozenReal = -1, cameraReal = -1, cameraDoneReal = -1;
        float scaleBeforeCamera = -1, scaleAtCamera = -1, lastScale = 1;
        bool rose = false;
        for (int frame = 0; frame < 400 && cameraDoneReal < 0; ++frame) {
            s.tw.Frame();
            const engine::Clock& c = s.Clock();
            // The scale set in a frame governs the next frame's game time; the ramp
            // begins in the frame that first sets it below 1.
            if (rampReal < 0 && c.timeScale < 1) {
                rampGame = c.gameTime;
                rampReal = c.realTime;
            }
            if (c.timeScale > lastScale) rose = true;
            if (frozenReal < 0 && c.timeScale == 0) frozenReal = c.realTime;
            if (cameraReal < 0 && s.camera->GetTransform().Position() != cameraStart) {
                cameraReal = c.realTime;
                scaleBeforeCamera = lastScale;
                scaleAtCamera = c.timeScale;
            }
            if (cameraReal >= 0 && !s.demo->CameraMoving()) cameraDoneReal = c.realTime;
            lastScale = c.timeScale;
        }
        ASSERT_GE(rampReal, 0) << "the time scale never dropped";
        EXPECT_NEAR(rampGame - shotGame, DemoGameManager::kSlowMotionDelay, frameTime + 1e-4)
            << "the ramp starts 0.8 s of game time after the key";
        ASSERT_GE(frozenReal, 0) << "the scene never stood still";
        // Half a second of real time, give or take the first frame (stepped twice:
        // after its wait and again at its end) and the last.
        EXPECT_NEAR(frozenReal - rampReal, 0.5, 3 * frameTime + 1e-4);
        EXPECT_FALSE(rose) << "the time scale only goes down";
        EXPECT_FALSE(s.demo->SlowMotionRunning());

        ASSERT_GE(cameraReal, 0) << "the camera never moved";
        EXPECT_GE(scaleBeforeCamera, DemoGameManager::kCameraStartScale) << "the camera set off early";
        EXPECT_LT(scaleAtCamera, DemoGameManager::kCameraStartScale);
        EXPECT_LE(cameraReal, frozenReal) << "the glide starts before the standstill";
        ASSERT_GE(cameraDoneReal, 0) << "the glide never ended";
        EXPECT_NEAR(cameraDoneReal - cameraReal, 1 / DemoGameManager::kCameraSpeed, 2 * frameTime + 1e-4);
        // It ends on the socket's pose exactly, long after everything else stopped.
        EXPECT_EQ(s.camera->GetTransform().Position(), s.socket->GetTransform().Position());
        EXPECT_EQ(s.camera->GetTransform().Rotation(), s.socket->GetTransform().Rotation());
        EXPECT_EQ(s.Clock().timeScale, 0);
        const double frozenGame = s.Clock().gameTime;
        s.tw.Frames(30);
        EXPECT_EQ(s.Clock().gameTime, frozenGame);
        EXPECT_EQ(s.camera->GetTransform().Position(), s.socket->GetTransform().Position()) << "and stays there";
    }
}

TEST(DemoGameManager, TheGlideBlendsFromWhereTheCameraWasToTheSocket) {
    HeadshotStage s;
    const Vec3 from = s.camera->GetTransform().Position();
    const Quat fromRotation = s.camera->GetTransform().Rotation();
    const Vec3 to = s.socket->GetTransform().Position();
    const Quat toRotation = s.socket->GetTransform().Rotation();
    s.Press(engine::Key::Digit2);
    while (!s.demo->CameraMoving() && s.Clock().frameCount < 600) s.tw.Frame();
    ASSERT_TRUE(s.demo->CameraMoving());
    const float total = DegreesBetween(fromRotation, toRotation);
    for (int frame = 0; frame < 600 && s.demo->CameraMoving(); ++frame) {
        // Position and rotation move together, each the same share of its way.
        const engine::Transform& t = s.camera->GetTransform();
        const float share = glm::length(t.Position() - from) / glm::length(to - from);
        EXPECT_NEAR(glm::length(t.Position() - glm::mix(from, to, share)), 0, 1e-3f) << "off the straight line";
        EXPECT_NEAR(DegreesBetween(fromRotation, t.Rotation()), share * total, 0.05f);
        s.tw.Frame();
    }
    EXPECT_FALSE(s.demo->CameraMoving()) << "the glide never ended";
}

TEST(DemoGameManager, WithoutAKeyboardNothingIsStaged) {
    HeadshotStage s;
    s.tw->RemoveSystem(&s.input);
    s.tw->SetService<engine::Input>(nullptr);  // a phone: no keys to read
    s.tw.Frames(10);
    EXPECT_FALSE(s.enemy1->ActiveSelf());
    EXPECT_TRUE(s.healthBar->ActiveSelf());
    EXPECT_EQ(s.Clock().timeScale, 1);
}

// ---- the intro ----

struct IntroStage {
    IntroStage() {
        root = tw.Create("Intro");
        root->SetActive(false);
        for (const char* name : {"Title", "Logo", "Studio"}) shown.push_back(tw.Create(name));  // authored visible
        intro = root->AddComponent<IntroAnimator>();
        intro->IntroObjects = {shown[0]->Ref(), engine::ObjectRef(), shown[1]->Ref(), shown[2]->Ref()};
    }
    // Which of the three is showing: its index, -1 for none, -2 for more than one.
    int Showing() const {
        int which = -1;
        for (int i = 0; i < 3; ++i)
            if (shown[i]->ActiveSelf()) which = which == -1 ? i : -2;
        return which;
    }
    // The index shown at each frame for `seconds` of game time.
    std::vector<std::pair<double, int>> Record(float seconds) {
        std::vector<std::pair<double, int>> out;
        const double until = tw->GetClock().gameTime + seconds;
        while (tw->GetClock().gameTime < until) {
            tw.Frame();
            out.emplace_back(tw->GetClock().gameTime, Showing());
        }
        return out;
    }

    testing_support::TestWorld tw{{.withContent = false}};
    engine::SceneObject* root = nullptr;
    std::vector<engine::SceneObject*> shown;
    IntroAnimator* intro = nullptr;
};

// When each index was first and last seen alone, on game time.
struct Span {
    double first = -1, last = -1;
};
std::vector<Span> Spans(const std::vector<std::pair<double, int>>& frames) {
    std::vector<Span> spans(3);
    for (const auto& [t, i] : frames) {
        if (i < 0) continue;
        if (spans[i].first < 0) spans[i].first = t;
        spans[i].last = t;
    }
    return spans;
}

TEST(IntroAnimator, ShowsEachObjectAloneForTheDelayThenHidesThemAll) {
    IntroStage s;
    s.tw.Frame();
    EXPECT_EQ(s.Showing(), -2) << "nothing happens before the intro is active";
    const double start = s.tw->GetClock().gameTime;
    s.root->SetActive(true);
    EXPECT_EQ(s.Showing(), 0) << "the first one shows at once, the others hidden";
    const auto frames = s.Record(2.0f);
    for (const auto& [t, i] : frames) ASSERT_NE(i, -2) << "two shown together at " << t;
    const std::vector<Span> spans = Spans(frames);
    const double frame = 1.0 / 60;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(s.shown[i]->Name());
        ASSERT_GE(spans[i].first, 0) << "never shown";
        // Shown from i x 0.5 s to (i + 1) x 0.5 s after the start (the first from before
        // the first frame); each wait ends in the first frame that reaches it.
        if (i > 0) {
            EXPECT_NEAR(spans[i].first - start, 0.5 * i, (i + 1) * frame + 1e-6);
        }
        EXPECT_NEAR(spans[i].last - start, 0.5 * (i + 1), (i + 2) * frame + 1e-6);
    }
    EXPECT_EQ(frames.back().second, -1) << "all hidden at the end";
    EXPECT_FALSE(s.intro->Playing());
}

TEST(IntroAnimator, BecomingActiveAgainStartsOverFromTheFirst) {
    IntroStage s;
    s.root->SetActive(true);
    s.Record(0.75f);
    ASSERT_EQ(s.Showing(), 1);
    s.root->SetActive(false);  // stops the intro where it was
    s.tw.Frames(60);
    EXPECT_EQ(s.Showing(), 1) << "left as it was";
    s.root->SetActive(true);
    EXPECT_EQ(s.Showing(), 0) << "started over";
    const std::vector<Span> spans = Spans(s.Record(1.8f));
    EXPECT_NEAR(spans[2].last - spans[0].first, 1.5, 3.0 / 60 + 1e-6);

    EXPECT_EQ(s.Showing(), -1);

    // Switching only the component off and on starts it over too, and only once: its
    // routine outlives a disabled component, so the one halfway through must go.
    s.intro->SetEnabled(false);
    s.intro->SetEnabled(true);
    s.Record(0.75f);
    ASSERT_EQ(s.Showing(), 1);
    s.intro->SetEnabled(false);
    s.intro->SetEnabled(true);
    EXPECT_EQ(s.Showing(), 0);
    const auto frames = s.Record(1.6f);
    for (const auto& [t, i] : frames) ASSERT_NE(i, -2) << "two intros over each other at " << t;
    EXPECT_EQ(frames.back().second, -1);
}

// ---- following and spinning ----

TEST(CopyPosition, FollowsTheTargetOnTheChosenAxesOnly) {
    struct Case {
        const char* what;
        bool x, y, z;
        Vec3 expected;  // follower at (1, 2, 3), target ends at (10, 20, 30)
    };
    const std::vector<Case> cases = {
        {"height only", false, true, false, {1, 20, 3}},
        {"ground plane", true, false, true, {10, 2, 30}},
        {"x only", true, false, false, {10, 2, 3}},
        {"all", true, true, true, {10, 20, 30}},
        {"none", false, false, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        testing_support::TestWorld tw({.withContent = false});
        engine::SceneObject* target = tw.Create("Target");
        engine::SceneObject* parent = tw.Create("Parent");  // world positions, whatever the parent
        parent->GetTransform().SetPositionAndRotation({-4, 1, 0}, engine::QuatFromEuler({0, 90, 0}));
        engine::SceneObject* follower = tw.Create("Follower", &parent->GetTransform());
        follower->GetTransform().SetPosition({1, 2, 3});
        auto* copy = follower->AddComponent<CopyPosition>();
        copy->CopyX = c.x;
        copy->CopyY = c.y;
        copy->CopyZ = c.z;
        copy->Target = target->Ref();
        for (int i = 1; i <= 10; ++i) {
            target->GetTransform().SetPosition(Vec3(1, 2, 3) * static_cast<float>(i));
            tw.Frame();
        }
        const Vec3 at = follower->GetTransform().Position();
        EXPECT_NEAR(glm::length(at - c.expected), 0, 1e-4f) << c.what << ": at " << at.x << " " << at.y << " " << at.z;
    }
}

TEST(CopyPosition, WithoutATargetItStaysPut) {
    testing_support::TestWorld tw({.withContent = false});
    engine::SceneObject* target = tw.Create("Target");
    engine::SceneObject* follower = tw.Create("Follower");
    follower->GetTransform().SetPosition({1, 2, 3});
    auto* copy = follower->AddComponent<CopyPosition>();
    copy->CopyX = copy->CopyY = copy->CopyZ = true;
    tw.Frames(3);
    EXPECT_EQ(follower->GetTransform().Position(), Vec3(1, 2, 3));
    copy->Target = target->Ref();
    tw.Frame();
    tw->Destroy(target);  // the target goes
    tw.Frame();
    follower->GetTransform().SetPosition({5, 5, 5});
    tw.Frames(3);
    EXPECT_EQ(follower->GetTransform().Position(), Vec3(5, 5, 5));
}

TEST(AutoRotation, SpinsAboutItsOwnAxesAtItsRateOnGameTime) {
    struct Case {
        const char* what;
        Vec3 angles;      // degrees per second
        Vec3 start;       // its starting rotation, Euler degrees
        float timeScale;
        Vec3 axis;        // the own axis it should have turned about
        float degrees;    // after one real second
    };
    const std::vector<Case> cases = {
        {"yaw", {0, 90, 0}, {0, 0, 0}, 1, {0, 1, 0}, 90},
        {"about its own up, tilted", {0, 60, 0}, {90, 0, 0}, 1, {0, 1, 0}, 60},
        {"about its own right, turned", {-45, 0, 0}, {0, 120, 0}, 1, {1, 0, 0}, -45},
        {"half speed at half the time scale", {0, 0, 100}, {0, 30, 0}, 0.5f, {0, 0, 1}, 50},
        {"frozen game", {0, 200, 0}, {10, 0, 0}, 0, {0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        testing_support::TestWorld tw({.withContent = false});
        engine::SceneObject* o = tw.Create("Spinner");
        const Quat start = engine::QuatFromEuler(c.start);
        o->GetTransform().SetRotation(start);
        o->AddComponent<AutoRotation>()->RotationAngles = c.angles;
        tw->SetTimeScale(c.timeScale);
        tw.Frames(60);
        const Quat expected = start * engine::AngleAxis(c.degrees, c.axis);
        EXPECT_LT(DegreesBetween(o->GetTransform().Rotation(), expected), 0.05f) << c.what;
    }
}

// ---- the demonstration scene ----

TEST(HeadshotDemo, TheSceneLoadsCleanAndPlaysTheWholeShow) {
    engine::LogCapture log;
    testing_support::TestWorld tw({.withPhysics = true});
    engine::Input input;
    tw->AddSystem(&input);
    tw->SetService(&input);
    ASSERT_TRUE(tw->LoadSceneNow("HeadshotDemo"));
    tw.Frame();
    for (const engine::LogLine& l : log.Lines())
        EXPECT_EQ(l.level, engine::LogLevel::Message) << "on loading: " << l.text;

    DemoGameManager* demo = tw->FindObjectOfType<DemoGameManager>();
    ASSERT_NE(demo, nullptr);
    for (const auto& [what, ref] : std::vector<std::pair<const char*, engine::ObjectRef>>{
             {"enemy1", demo->enemy1}, {"enemy2", demo->enemy2}, {"bullet", demo->bullet},
             {"camera socket", demo->CameraSocket}, {"camera", demo->Camera}, {"health bar", demo->HealthBar},
             {"player", demo->Player}, {"hit position", demo->HitPos}, {"hit effect", demo->HitFX}})
        EXPECT_NE(ref.Get(), nullptr) << what << " is not set";
    ASSERT_NE(demo->Head.Get(), nullptr);
    EXPECT_FALSE(demo->Player.Get()->GetComponentsInChildren<engine::Animator>().empty())
        << "the shooter has an animation to stop";
    EXPECT_FALSE(demo->enemy1.Get()->ActiveSelf()) << "the first enemy waits for key 1";
    EXPECT_FALSE(demo->bullet.Get()->ActiveSelf());
    EXPECT_FALSE(demo->HitFX.Get()->ActiveSelf());
    EXPECT_NE(tw->FindObjectOfType<IntroAnimator>(), nullptr);
    EXPECT_NE(tw->FindObjectOfType<CopyPosition>(), nullptr);
    EXPECT_NE(tw->FindObjectOfType<AutoRotation>(), nullptr);

    // The shot knocks the head towards where the hit position points: away from the shooter.
    const Vec3 shooterAt = demo->Player.Get()->GetTransform().Position();
    const Vec3 headAt = demo->Head.Get()->GetTransform().Position();
    EXPECT_GT(glm::dot(demo->HitPos.Get()->GetTransform().Forward(), headAt - shooterAt), 0);

    tw.Seconds(2);  // the intro plays
    input.TapKey(engine::Key::Digit1);
    tw.Frame();
    EXPECT_TRUE(demo->enemy1.Get()->ActiveSelf());
    tw.Seconds(1);
    input.TapKey(engine::Key::Digit2);
    tw.Frame();
    tw.Seconds(4);  // 0.8 s, the ramp and the 2 s glide
    EXPECT_EQ(tw->GetClock().timeScale, 0);
    EXPECT_EQ(demo->Camera.Get()->GetTransform().Position(), demo->CameraSocket.Get()->GetTransform().Position());
    EXPECT_GT(glm::length(demo->Head.Get()->GetTransform().Position() - headAt), 0.02f) << "the head was knocked";
    for (const engine::LogLine& l : log.Lines())
        EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
    tw->RemoveSystem(&input);
    tw->SetService<engine::Input>(nullptr);
}

}  // namespace
