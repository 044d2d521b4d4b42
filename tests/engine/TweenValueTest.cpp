// Tweens of any value through a getter and a setter: floats, vectors and colours reach
// their end exactly and pass the eased midpoint; the getter is read at the start; a
// tween tied to a component stops when that component or its object is destroyed.
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/render/RenderComponents.h"
#include "tests/engine/TweenTestSupport.h"

namespace tween_tests {
namespace {

using engine::Ease;
using engine::EaseValue;
using engine::TweenHandle;
using engine::TweenManager;
using testing_support::TestWorld;
using testing_support::TestWorldOptions;

constexpr TestWorldOptions kBare{.withContent = false};

struct ValueCase {
    const char* name;
    // A one-second tween of (part of) `value` through callbacks.
    TweenHandle (*make)(TweenManager&, Vec4& value);
    Vec4 end;
    Vec4 reached;  // 1 for the parts the callbacks write
};

const ValueCase kValueCases[] = {
    {"Float",
     [](TweenManager& m, Vec4& v) {
         return m.To([&v] { return v.x; }, [&v](float x) { v.x = x; }, 7.5f, 1);
     },
     {7.5f, 0, 0, 0}, {1, 0, 0, 0}},
    {"Vector",
     [](TweenManager& m, Vec4& v) {
         return m.To([&v] { return Vec3(v); }, [&v](const Vec3& x) { v = Vec4(x, v.w); }, Vec3{-3, 4, 0.5f}, 1);
     },
     {-3, 4, 0.5f, 0}, {1, 1, 1, 0}},
    {"Colour",
     [](TweenManager& m, Vec4& v) {
         return m.To([&v] { return Color{v.x, v.y, v.z, v.w}; },
                     [&v](const Color& c) { v = {c.r, c.g, c.b, c.a}; }, Color{1, 0.5f, 0, 0.25f}, 1);
     },
     {1, 0.5f, 0, 0.25f}, {1, 1, 1, 1}},
};

class TweenValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TweenValues, ReadTheStartWhenStartingAndReachTheEndExactly) {
    const ValueCase& c = GetParam();
    for (Ease ease : {Ease::OutQuad, Ease::Linear}) {
        SCOPED_TRACE(engine::EaseName(ease));
        TestWorld w(kBare);
        Vec4 value(0.2f, 0.4f, 0.6f, 0);
        TweenHandle h = c.make(Tweens(w), value).SetEase(ease);
        value = {1, 2, 3, 1};  // changed after creation, before the first step
        const Vec4 start = value;
        w.Frames(30);
        // Parts the callbacks do not write keep what they had.
        auto at = [&](float e) { return start + (c.end - start) * e * c.reached; };
        EXPECT_TRUE(Near(value, at(EaseValue(ease, 0.5f)), 1e-4f));
        w.Frames(29);
        EXPECT_TRUE(h.IsActive());
        w.Frame();
        EXPECT_FALSE(h.IsActive());
        const Vec4 endReached = c.end * c.reached + start * (Vec4(1) - c.reached);
        EXPECT_EQ(value, endReached) << Text(value);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, TweenValues, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TweenValues, ACameraFarClipTiedToTheCameraStopsWhenItsObjectGoes) {
    struct Ending {
        const char* name;
        bool componentOnly;  // destroy the camera component, not its object
    };
    for (Ending e : {Ending{"object destroyed", false}, Ending{"component destroyed", true}}) {
        SCOPED_TRACE(e.name);
        TestWorld w(kBare);
        engine::SceneObject* o = w.Create("Camera");
        auto* cam = o->AddComponent<engine::Camera>();
        cam->farClip = 100;
        int writes = 0;
        TweenHandle h = engine::Tween::To([cam] { return cam->farClip; },
                                          [cam, &writes](float v) {
                                              cam->farClip = v;  // dangles once the camera is gone
                                              ++writes;
                                          },
                                          300, 1)
                            .SetEase(Ease::Linear)
                            .SetTarget(cam);
        w.Frames(30);
        EXPECT_NEAR(cam->farClip, 200, 1e-3f);
        if (e.componentOnly)
            w->Destroy(cam);
        else
            w->Destroy(o);
        w.Frame();  // still writes: destruction happens at the end of this frame
        const int writesBefore = writes;
        w.Frames(40);
        EXPECT_EQ(writes, writesBefore) << "wrote to a destroyed camera";
        EXPECT_FALSE(h.IsActive());
    }
}

TEST(TweenValues, AMaterialColourReachesItsEnd) {
    TestWorld w(kBare);
    engine::SceneObject* o = w.Create("Body");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->OwnMaterial().SetColor("_BaseColor", Color{1, 1, 1, 1});
    const Color red{1, 0, 0, 1};
    TweenHandle h = engine::Tween::To(
                        [renderer] { return renderer->OwnMaterial().GetColor("_BaseColor"); },
                        [renderer](const Color& c) { renderer->OwnMaterial().SetColor("_BaseColor", c); }, red,
                        0.5f)
                        .SetTarget(renderer);
    w.Frames(15);
    const Color mid = renderer->OwnMaterial().GetColor("_BaseColor");
    EXPECT_NEAR(mid.g, 0.25f, 1e-4f);  // OutQuad: three quarters of the way from 1 to 0
    EXPECT_EQ(mid.r, 1);
    w.Frames(15);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(renderer->OwnMaterial().GetColor("_BaseColor"), red);
}

}  // namespace
}  // namespace tween_tests
