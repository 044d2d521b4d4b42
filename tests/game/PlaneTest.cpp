// The transport plane: boarding places it _distance before the drop point on a heading
// towards growing x and z, the propellers spin about their own axes, the drop comes
// once, above the drop point, starts the passenger's controls and has the roster
// generate the bots, which it never does twice; a plane without a passenger (the
// battle's) only flies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/CharactersManager.h"
#include "game/core/PlaneController.h"
#include "game/player/CharacterController3d.h"
#include "tests/game/MatchFixture.h"

namespace {

using engine::Vec3;
using testing_support::MatchFixture;
using testing_support::MatchOptions;

// Log lines containing `text`, at any level.
int CountLines(const engine::LogCapture& log, const std::string& text) {
    // A line counts once however often the text occurs in it, so a result of 1 means one matching
    // line was logged.
    return static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(),
                                          [&](const engine::LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

// Zeroing the height makes lengths and differences purely horizontal, so the plane's altitude or a
// falling passenger does not enter the distance checks.
Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

// Returns null when the plane cannot be instantiated. The position is set before the caller runs
// another frame, so the flight starts at the given point.
PlaneController* MakePlane(testing_support::TestWorld& tw, const Vec3& at) {
    engine::SceneObject* o = tw.Instantiate("Plane");
    if (!o) return nullptr;
    o->GetTransform().SetPosition(at);
    return o->GetComponent<PlaneController>();
}

// A roster that generates nothing itself, with `spare` sockets left for bots.
CharactersManager& QuietRoster(MatchFixture& m, int spare, int bots) {
    CharactersManager& r = m.roster();
    // Takes the first `spare` sockets in order, so `spare` must not exceed the size of Sockets or
    // the iterator range runs past the end. The callers here pass the same number they gave the
    // fixture.
    r.availableSockets.assign(r.Sockets.begin(), r.Sockets.begin() + spare);
    r.PlayersCount = bots;
    return r;
}

}  // namespace

TEST(Plane, BoardingPutsThePlaneDistanceBeforeTheDropPointAndTheDropComesAboveIt) {
    // Boarding draws its heading from the seeded generator, so several seeds check the geometry
    // for different headings.
    for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        engine::LogCapture log;
        MatchFixture m(MatchOptions{.sockets = 10, .needGenerate = false, .seed = seed});
        // This frame runs before QuietRoster overwrites the roster's fields, so the values set
        // there are the ones in force at the drop.
        m.tw().Frame();
        QuietRoster(m, 10, 3);
        PlaneController* plane = MakePlane(m.tw(), {0, 120, 0});
        ASSERT_NE(plane, nullptr);
        engine::SceneObject* passenger = m.tw().Instantiate("Player");
        auto* controller = passenger->GetComponent<CharacterController3d>();
        auto* body = passenger->GetComponent<engine::Rigidbody>();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(body, nullptr);

        // The height of 7 differs from the plane's 120 on purpose: a plane that took its height
        // from the drop point would fail the height check below.
        const Vec3 drop{100, 7, 50};
        plane->SetPlayer(passenger->GetTransform(), drop);
        engine::Transform& t = plane->GetTransform();
        const Vec3 heading = t.Forward();
        EXPECT_NEAR(heading.y, 0, 1e-5f) << "level flight";
        EXPECT_GE(heading.x, -1e-6f);
        EXPECT_GE(heading.z, -1e-6f);
        EXPECT_NEAR(t.Position().y, 120, 1e-4f) << "keeps its height";
        const Vec3 toDrop = Flat(drop) - Flat(t.Position());
        // 20 m is the starting _distance; at 10 m/s the drop is due after 2 s, or 120 frames,
        // which the frame counts below straddle.
        EXPECT_NEAR(glm::length(toDrop), 20, 1e-3f);
        // Degrees; a float cosine one or two steps below 1 already reads as 0.02-0.03.
        EXPECT_LT(engine::Angle(toDrop, heading), 0.1f) << "the drop point lies ahead";
        // Seated: at the socket, kinematic, not yet in control.
        EXPECT_EQ(passenger->GetTransform().Parent(), t.Find("Hold"));
        EXPECT_EQ(passenger->GetTransform().LocalPosition(), Vec3(0));
        EXPECT_TRUE(body->IsKinematic());
        EXPECT_FALSE(controller->CanInput());

        m.tw().Frames(119);  // 1.98 s at 10 m/s: 0.17 m to go
        EXPECT_FALSE(plane->_dropped);
        EXPECT_EQ(passenger->GetTransform().Parent(), t.Find("Hold")) << "rides along";
        // 121 frames in all make 20.17 m, so the plane is just past the drop point and the
        // passenger should be well within the 0.5 m allowed below.
        m.tw().Frames(2);
        ASSERT_TRUE(plane->_dropped);
        EXPECT_EQ(passenger->GetTransform().Parent(), nullptr);
        EXPECT_LT(glm::length(Flat(passenger->GetTransform().Position()) - Flat(drop)), 0.5f);
        EXPECT_FALSE(body->IsKinematic());
        EXPECT_TRUE(controller->CanInput());
        // One enemy for each of the three bots QuietRoster asked for, which shows that the drop
        // made the roster generate them.
        EXPECT_EQ(m.roster().Enemies.size(), 3u);
        EXPECT_EQ(CountLines(log, "Dropping player"), 1);
    }
}

TEST(Plane, BoardingDrawsItsHeadingFromTheMatchGenerator) {
    // Each call builds a new world, so the generator restarts from its seed. No frame is run: the
    // heading must be set by SetPlayer itself, and a bare object is passenger enough. The vector
    // is returned by value and outlives the world.
    auto heading = [](std::uint64_t seed) {
        testing_support::TestWorld tw(testing_support::TestWorldOptions{.seed = seed});
        PlaneController* plane = MakePlane(tw, {0, 100, 0});
        engine::SceneObject* passenger = tw.Create("Passenger");
        plane->SetPlayer(passenger->GetTransform(), {0, 0, 0});
        return plane->GetTransform().Forward();
    };
    // The comparison is exact, since the same seed has to repeat the same draw bit for bit.
    EXPECT_EQ(heading(7), heading(7));
    EXPECT_NE(heading(7), heading(8));
}

TEST(Plane, TheDropComesOnceHoweverLongThePlaneFliesOn) {
    engine::LogCapture log;
    MatchFixture m(MatchOptions{.sockets = 20, .needGenerate = false});
    m.tw().Frame();
    CharactersManager& roster = QuietRoster(m, 20, 4);
    PlaneController* plane = MakePlane(m.tw(), {0, 120, 0});
    engine::SceneObject* passenger = m.tw().Instantiate("Player");
    plane->SetPlayer(passenger->GetTransform(), {10, 0, 10});
    // 3 s at 10 m/s is 30 m, past the 20 m to the drop, so _distance stands near -10 here.
    m.tw().Seconds(3);
    ASSERT_TRUE(plane->_dropped);
    ASSERT_EQ(roster.Enemies.size(), 4u);
    // Both positions are copied about a second after the drop, as the baselines for the ten
    // seconds that follow.
    const Vec3 dropped = passenger->GetTransform().Position();
    const Vec3 before = plane->GetTransform().Position();
    m.tw().Seconds(10);
    EXPECT_EQ(roster.Enemies.size(), 4u) << "sockets were left: a second drop would have used them";
    EXPECT_EQ(CountLines(log, "Dropping player"), 1);
    EXPECT_NE(passenger->GetTransform().Parent(), plane->GetTransform().Find("Hold"));
    // 20 m less 13 s at 10 m/s is about -110.
    EXPECT_LT(plane->_distance, -100.0f) << "it counts on below zero";
    // It flies on at 10 m/s, the passenger does not come along.
    EXPECT_NEAR(glm::length(plane->GetTransform().Position() - before), 100, 0.5f);
    // The passenger may drift a little while falling, but 5 m is far below the 100 m it would
    // cover if still carried.
    EXPECT_LT(glm::length(Flat(passenger->GetTransform().Position()) - Flat(dropped)), 5.0f);
}

TEST(Plane, ADropAfterTheRosterGeneratedItsBotsAddsNone) {
    engine::LogCapture log;
    MatchFixture m(MatchOptions{.sockets = 70});  // Generate leaves 10 sockets free
    m.tw().Frame();
    CharactersManager& roster = m.roster();
    // 59 enemies and the player make 60 characters, which leaves 10 of the 70 sockets. The free
    // sockets matter: without them a second generation could add nobody and the test would prove
    // nothing.
    ASSERT_EQ(roster.Enemies.size(), 59u);
    ASSERT_EQ(roster.availableSockets.size(), 10u);
    PlaneController* plane = MakePlane(m.tw(), {0, 120, 0});
    engine::SceneObject* passenger = m.tw().Instantiate("Player");
    plane->SetPlayer(passenger->GetTransform(), {0, 0, 0});
    m.tw().Seconds(3);
    ASSERT_TRUE(plane->_dropped);
    EXPECT_EQ(roster.Enemies.size(), 59u);
    EXPECT_EQ(roster.Characters.size(), 60u);
    EXPECT_EQ(roster.availableSockets.size(), 10u);
    // The warning shows that the drop did ask the roster and was refused, not that it skipped the
    // request.
    EXPECT_TRUE(log.Contains("generated already", engine::LogLevel::Warning));
}

TEST(Plane, WithoutAPassengerTheDropIsOnlyMarkedDone) {
    struct Case {
        const char* name;
        bool withRoster;
    };
    for (const Case& c : {Case{"in a match", true}, Case{"alone", false}}) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        // Just one of the two worlds is built for each case, and `tw` points at it. Both are
        // declared after the log capture, so they are destroyed before it.
        std::optional<MatchFixture> match;
        std::optional<testing_support::TestWorld> bare;
        testing_support::TestWorld* tw = nullptr;
        std::size_t bots = 0;
        if (c.withRoster) {
            match.emplace(MatchOptions{.sockets = 70});
            tw = &match->tw();
            // The roster generates its bots in this frame, so the count taken next is the full one
            // that must still hold after the flight.
            tw->Frame();
            bots = match->roster().Enemies.size();
        } else {
            tw = &bare.emplace();
        }
        // SetPlayer is not called, so the plane flies with its starting _distance; 3 s is enough
        // to cover 20 m.
        PlaneController* plane = MakePlane(*tw, {-110, 100, -88});
        tw->Seconds(3);
        EXPECT_TRUE(plane->_dropped);
        EXPECT_EQ(CountLines(log, "Dropping player"), 0);
        // Nothing missing, nothing refused (the match's bots have their own complaints).
        EXPECT_FALSE(log.Contains("Attention", engine::LogLevel::Warning));
        EXPECT_FALSE(log.Contains("", engine::LogLevel::Error));
        if (c.withRoster) EXPECT_EQ(match->roster().Enemies.size(), bots);
        else EXPECT_EQ((*tw)->FindObjectOfType<CharactersManager>(), nullptr) << "no roster made for it";
    }
}

TEST(Plane, PropellersSpinOppositeWaysAboutTheirOwnAxesHoweverThePlaneIsTurned) {
    testing_support::TestWorld tw;
    PlaneController* plane = MakePlane(tw, {0, 100, 0});
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->_leftProps.size(), 2u);
    ASSERT_EQ(plane->_rightProps.size(), 2u);
    plane->GetTransform().SetEulerAngles({0, 51.34f, 0});  // the battle's heading
    // At 90 degrees a second a frame turns a propeller by 1.5 degrees, so the 0.5 degree tolerance
    // below would reveal a single missed frame.
    plane->_propsRotateSpeed = 90;
    struct Prop {
        engine::Transform* t;
        float sign;
        engine::Quat rest;
    };
    std::vector<Prop> props;
    for (auto [list, sign] : {std::pair{&plane->_leftProps, 1.0f}, std::pair{&plane->_rightProps, -1.0f}})
        for (const engine::ObjectRef& r : *list) {
            ASSERT_TRUE(r.Alive());
            // The rest rotation must be stored before the first frame, because the expected angle
            // is measured from the start of the clock.
            props.push_back({&r->GetTransform(), sign, r->GetTransform().LocalRotation()});
        }
    // A third of a turn, then many turns on.
    for (int frames : {90, 1200}) {
        SCOPED_TRACE(frames);
        const engine::Quat plane0 = plane->GetTransform().Rotation();
        tw.Frames(frames);
        EXPECT_EQ(plane->GetTransform().Rotation(), plane0) << "the plane itself does not turn";
        // The clock is not reset between rounds: 90 frames give 135 degrees, and the 1200 after
        // them bring the total to 1935, five whole turns and 135. The factor must match the
        // _propsRotateSpeed set above.
        const float turned = static_cast<float>(tw->GetClock().gameTime * 90.0);
        for (const Prop& p : props) {
            SCOPED_TRACE(p.t->Object().Name());
            // Still facing along the plane.
            EXPECT_LT(engine::Angle(p.t->Forward(), plane->GetTransform().Forward()), 0.05f);
            // Turned about it by the rate times the time, the left ones one way.
            const engine::Quat spin = glm::inverse(p.rest) * p.t->LocalRotation();
            // `spin` is the turn relative to the rest pose, in the propeller's own frame. Applying
            // it to the right axis gives a blade direction whose angle in the x-y plane is the
            // turn about the forward axis.
            const Vec3 blade = spin * engine::kRight;
            const float angle = std::atan2(blade.y, blade.x) * 57.29578f;
            // fmod keeps the sign, so 1935 becomes 135 for a left propeller and -1935 becomes -135
            // for a right one.
            float want = std::fmod(p.sign * turned, 360.0f);
            // atan2 wraps at 180 degrees while `want` may lie anywhere within a turn, so equal
            // directions can differ by 360. With -179.9 against 180.2 the gap of 360.1 reduces to
            // 0.1.
            float diff = std::fmod(std::abs(angle - want) + 720.0f, 360.0f);
            // Takes the shorter way round, so a gap of 359.9 counts as 0.1.
            diff = std::min(diff, 360.0f - diff);
            EXPECT_LT(diff, 0.5f) << "at " << angle << " degrees, not " << want;
        }
    }
}
