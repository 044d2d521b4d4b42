// Camera maths: points on the view axis land on the screen centre, offsets keep their
// side (a mirrored projection shows here), the field of view reaches the screen edges,
// screen rays and world-to-screen invert each other, the clip matrices the renderer
// draws with agree with WorldToScreen, and frustum tests keep what the camera sees
// (swept spheres too: what a shadow caster reaches). Orthographic views: world points
// land on the pixels their offsets say whatever their depth, rays run parallel, and the
// view volume is a box.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/render/CameraMath.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::CameraView;
using engine::Vec3;
using engine::Vec4;

constexpr float kPi = 3.14159265358979323846f;

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    int width, height;
    float orthographicSize = 0;
};

// Level, turned, the arena's tilted camera, rolled, and an odd tall screen.
const Pose kPoses[] = {
    {"level", {0, 0, 0}, {0, 0, 0}, 60, 640, 360},
    {"turned", {3, 2, -1}, {0, 90, 0}, 60, 1280, 720},
    {"arena", {0, 32, -34}, {42, 0, 0}, 60, 640, 360},
    {"rolled", {-5, 1, 8}, {10, -130, 30}, 75, 800, 600},
    {"tall", {1, 1, 1}, {-20, 200, 0}, 40, 300, 500},
};

// Parallel views: the minimap's straight down, a tilted wide one, a rolled tall one.
const Pose kOrthoPoses[] = {
    {"map", {0, 120, 0}, {90, 0, 0}, 60, 512, 512, 80},
    {"ortho tilted", {5, 40, -30}, {35, 20, 0}, 60, 640, 360, 12},
    {"ortho rolled", {-3, 2, 7}, {-10, 160, 25}, 60, 300, 500, 4},
};

// Every pose, perspective and orthographic: for what holds of both.
std::vector<Pose> AllPoses() {
    std::vector<Pose> all(std::begin(kPoses), std::end(kPoses));
    all.insert(all.end(), std::begin(kOrthoPoses), std::end(kOrthoPoses));
    return all;
}

CameraView ViewOf(const Pose& p) {
    CameraView v;
    v.position = p.position;
    v.rotation = engine::QuatFromEuler(p.euler);
    v.fieldOfView = p.fov;
    v.nearClip = 0.3f;
    v.farClip = 500;
    v.width = p.width;
    v.height = p.height;
    v.orthographicSize = p.orthographicSize;
    return v;
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps) {
    EXPECT_LT(glm::distance(a, b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                        << b.y << ", " << b.z << ")";
}

TEST(CameraMath, PointsOnTheViewAxisLandOnTheScreenCentreAtTheirDistance) {
    for (const Pose& p : AllPoses()) {
        SCOPED_TRACE(p.name);
        const CameraView v = ViewOf(p);
        for (float d : {0.31f, 1.0f, 50.0f, 499.0f}) {
            const Vec3 s = engine::WorldToScreen(v, v.position + v.Forward() * d);
            ExpectNear(s, Vec3(p.width / 2.0f, p.height / 2.0f, d), 1e-3f * std::max(1.0f, d));
        }
    }
}

TEST(CameraMath, OffsetsKeepTheirSideOfTheScreen) {
    struct Side {
        Vec3 localOffset;  // along the camera's own axes
        int dx, dy;        // expected sign of the screen offset from the centre
    };
    const Side sides[] = {{{1, 0, 0}, 1, 0}, {{-1, 0, 0}, -1, 0}, {{0, 1, 0}, 0, 1}, {{0, -1, 0}, 0, -1},
                          {{1, 1, 0}, 1, 1}, {{-1, 1, 0}, -1, 1}};
    auto sign = [](float x) { return std::abs(x) < 1e-2f ? 0 : (x > 0 ? 1 : -1); };
    for (const Pose& p : AllPoses()) {
        const CameraView v = ViewOf(p);
        for (const Side& s : sides) {
            SCOPED_TRACE(::testing::Message() << p.name << " offset " << s.localOffset.x << "," << s.localOffset.y);
            const Vec3 world = v.position + v.rotation * (s.localOffset + Vec3(0, 0, 10));
            const Vec3 screen = engine::WorldToScreen(v, world);
            EXPECT_EQ(sign(screen.x - p.width / 2.0f), s.dx);
            EXPECT_EQ(sign(screen.y - p.height / 2.0f), s.dy);
        }
    }
}

TEST(CameraMath, TheFieldOfViewReachesTheScreenEdges) {
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(p.name);
        const CameraView v = ViewOf(p);
        const float halfV = p.fov * 0.5f * kPi / 180;
        const float halfH = std::atan(std::tan(halfV) * v.Aspect());
        const float d = 20;
        // Straight up at half the vertical angle: the top edge; right at half the horizontal: the right edge.
        const Vec3 top = v.position + v.rotation * Vec3(0, d * std::tan(halfV), d);
        const Vec3 right = v.position + v.rotation * Vec3(d * std::tan(halfH), 0, d);
        const Vec3 bottomLeft = v.position + v.rotation * Vec3(-d * std::tan(halfH), -d * std::tan(halfV), d);
        ExpectNear(engine::WorldToScreen(v, top), Vec3(p.width / 2.0f, p.height, d), 1e-2f);
        ExpectNear(engine::WorldToScreen(v, right), Vec3(p.width, p.height / 2.0f, d), 1e-2f);
        ExpectNear(engine::WorldToScreen(v, bottomLeft), Vec3(0, 0, d), 1e-2f);
        ExpectNear(engine::WorldToViewport(v, top), Vec3(0.5f, 1, d), 1e-4f);
    }
}

TEST(CameraMath, TheRayThroughTheCentreRunsAlongForwardFromTheNearPlane) {
    for (const Pose& p : AllPoses()) {
        SCOPED_TRACE(p.name);
        const CameraView v = ViewOf(p);
        const engine::Ray r = engine::ScreenPointToRay(v, {p.width / 2.0f, p.height / 2.0f});
        ExpectNear(r.direction, v.Forward(), 1e-5f);
        ExpectNear(r.origin, v.position + v.Forward() * v.nearClip, 1e-4f);
        EXPECT_NEAR(glm::length(r.direction), 1, 1e-5f);
    }
}

TEST(CameraMath, ScreenRaysAndWorldToScreenInvertEachOther) {
    for (const Pose& p : AllPoses()) {
        const CameraView v = ViewOf(p);
        const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
        const engine::Vec2 pixels[] = {{0, 0}, {w, h}, {w, 0}, {0, h}, {w * 0.3f, h * 0.8f}, {17, h - 3}};
        for (const engine::Vec2& px : pixels) {
            SCOPED_TRACE(::testing::Message() << p.name << " pixel " << px.x << "," << px.y);
            const engine::Ray r = engine::ScreenPointToRay(v, px);
            for (float t : {1.0f, 30.0f}) {
                const Vec3 s = engine::WorldToScreen(v, r.GetPoint(t));
                EXPECT_NEAR(s.x, px.x, 1e-2f);
                EXPECT_NEAR(s.y, px.y, 1e-2f);
            }
            // ScreenToWorld puts the point at the asked depth along forward, on the same ray.
            const Vec3 at = engine::ScreenToWorld(v, Vec3(px, 12));
            ExpectNear(engine::WorldToScreen(v, at), Vec3(px, 12), 1e-2f);
            EXPECT_LT(glm::length(glm::cross(at - r.origin, r.direction)), 1e-3f);
        }
    }
}

TEST(CameraMath, TheClipMatricesAgreeWithWorldToScreen) {
    for (const Pose& p : AllPoses()) {
        SCOPED_TRACE(p.name);
        const CameraView v = ViewOf(p);
        const engine::Mat4 vp = v.ViewProjection();
        const Vec3 points[] = {v.position + v.rotation * Vec3(2, -1, 7), v.position + v.rotation * Vec3(-30, 12, 90),
                               v.position + v.rotation * Vec3(0.1f, 0.05f, 0.5f)};
        for (const Vec3& w : points) {
            const Vec4 clip = vp * Vec4(w, 1);
            const Vec3 ndc = Vec3(clip) / clip.w;
            const Vec3 s = engine::WorldToScreen(v, w);
            EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * p.width, s.x, 1e-2f);
            EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * p.height, s.y, 1e-2f);
            if (v.Orthographic()) EXPECT_FLOAT_EQ(clip.w, 1) << "a parallel view divides by nothing";
            else EXPECT_NEAR(clip.w, s.z, 1e-3f * s.z);
        }
        // Depth -1 at the near plane and +1 at the far plane, as GL clips.
        const Vec4 n = vp * Vec4(v.position + v.Forward() * v.nearClip, 1);
        const Vec4 f = vp * Vec4(v.position + v.Forward() * v.farClip, 1);
        EXPECT_NEAR(n.z / n.w, -1, 1e-4f);
        EXPECT_NEAR(f.z / f.w, 1, 1e-4f);
    }
}

TEST(CameraMath, PointsBehindTheCameraHaveNegativeDepth) {
    const CameraView v = ViewOf(kPoses[2]);
    EXPECT_LT(engine::WorldToScreen(v, v.position - v.Forward() * 3.0f).z, 0);
    EXPECT_NEAR(engine::WorldToScreen(v, v.position - v.Forward() * 3.0f).z, -3, 1e-4f);
}

TEST(CameraMath, TheFrustumKeepsWhatTheCameraSees) {
    struct Probe {
        Vec3 local;  // in the camera's frame
        float radius;
        bool inside;
    };
    const Probe probes[] = {
        {{0, 0, 10}, 0.1f, true},     {{0, 0, -2}, 0.5f, false},   {{0, 0, -2}, 2.5f, true},  // behind, or reaching
        {{0, 0, 600}, 1, false},      {{40, 0, 10}, 1, false},     {{40, 0, 10}, 40, true},
        {{0, 0, 0.1f}, 0.05f, false}, {{0, -30, 20}, 1, false},    {{2, 3, 20}, 0.5f, true},
    };
    for (const Pose& p : kPoses) {
        const CameraView v = ViewOf(p);
        const engine::Frustum f = engine::FrustumFromMatrix(v.ViewProjection());
        for (const Probe& pr : probes) {
            SCOPED_TRACE(::testing::Message() << p.name << " at " << pr.local.x << "," << pr.local.y << ","
                                              << pr.local.z << " r " << pr.radius);
            EXPECT_EQ(f.IntersectsSphere(v.position + v.rotation * pr.local, pr.radius), pr.inside);
        }
        // The corners of the view volume are inside it (on its boundary) and project to the screen corners.
        const auto corners = engine::FrustumCorners(v, 1, 100);
        ExpectNear(engine::WorldToScreen(v, corners[0]), Vec3(0, 0, 1), 1e-2f);
        ExpectNear(engine::WorldToScreen(v, corners[6]), Vec3(p.width, p.height, 100), 1e-1f);
        for (const Vec3& c : corners) EXPECT_TRUE(f.IntersectsSphere(c, 1e-2f));
    }
}

TEST(CameraMath, ASweptSphereMeetsTheFrustumWhereItsPathDoes) {
    // What a caster can shadow: the sphere swept along the way the light goes.
    struct Probe {
        const char* what;
        Vec3 local, direction;  // in the camera's frame
        float radius, length;
        bool inside;
    };
    const Probe probes[] = {
        {"in view", {0, 0, 10}, {1, 0, 0}, 0.1f, 5, true},
        {"behind, swept into view", {0, 0, -5}, {0, 0, 1}, 0.5f, 10, true},
        {"behind, swept away", {0, 0, -5}, {0, 0, -1}, 0.5f, 10, false},
        {"beside, swept across", {40, 0, 10}, {-1, 0, 0}, 1, 50, true},
        {"beside, swept short of it", {40, 0, 10}, {-1, 0, 0}, 1, 20, false},
        {"beside, swept away", {40, 0, 10}, {1, 0, 0}, 1, 50, false},
        {"past the far plane, swept back", {0, 0, 600}, {0, 0, -1}, 1, 200, true},
        {"above, swept down past it", {0, 30, 20}, {0, -1, 0}, 1, 60, true},
        {"not swept at all", {0, 30, 20}, {0, -1, 0}, 1, 0, false},
    };
    for (const Pose& p : kPoses) {
        const CameraView v = ViewOf(p);
        const engine::Frustum f = engine::FrustumFromMatrix(v.ViewProjection());
        for (const Probe& pr : probes) {
            SCOPED_TRACE(::testing::Message() << p.name << ": " << pr.what);
            EXPECT_EQ(f.IntersectsSweptSphere(v.position + v.rotation * pr.local, pr.radius, v.rotation * pr.direction,
                                              pr.length),
                      pr.inside);
        }
    }
}

TEST(CameraMath, AnOrthographicViewPutsWorldPointsOnPixelsInProportionWhateverTheirDepth) {
    struct Case {
        const char* what;
        int pose;  // in kOrthoPoses
        Vec3 world;
        Vec3 screen;  // pixels, and depth along forward
    };
    // The map: 160 m across 512 pixels (3.2 a metre), north up and east right, from 120 m up.
    // The tilted one: 24 m tall over 360 pixels, 640 wide; checked through its own axes.
    const Case cases[] = {
        {"map centre", 0, {0, 0, 0}, {256, 256, 120}},
        {"map east edge", 0, {80, 0, 0}, {512, 256, 120}},
        {"map north edge", 0, {0, 0, 80}, {256, 512, 120}},
        {"map south-west corner", 0, {-80, 0, -80}, {0, 0, 120}},
        {"map south-west quarter", 0, {-40, 0, -20}, {128, 192, 120}},
        {"same, on a roof 30 m up", 0, {-40, 30, -20}, {128, 192, 90}},
        {"map north-east", 0, {25, 0, 50}, {336, 416, 120}},
        {"below the ground", 0, {25, -10, 50}, {336, 416, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraView v = ViewOf(kOrthoPoses[c.pose]);
        ExpectNear(engine::WorldToScreen(v, c.world), c.screen, 1e-2f);
    }
    // Along the tilted view's own axes: a metre right is 15 pixels right at any depth.
    const CameraView tilted = ViewOf(kOrthoPoses[1]);
    for (float depth : {1.0f, 10.0f, 400.0f}) {
        SCOPED_TRACE(depth);
        const Vec3 at = tilted.position + tilted.rotation * Vec3(1, -2, depth);
        ExpectNear(engine::WorldToScreen(tilted, at), Vec3(320 + 15, 180 - 30, depth), 1e-2f);
    }
    // A point behind a parallel camera still has its place on the screen.
    const CameraView map = ViewOf(kOrthoPoses[0]);
    ExpectNear(engine::WorldToScreen(map, {40, 130, 0}), Vec3(384, 256, -10), 1e-2f);
}

TEST(CameraMath, AnOrthographicViewVolumeIsABox) {
    // Where a perspective frustum would widen with distance, a parallel one does not.
    struct Probe {
        Vec3 local;  // in the camera's frame
        float radius;
        bool inside;
    };
    for (const Pose& p : kOrthoPoses) {
        const CameraView v = ViewOf(p);
        const float hw = p.orthographicSize * v.Aspect(), hh = p.orthographicSize;
        const Probe probes[] = {
            {{0, 0, 10}, 0.1f, true},
            {{0.9f * hw, 0.9f * hh, 1}, 0.01f, true},        // near a corner, just past the near plane
            {{0.9f * hw, -0.9f * hh, 450}, 0.01f, true},     // the same corner, far away
            {{1.5f * hw, 0, 450}, 0.1f * hw, false},         // beside it, far away
            {{0, 1.5f * hh, 450}, 0.1f * hh, false},         // above it
            {{1.05f * hw, 0, 20}, 0.1f * hw, true},          // reaching in over the side
            {{0, 0, 510}, 1, false},                         // past the far plane
            {{0, 0, -2}, 0.5f, false},                       // behind
        };
        for (const Probe& pr : probes) {
            SCOPED_TRACE(::testing::Message() << p.name << " at " << pr.local.x << "," << pr.local.y << ","
                                              << pr.local.z << " r " << pr.radius);
            const engine::Frustum f = engine::FrustumFromMatrix(v.ViewProjection());
            EXPECT_EQ(f.IntersectsSphere(v.position + v.rotation * pr.local, pr.radius), pr.inside);
        }
        // The volume's corners lie as far out near as far, on the screen's corners.
        const auto corners = engine::FrustumCorners(v, 1, 100);
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(::testing::Message() << p.name << " corner " << c);
            const Vec3 nearLocal = glm::conjugate(v.rotation) * (corners[c] - v.position);
            const Vec3 farLocal = glm::conjugate(v.rotation) * (corners[c + 4] - v.position);
            ExpectNear(Vec3(nearLocal.x, nearLocal.y, 0), Vec3(farLocal.x, farLocal.y, 0), 1e-3f);
            EXPECT_NEAR(std::abs(nearLocal.x), hw, 1e-3f);
            EXPECT_NEAR(std::abs(nearLocal.y), hh, 1e-3f);
        }
        ExpectNear(engine::WorldToScreen(v, corners[0]), Vec3(0, 0, 1), 1e-2f);
        ExpectNear(engine::WorldToScreen(v, corners[6]), Vec3(p.width, p.height, 100), 1e-2f);
        // Every ray runs along forward, each from its own pixel's place on the near plane.
        const engine::Ray a = engine::ScreenPointToRay(v, {0, 0});
        const engine::Ray b = engine::ScreenPointToRay(v, {static_cast<float>(p.width), static_cast<float>(p.height)});
        ExpectNear(a.direction, v.Forward(), 1e-5f);
        ExpectNear(b.direction, v.Forward(), 1e-5f);
        ExpectNear(a.origin, corners[0] + v.Forward() * (v.nearClip - 1), 1e-3f);
    }
}

TEST(CameraMath, TheViewOfACameraComponentIsItsWorldPoseAndLens) {
    testing_support::TestWorld tw({.withContent = false});
    engine::SceneObject* rig = tw.Create("Rig");
    rig->GetTransform().SetPosition({10, 0, 0});
    rig->GetTransform().SetEulerAngles({0, 90, 0});
    engine::SceneObject* o = tw.Create("Cam", &rig->GetTransform());
    o->GetTransform().SetLocalPosition({0, 2, -5});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->fieldOfView = 45;
    cam->nearClip = 0.5f;
    cam->farClip = 250;
    const CameraView v = engine::MakeCameraView(*cam, 320, 200);
    ExpectNear(v.position, Vec3(5, 2, 0), 1e-4f);  // the rig turned right: its back is -x
    ExpectNear(v.Forward(), Vec3(1, 0, 0), 1e-5f);
    EXPECT_EQ(v.fieldOfView, 45);
    EXPECT_EQ(v.nearClip, 0.5f);
    EXPECT_EQ(v.farClip, 250);
    EXPECT_FLOAT_EQ(v.Aspect(), 1.6f);
}

}  // namespace
}  // namespace engine_tests
