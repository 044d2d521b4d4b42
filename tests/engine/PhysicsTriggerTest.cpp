// Trigger events: exact contact (a near miss is no touch), one enter and one exit per
// pair, both objects told, and the exit when a collider goes away while inside.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/PhysicsTestSupport.h"

namespace physics_tests {
namespace {

// "<object> enter <other object>" / "... exit ..." lines, shared by every recorder.
std::vector<std::string>& Events() {
    static std::vector<std::string> log;
    return log;
}

class TriggerRecorder : public engine::Component {
public:
    Collider* lastOther = nullptr;
    void OnTriggerEnter(Collider& other) override {
        lastOther = &other;
        Events().push_back(Name() + " enter " + other.Name());
    }
    void OnTriggerExit(Collider& other) override { Events().push_back(Name() + " exit " + other.Name()); }
};

// A 2 m trigger cube at the origin and a kinematic ball that game code moves.
struct TriggerScene {
    TriggerScene() { Events().clear(); }
    ~TriggerScene() { Events().clear(); }

    SceneObject* Zone() {
        SceneObject* z = s.Box("Zone", {0, 0, 0}, {2, 2, 2});
        z->GetComponent<BoxCollider>()->SetTrigger(true);
        z->AddComponent<TriggerRecorder>();
        return z;
    }
    SceneObject* Ball(const Vec3& at, bool kinematic = true) {
        SceneObject* b = s.Sphere("Ball", at, 0.5f);
        b->AddComponent<Rigidbody>()->SetKinematic(kinematic);
        b->AddComponent<TriggerRecorder>();
        return b;
    }
    // Moves `o` from `from` to `to` over `frames` frames.
    void Sweep(SceneObject* o, const Vec3& from, const Vec3& to, int frames) {
        for (int i = 0; i <= frames; ++i) {
            o->GetTransform().SetPosition(from + (to - from) * (float(i) / float(frames)));
            s.tw.Frame();
        }
    }

    PhysicsScene s;
};

using Lines = std::vector<std::string>;
const Lines kEnter = {"Zone enter Ball", "Ball enter Zone"};
const Lines kExit = {"Zone exit Ball", "Ball exit Zone"};
Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PhysicsTrigger, EnterAndExitOnceEachOnlyOnRealContact) {
    struct Row {
        const char* name;
        Vec3 from, to;
        bool comesBack;  // then sweeps back to `from`
        Lines expected;
    };
    const Row rows[] = {
        {"straight through", {-4, 0, 0}, {4, 0, 0}, false, Join(kEnter, kExit)},
        {"through a corner", {-4, 1.2f, -1.2f}, {4, 1.2f, -1.2f}, false, Join(kEnter, kExit)},
        // 1 cm clear of the top face: the bounding boxes overlap, the shapes never touch.
        {"a near miss over the top", {-4, 1.51f, 0}, {4, 1.51f, 0}, false, {}},
        // 9 mm clear of an edge.
        {"a near miss past an edge", {-4, 1.36f, 1.36f}, {4, 1.36f, 1.36f}, false, {}},
        {"in and staying", {-4, 0, 0}, {0, 0, 0}, false, kEnter},
        {"in and back out the same side", {-4, 0, 0}, {-0.8f, 0, 0}, true, Join(kEnter, kExit)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TriggerScene t;
        t.Zone();
        SceneObject* ball = t.Ball(r.from);
        t.Sweep(ball, r.from, r.to, 80);
        if (r.comesBack) t.Sweep(ball, r.to, r.from, 40);
        t.s.tw.Frames(3);
        EXPECT_EQ(Events(), r.expected);
    }
}

TEST(PhysicsTrigger, AFallingBodyEntersAndLeaves) {
    TriggerScene t;
    t.Zone();
    SceneObject* ball = t.Ball({0, 4, 0}, false);
    t.s.tw.Seconds(0.4f);
    EXPECT_EQ(Events(), Lines{}) << "still above the zone";
    t.s.tw.Seconds(2.0f);
    EXPECT_LT(ball->GetTransform().Position().y, -2.0f);
    EXPECT_EQ(Events(), Join(kEnter, kExit));
}

TEST(PhysicsTrigger, GoingAwayInsideEndsTheContact) {
    struct Row {
        const char* name;
        std::function<void(SceneObject* zone, SceneObject* ball, TriggerScene&)> leave;
        Lines onLeave;  // delivered by the frame after `leave`
        std::function<void(SceneObject* zone, SceneObject* ball)> back;  // null: gone for good
    };
    const Row rows[] = {
        {"ball collider disabled", [](SceneObject*, SceneObject* b, TriggerScene&) {
             b->GetComponent<SphereCollider>()->SetEnabled(false);
         },
         kExit, [](SceneObject*, SceneObject* b) { b->GetComponent<SphereCollider>()->SetEnabled(true); }},
        {"zone collider disabled", [](SceneObject* z, SceneObject*, TriggerScene&) {
             z->GetComponent<BoxCollider>()->SetEnabled(false);
         },
         kExit, [](SceneObject* z, SceneObject*) { z->GetComponent<BoxCollider>()->SetEnabled(true); }},
        // An inactive object's components hear nothing, the zone still does.
        {"ball object deactivated", [](SceneObject*, SceneObject* b, TriggerScene&) { b->SetActive(false); },
         {"Zone exit Ball"}, [](SceneObject*, SceneObject* b) { b->SetActive(true); }},
        {"ball object destroyed",
         [](SceneObject*, SceneObject* b, TriggerScene& t) { t.s.tw->Destroy(b); }, kExit, nullptr},
        {"ball collider destroyed",
         [](SceneObject*, SceneObject* b, TriggerScene& t) { t.s.tw->Destroy(b->GetComponent<SphereCollider>()); },
         kExit, nullptr},
        {"zone object destroyed",
         [](SceneObject* z, SceneObject*, TriggerScene& t) { t.s.tw->Destroy(z); }, kExit, nullptr},
        // Without its Rigidbody the ball is a static collider: static pairs never report.
        {"ball loses its rigid body", [](SceneObject*, SceneObject* b, TriggerScene&) {
             b->GetComponent<Rigidbody>()->SetEnabled(false);
         },
         kExit, [](SceneObject*, SceneObject* b) { b->GetComponent<Rigidbody>()->SetEnabled(true); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TriggerScene t;
        SceneObject* zone = t.Zone();
        SceneObject* ball = t.Ball({0.3f, 0, 0});
        t.s.tw.Frames(2);
        ASSERT_EQ(Events(), kEnter);
        Events().clear();
        r.leave(zone, ball, t);
        t.s.tw.Frames(3);
        EXPECT_EQ(Events(), r.onLeave);
        if (!r.back) continue;
        Events().clear();
        r.back(zone, ball);
        t.s.tw.Frames(3);
        EXPECT_EQ(Events(), kEnter) << "back inside";
    }
}

// A trigger learns of what it overlaps from the broadphase's pairs. Things that stood
// still for a long while have left the broadphase's moving set, so a trigger that
// comes to them (made, switched on, moved there, or a body switched on inside it)
// must still find them, and a body resting asleep inside keeps touching.
TEST(PhysicsTrigger, ATriggerThatComesToAStillBodyFindsIt) {
    struct Row {
        const char* name;
        // Before the long wait: what stands there (the ball is made after it, at the
        // zone's place); after it: what comes.
        std::function<SceneObject*(TriggerScene&)> before;
        std::function<void(TriggerScene&, SceneObject* zone, SceneObject* ball)> come;
    };
    const Row rows[] = {
        {"trigger made around it", [](TriggerScene&) -> SceneObject* { return nullptr; },
         [](TriggerScene& t, SceneObject*, SceneObject*) { t.Zone(); }},
        {"trigger switched on around it",
         [](TriggerScene& t) {
             SceneObject* z = t.Zone();
             z->GetComponent<BoxCollider>()->SetEnabled(false);
             return z;
         },
         [](TriggerScene&, SceneObject* z, SceneObject*) { z->GetComponent<BoxCollider>()->SetEnabled(true); }},
        {"trigger moved onto it",
         [](TriggerScene& t) {
             SceneObject* z = t.Zone();
             z->GetTransform().SetPosition({20, 0, 0});
             return z;
         },
         [](TriggerScene&, SceneObject* z, SceneObject*) { z->GetTransform().SetPosition({0, 0, 0}); }},
        {"ball switched on inside",
         [](TriggerScene& t) {
             SceneObject* z = t.Zone();
             z->GetTransform().SetPosition({0, 0, 0});
             return z;
         },
         [](TriggerScene&, SceneObject*, SceneObject* b) { b->SetActive(true); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TriggerScene t;
        SceneObject* zone = r.before(t);
        SceneObject* ball = t.Ball({0.3f, 0, 0});
        const bool ballComes = std::string(r.name) == "ball switched on inside";
        if (ballComes) ball->SetActive(false);
        t.s.tw.Seconds(2.0f);  // long enough for the broadphase to file both as fixed
        Events().clear();
        r.come(t, zone, ball);
        t.s.tw.Frames(2);
        Lines got = Events();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (Lines{"Ball enter Zone", "Zone enter Ball"}));
    }
}

TEST(PhysicsTrigger, ABodyThatLandsAndSleepsInsideStaysInside) {
    TriggerScene t;
    t.s.Ground();
    SceneObject* zone = t.Zone();
    zone->GetTransform().SetPosition({0, 0.5f, 0});
    SceneObject* ball = t.Ball({0, 5, 0}, false);
    t.s.tw.Seconds(6.0f);
    ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_EQ(Events(), kEnter) << "entered once, and asleep on the ground it has not left";
}

TEST(PhysicsTrigger, StaticCollidersNeverReportToEachOther) {
    TriggerScene t;
    t.Zone();
    SceneObject* wall = t.s.Box("Wall", {0.5f, 0, 0}, {1, 4, 4});
    wall->AddComponent<TriggerRecorder>();
    t.s.tw.Frames(3);
    EXPECT_EQ(Events(), Lines{});
    // Give the wall a kinematic body and the pair counts.
    wall->AddComponent<Rigidbody>()->SetKinematic(true);
    t.s.tw.Frames(2);
    EXPECT_EQ(Events(), (Lines{"Zone enter Wall", "Wall enter Zone"}));
}

TEST(PhysicsTrigger, LayersThatDoNotCollideDoNotReport) {
    TriggerScene t;
    t.Zone()->SetLayer(4);
    SceneObject* ball = t.Ball({0, 0, 0});
    ball->SetLayer(5);
    t.s.physics.SetLayerCollision(4, 5, false);
    EXPECT_FALSE(t.s.physics.LayersCollide(5, 4));
    t.s.tw.Frames(3);
    EXPECT_EQ(Events(), Lines{});
    t.s.physics.SetLayerCollision(5, 4, true);
    t.s.tw.Frames(2);
    EXPECT_EQ(Events(), kEnter);
    Events().clear();
    ball->SetLayer(6);
    t.s.physics.SetLayerCollision(4, 6, false);
    t.s.tw.Frames(2);
    EXPECT_EQ(Events(), kExit);
}

TEST(PhysicsTrigger, NamesTheColliderOfABodyThatTouched) {
    TriggerScene t;
    t.Zone();
    // One kinematic body of two boxes; only the second reaches into the zone.
    SceneObject* body = t.s.Object("Body", {0, 0, 0});
    auto* left = body->AddComponent<BoxCollider>();
    left->SetCenter({-6, 0, 0});
    auto* right = body->AddComponent<BoxCollider>();
    right->SetCenter({1.2f, 0, 0});
    body->AddComponent<Rigidbody>()->SetKinematic(true);
    body->AddComponent<TriggerRecorder>();
    t.s.tw.Frames(2);
    auto* zoneRecorder = t.s.tw.world().Find("Zone")->GetComponent<TriggerRecorder>();
    EXPECT_EQ(Events(), (Lines{"Zone enter Body", "Body enter Zone"}));
    EXPECT_EQ(zoneRecorder->lastOther, right);
    EXPECT_EQ(right->AttachedRigidbody(), body->GetComponent<Rigidbody>());
}

TEST(PhysicsTrigger, OnlyActiveEnabledComponentsHear) {
    TriggerScene t;
    SceneObject* zone = t.Zone();
    zone->GetComponent<TriggerRecorder>()->SetEnabled(false);
    t.Ball({0, 0, 0});
    t.s.tw.Frames(2);
    EXPECT_EQ(Events(), Lines{"Ball enter Zone"});
}

TEST(PhysicsTrigger, ABodyWithOnlyATriggerFallsThroughWhatItReports) {
    TriggerScene t;
    SceneObject* ground = t.s.Ground();
    ground->AddComponent<TriggerRecorder>();
    SceneObject* probe = t.s.Sphere("Probe", {0, 1, 0}, 0.25f);
    probe->GetComponent<SphereCollider>()->SetTrigger(true);
    probe->AddComponent<Rigidbody>();
    probe->AddComponent<TriggerRecorder>();
    t.s.tw.Seconds(1.5f);
    EXPECT_LT(probe->GetTransform().Position().y, -2.0f) << "a trigger is no floor, and no floor holds it";
    EXPECT_EQ(Events(), (Lines{"Ground enter Probe", "Probe enter Ground", "Ground exit Probe",
                               "Probe exit Ground"}));
}

}  // namespace
}  // namespace physics_tests
