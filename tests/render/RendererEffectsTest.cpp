// Effects drawn over the scene: a laser beam while it shows, a line through its points
// (gone with fewer than two), a particle burst, a trail
// behind a moving object (gone after Clear), and debug lines while the debug view is
// on. Each is checked against the same frame without it, at the point CameraMath
// projects. Particles of different systems blend far to near, whichever came first.
#include <gtest/gtest.h>

#include <functional>

#include "tests/render/RenderTestSupport.h"

namespace render_tests {
namespace {

bool Green(const Color& c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Magenta(const Color& c) { return c.r > c.g + 0.2f && c.b > c.g + 0.2f; }
bool Yellow(const Color& c) { return c.r > c.b + 0.3f && c.g > c.b + 0.3f; }
bool Cyan(const Color& c) { return c.g > c.r + 0.25f && c.b > c.r + 0.25f; }

struct EffectCase {
    const char* name;
    // Adds the effect; called again every frame with the frame's index from 0.
    std::function<void(testing_support::TestWorld&, int frame)> drive;
    int frames;
    Vec3 probe;
    bool (*expect)(const Color&);
    int radius;  // pixels around the probe searched (lines are one pixel wide)
    // Takes the effect away; the picture must go back to the plain scene there.
    std::function<void(testing_support::TestWorld&)> remove;
};

engine::SceneObject* Effect(testing_support::TestWorld& tw) { return tw->Find("Effect"); }

const EffectCase kCases[] = {
    {"laser beam",
     [](testing_support::TestWorld& tw, int frame) {
         if (frame) return;
         engine::SceneObject* o = tw.Create("Effect");
         o->GetTransform().SetPosition({-3, 1, 4});
         o->GetTransform().SetEulerAngles({0, 90, 0});  // firing along +x
         auto* beam = o->AddComponent<engine::LaserBeam>();
         beam->length = 6;
         beam->width = 0.1f;
         beam->color = {0.1f, 1, 0.2f, 1};
         beam->StartShowing();
     },
     1, {0, 1, 4}, Green, 1,
     [](testing_support::TestWorld& tw) { Effect(tw)->GetComponent<engine::LaserBeam>()->StopShowing(); }},
    {"line renderer",
     [](testing_support::TestWorld& tw, int frame) {
         if (frame) return;
         auto* line = tw.Create("Effect")->AddComponent<engine::LineRenderer>();
         line->SetPositionCount(3);
         line->SetPosition(0, {-3, 0.2f, 4});
         line->SetPosition(1, {0, 1, 4});  // bent: both segments must be drawn
         line->SetPosition(2, {3, 1.8f, 4});
         line->width = 0.1f;
         line->color = {0.1f, 1, 0.2f, 1};
     },
     1, {1.5f, 1.4f, 4}, Green, 1, [](testing_support::TestWorld& tw) { Effect(tw)->GetComponent<engine::LineRenderer>()->SetPositionCount(1); }},
    {"particle burst",
     [](testing_support::TestWorld& tw, int frame) {
         if (frame) return;
         engine::SceneObject* o = tw.Create("Effect");
         o->GetTransform().SetPosition({0, 1, 4});
         o->SetActive(false);
         auto* ps = o->AddComponent<engine::ParticleSystem>();
         ps->rate = 0;
         ps->burst = 300;
         ps->speed = 0.2f;
         ps->lifetime = 3;
         ps->size = 0.4f;
         ps->color = {1, 0.1f, 0.9f, 1};
         o->SetActive(true);  // plays on enable: the burst
     },
     3, {0, 1, 4}, Magenta, 1, [](testing_support::TestWorld& tw) { Effect(tw)->SetActive(false); }},
    {"trail",
     [](testing_support::TestWorld& tw, int frame) {
         if (frame == 0) {
             auto* t = tw.Create("Effect")->AddComponent<engine::TrailRenderer>();
             t->time = 2;
             t->width = 0.3f;
             t->color = {1, 0.9f, 0.1f, 1};
         }
         Effect(tw)->GetTransform().SetPosition({-2 + 0.2f * static_cast<float>(frame), 1, 4});
     },
     21, {0, 1, 4}, Yellow, 1, [](testing_support::TestWorld& tw) { Effect(tw)->GetComponent<engine::TrailRenderer>()->Clear(); }},
    {"debug line",
     [](testing_support::TestWorld& tw, int frame) {
         if (frame) return;
         tw.Create("Effect");
         engine::DebugDraw::Enabled = true;
         engine::DebugDraw::DrawLine({-3, 1, 4}, {3, 1, 4}, {0.1f, 1, 1, 1}, 100);
     },
     1, {0, 1, 4}, Cyan, 2,
     [](testing_support::TestWorld&) {
         engine::DebugDraw::Enabled = false;
     }},
};

// Whether any pixel within `radius` of the projected point passes.
bool AnyNear(const engine::Image& img, const engine::CameraView& v, const Vec3& world, int radius,
             bool (*expect)(const Color&)) {
    const Vec3 s = engine::WorldToScreen(v, world);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (expect(img.At(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy))) return true;
    return false;
}

TEST_F(GlTest, EffectsShowWhereTheyAreAndGoWhenTakenAway) {
    for (const EffectCase& c : kCases) {
        SCOPED_TRACE(c.name);
        StartWorld({});
        AddCamera(*tw, {0, 1, -4}, {0, 0, 0});
        AddSun(*tw, {50, -30, 0}, engine::ShadowMode::Soft);
        AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
        AddMesh(*tw, "Backdrop", "box", {0, 2, 12}, {30, 6, 1}, {0.3f, 0.3f, 0.3f, 1});
        const engine::Image plain = Frame();
        ASSERT_FALSE(AnyNear(plain, View(), c.probe, c.radius, c.expect)) << "the plain scene already passes";

        engine::Image img;
        for (int f = 0; f < c.frames; ++f) {
            c.drive(*tw, f);
            img = Frame();
        }
        EXPECT_TRUE(AnyNear(img, View(), c.probe, c.radius, c.expect)) << Describe(At(img, c.probe, 0));

        c.remove(*tw);
        const engine::Image after = Frame();
        EXPECT_FALSE(AnyNear(after, View(), c.probe, c.radius, c.expect)) << "still there after it was taken away";
    }
    engine::DebugDraw::Clear();
}

TEST_F(GlTest, ParticlesAreCountedAndDieAfterTheirLifetime) {
    AddCamera(*tw, {0, 1, -4}, {0, 0, 0});
    engine::SceneObject* o = tw->Create("Sparks");
    o->GetTransform().SetPosition({0, 1, 4});
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->rate = 0;
    ps->lifetime = 0.5f;
    ps->Emit(50);
    Frame();
    EXPECT_EQ(renderer->Stats().particles, 50);
    tw->Seconds(0.6f);
    EXPECT_EQ(renderer->Stats().particles, 0);
}

TEST_F(GlTest, OverlappingParticlesOfTwoSystemsBlendFarToNear) {
    // Two still sprites on the view axis, one behind the other; each case swaps which
    // is nearer, so one of them is drawn in the wrong order unless they are sorted.
    struct Case {
        const char* name;
        float redAt, blueAt;  // metres ahead of the camera
        bool (*seen)(const Color&);
    };
    const Case cases[] = {{"red in front", 5, 8, Red}, {"blue in front", 8, 5, Blue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld({});
        AddCamera(*tw, {0, 1, -3}, {0, 0, 0});
        auto add = [&](const char* name, float ahead, const Color& color) {
            engine::SceneObject* o = tw->Create(name);
            o->GetTransform().SetPosition({0, 1, -3 + ahead});
            auto* ps = o->AddComponent<engine::ParticleSystem>();
            ps->rate = 0;
            ps->speed = 0;
            ps->lifetime = 20;
            ps->size = 1.5f;
            ps->color = color;
            ps->Emit(1);
        };
        add("Red", c.redAt, {1, 0.1f, 0.1f, 0.9f});
        add("Blue", c.blueAt, {0.1f, 0.2f, 1, 0.9f});
        const engine::Image img = Frame();
        ASSERT_EQ(renderer->Stats().particles, 2);
        const Color centre = At(img, {0, 1, 3}, 2);
        EXPECT_TRUE(c.seen(centre)) << Describe(centre);
    }
}

}  // namespace
}  // namespace render_tests
