// Shared pieces of the renderer's tests: a hidden window (one GL context per test
// suite), a headless world with a renderer drawing into a 640 x 360 framebuffer, scene
// builders, and colour checks loose enough for lighting and fog.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/CameraMath.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestWorld.h"

namespace render_tests {

using engine::Color;
using engine::Vec3;

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 360;

// Keeps the loaded GL driver mapped until the process ends. Mesa unloads it at exit,
// before the leak checker runs, and the checker cannot name (or be told to ignore)
// leaks inside a library that is gone.
inline void PinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos || name.find("libLLVM") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// One GL context for a whole suite; `gles` picks OpenGL ES 3.0 over desktop GL 3.3.
template <bool kGles>
class GlSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_window = engine::Window::Create(
            {.title = "render tests", .width = 64, .height = 64, .vsync = false, .resizable = false, .hidden = true,
             .glesOnly = kGles},
            s_error);
        if (s_window) PinGlDriver();
    }
    static void TearDownTestSuite() { s_window.reset(); }

    void SetUp() override { StartWorld({}); }
    void TearDown() override { StopWorld(); }

    // A fresh world and renderer (tests that load content scenes ask for physics).
    void StartWorld(testing_support::TestWorldOptions options) {
        StopWorld();
        ASSERT_NE(s_window, nullptr) << "no GL context: " << s_error
                                     << " (the tests set SDL_VIDEODRIVER=offscreen; no display is needed)";
        tw.emplace(options);
        target.emplace(kWidth, kHeight);
        ASSERT_TRUE(target->Valid());
        renderer.emplace((*tw).world(), s_window->IsGles());
        renderer->SetTarget(&*target);
        (*tw)->AddSystem(&*renderer);
    }
    void StopWorld() {
        if (tw && renderer) (*tw)->RemoveSystem(&*renderer);
        renderer.reset();
        target.reset();
        tw.reset();
    }

    // Steps one frame (the renderer draws in it) and reads the picture back.
    engine::Image Frame() {
        tw->Frame();
        return target->Read();
    }
    const engine::CameraView& View() const { return renderer->LastView(); }

    // The mean colour around where the camera of the last frame put `world`; fails
    // the test when the point is off screen or behind the camera.
    Color At(const engine::Image& img, const Vec3& world, int radius = 1) const {
        const Vec3 s = engine::WorldToScreen(View(), world);
        EXPECT_GT(s.z, 0) << "behind the camera";
        EXPECT_TRUE(s.x >= 0 && s.x < kWidth && s.y >= 0 && s.y < kHeight) << "off screen: " << s.x << ", " << s.y;
        return img.Mean(static_cast<int>(s.x), static_cast<int>(s.y), radius);
    }

    std::optional<testing_support::TestWorld> tw;
    std::optional<engine::RenderTarget> target;
    std::optional<engine::Renderer> renderer;

    static inline std::unique_ptr<engine::Window> s_window;
    static inline std::string s_error;
};

using GlTest = GlSuite<false>;
using GlesTest = GlSuite<true>;

// ---------------------------------------------------------------- scene builders

inline engine::MeshRenderer* AddMesh(testing_support::TestWorld& tw, const std::string& name, const std::string& mesh,
                                     const Vec3& position, const Vec3& scale, const Color& color,
                                     const Vec3& euler = Vec3(0)) {
    engine::SceneObject* o = tw.Create(name);
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetEulerAngles(euler);
    o->GetTransform().SetLocalScale(scale);
    auto* mr = o->AddComponent<engine::MeshRenderer>();
    mr->mesh = mesh;
    mr->OwnMaterial().SetColor("_BaseColor", color);
    return mr;
}

inline engine::Camera* AddCamera(testing_support::TestWorld& tw, const Vec3& position, const Vec3& euler,
                                 float farClip = 200) {
    engine::SceneObject* o = tw.Create("Main Camera");
    o->SetTag("MainCamera");
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetEulerAngles(euler);
    auto* c = o->AddComponent<engine::Camera>();
    c->farClip = farClip;
    return c;
}

inline engine::Light* AddSun(testing_support::TestWorld& tw, const Vec3& euler, engine::ShadowMode shadows) {
    engine::SceneObject* o = tw.Create("Sun");
    o->GetTransform().SetEulerAngles(euler);
    auto* l = o->AddComponent<engine::Light>();
    l->shadows = shadows;
    return l;
}

// ---------------------------------------------------------------- colours

inline float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3; }
inline float Spread(const Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
inline bool Grey(const Color& c) { return Spread(c) < 0.08f && Brightness(c) > 0.15f; }
inline bool Red(const Color& c) { return c.r > c.g + 0.2f && c.r > c.b + 0.2f; }
inline bool Blue(const Color& c) { return c.b > c.r + 0.2f && c.b > c.g + 0.1f; }
// The sky: blue over grey, and bright.
inline bool Sky(const Color& c) { return c.b > c.r + 0.08f && c.b > 0.6f; }
// Hue without brightness: r, g, b over their sum.
inline Vec3 Chroma(const Color& c) {
    const float s = c.r + c.g + c.b;
    return s > 1e-4f ? Vec3(c.r, c.g, c.b) / s : Vec3(1.0f / 3);
}

inline std::string Describe(const Color& c) { return engine::Str("(", c.r, ", ", c.g, ", ", c.b, ")"); }

}  // namespace render_tests
