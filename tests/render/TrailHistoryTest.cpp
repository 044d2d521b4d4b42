// Trails: the recent positions of a moving object, dropped after the trail's time,
// forgotten on Clear and when the trail stops being live; ribbons through them are as
// wide as asked, face the eye and fade from the head.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/TrailHistory.h"
#include "tests/support/TestWorld.h"

namespace render_tests {
namespace {

using engine::TrailHistory;
using engine::TrailRenderer;
using engine::Vec3;

class Trails : public ::testing::Test {
protected:
    TrailRenderer* Make() {
        auto* t = tw.Create("Bullet")->AddComponent<TrailRenderer>();
        t->time = 0.5f;
        return t;
    }
    // Moves the trail's object along x at `speed` m/s for `steps` frames of 1/60 s.
    void Fly(TrailHistory& h, TrailRenderer* t, float speed, int steps) {
        for (int i = 0; i < steps; ++i) {
            now += 1.0 / 60;
            engine::Transform& tr = t->GetTransform();
            tr.SetPosition(tr.Position() + Vec3(speed / 60, 0, 0));
            h.Step(std::vector{t}, now);
        }
    }
    testing_support::TestWorld tw{{.withContent = false}};
    double now = 0;
};

TEST_F(Trails, PointsFollowTheObjectAndAgeOut) {
    TrailHistory h;
    TrailRenderer* t = Make();
    Fly(h, t, 30, 20);
    auto points = h.PointsOf(*t);
    ASSERT_GE(points.size(), 15u);
    EXPECT_EQ(points.back().position, t->GetTransform().Position());
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].position.x, points[i - 1].position.x);
    Fly(h, t, 30, 60);  // a second: older than the trail's half second
    for (const auto& p : h.PointsOf(*t)) EXPECT_LE(now - p.time, 0.5 + 1e-9);
    EXPECT_NEAR(h.PointsOf(*t).front().position.x, t->GetTransform().Position().x - 15, 1.0f);
}

TEST_F(Trails, AnObjectCreepingSlowerThanASegmentSlidesItsHead) {
    TrailHistory h;
    TrailRenderer* t = Make();
    Fly(h, t, 30, 5);
    const std::size_t n = h.PointsOf(*t).size();
    Fly(h, t, 0.3f, 5);  // half a centimetre a frame
    EXPECT_LE(h.PointsOf(*t).size(), n + 1);
    EXPECT_EQ(h.PointsOf(*t).back().position, t->GetTransform().Position());
}

TEST_F(Trails, ClearAndLeavingForgetTheHistory) {
    TrailHistory h;
    TrailRenderer* t = Make();
    Fly(h, t, 30, 10);
    t->Clear();
    t->GetTransform().SetPosition({100, 0, 0});  // a pooled trail taken again elsewhere
    h.Step(std::vector{t}, now);
    ASSERT_EQ(h.PointsOf(*t).size(), 1u);
    EXPECT_EQ(h.PointsOf(*t)[0].position, Vec3(100, 0, 0));
    h.Step(std::vector<TrailRenderer*>{}, now);
    EXPECT_TRUE(h.PointsOf(*t).empty());
    EXPECT_EQ(h.TrailCount(), 0u);
}

TEST(Ribbons, AreAsWideAsAskedFaceTheEyeAndFadeFromTheHead) {
    const double now = 10;
    const std::vector<TrailHistory::Point> points = {{{0, 0, 0}, 9.0}, {{1, 0, 0}, 9.5}, {{2, 0, 0}, 10.0}};
    const Vec3 eye{1, 0, -10};  // looking along +z at the ribbon
    std::vector<TrailHistory::RibbonVertex> out;
    TrailHistory::BuildRibbon(points, now, 2, 0.4f, {1, 1, 0, 0.8f}, eye, out);
    ASSERT_EQ(out.size(), 12u);  // two segments, two triangles each
    for (std::size_t i = 0; i < out.size(); i += 3) {
        // Each triangle faces the eye: its normal is along the view direction.
        const Vec3 n = glm::normalize(glm::cross(out[i + 1].position - out[i].position, out[i + 2].position - out[i].position));
        EXPECT_GT(std::abs(n.z), 0.99f);
    }
    for (const auto& v : out) {
        EXPECT_NEAR(std::abs(v.position.y), 0.2f, 1e-5f);  // half the width either side
        EXPECT_NEAR(v.across, v.position.y > 0 ? 1.0f : 0.0f, 1e-6f);
        // Alpha falls off with age over the trail's time: 0.8 at the head, 0.4 a second back, 0.6 between.
        const float age = static_cast<float>(now - (v.position.x < 0.5f ? 9.0 : v.position.x < 1.5f ? 9.5 : 10.0));
        EXPECT_NEAR(v.color.a, 0.8f * (1 - age / 2), 1e-5f);
    }
    out.clear();
    TrailHistory::BuildRibbon(std::vector<TrailHistory::Point>{{{0, 0, 0}, 10.0}}, now, 2, 0.4f, {}, eye, out);
    EXPECT_TRUE(out.empty()) << "one point is no ribbon";
}

}  // namespace
}  // namespace render_tests
