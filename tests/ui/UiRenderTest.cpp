// The UI pass drawn into a hidden window's back buffer and read back: texts land in
// their boxes and nowhere far outside, images fill theirs in their colour, shapes and
// fills cut the right parts, blending and canvas order hold, and GL state survives.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace ui_tests {
namespace {

using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;

struct Rgb {
    int r, g, b;
};

// A read-back frame; (x, y) from the bottom-left, as GL and the UI count.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    bool Lit(int x, int y) const {
        const Rgb c = At(x, y);
        return c.r > 40 || c.g > 40 || c.b > 40;
    }
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") instead of ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

class UiRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    std::string error;
    std::unique_ptr<engine::Window> window;
    testing_support::TestWorld tw{{.withContent = false}};
    engine::UiSystem ui;
    engine::UiRenderer renderer;  // after the window: goes first, while the context lives
    SceneObject* canvas = nullptr;
    int width = 0, height = 0;

    void SetUp() override {
        engine::WindowConfig config;
        config.width = 640;  // half the reference screen: the canvas scales by 0.5
        config.height = 360;
        config.hidden = true;
        config.vsync = false;
        window = engine::Window::Create(config, error);
        ASSERT_TRUE(window) << error;
        ASSERT_TRUE(renderer.Init(window->IsGles(), error)) << error;
        width = window->Width();
        height = window->Height();
        ui.SetScreenSize(width, height);
        tw->SetService(&ui);
        canvas = tw.Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override { tw->SetService<engine::UiSystem>(nullptr); }

    // A widget at `centre` (reference units from the bottom-left) of `size`.
    SceneObject* Box(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = tw.Create(name, &(parent ? parent : canvas)->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0);
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return o;
    }
    engine::Image* Solid(const std::string& name, Vec2 centre, Vec2 size, engine::Color color) {
        auto* image = Box(name, centre, size)->AddComponent<engine::Image>();
        image->color = color;
        return image;
    }
    Rect PixelRect(const SceneObject* o) const {
        return o->GetComponent<RectTransform>()->ScreenRect(width, height);
    }

    Pixels Draw() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.Draw(tw.world(), width, height);
        Pixels p;
        p.width = width;
        p.height = height;
        p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return p;
    }
};

bool Inside(const Rect& r, int x, int y, float margin) {
    return x + 0.5f >= r.x - margin && x + 0.5f <= r.x + r.width + margin && y + 0.5f >= r.y - margin &&
           y + 0.5f <= r.y + r.height + margin;
}

TEST_F(UiRender, TextStaysInItsBoxAndImageFillsItsOwn) {
    engine::Image* image = Solid("Image", {300, 450}, {300, 150}, {1, 0, 0, 1});
    SceneObject* label = Box("Label", {850, 250}, {500, 120});
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Hello, world";
    text->fontSize = 48;
    text->alignment = engine::TextAnchor::MiddleCenter;

    const Pixels p = Draw();
    const Rect img = PixelRect(&image->Object());
    const Rect txt = PixelRect(label);
    ASSERT_EQ(img, (Rect{75, 187.5f, 150, 75}));  // half the reference units
    ASSERT_EQ(txt, (Rect{300, 95, 250, 60}));

    // The image: its colour over its whole box, nothing just outside it.
    int imagePixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (Inside(img, x, y, -1)) {
                ++imagePixels;
                ASSERT_TRUE(Near(p.At(x, y), {255, 0, 0})) << "at " << x << ", " << y;
            } else if (!Inside(img, x, y, 1) && !Inside(txt, x, y, 2)) {
                ASSERT_FALSE(p.Lit(x, y)) << "stray pixel at " << x << ", " << y;
            }
        }
    EXPECT_GT(imagePixels, 0.9f * img.width * img.height);

    // The text: a fair amount of ink in its box, white at its brightest.
    int ink = 0, brightest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Inside(txt, x, y, 0) && p.Lit(x, y)) {
                ++ink;
                brightest = std::max(brightest, p.At(x, y).g);
            }
    EXPECT_GT(ink, 300);
    EXPECT_GE(brightest, 250);
    // Glyph shapes, not their boxes: the ink covers part of the glyph quads (a wrong
    // atlas lookup reads empty texels, missing blending fills whole quads).
    float quadArea = 0;
    for (const auto& q : text->Layout(txt, 0.5f).quads) quadArea += q.rect.width * q.rect.height;
    EXPECT_GT(ink, 0.2f * quadArea);
    EXPECT_LT(ink, 0.75f * quadArea);
    // Centred: ink on both sides of the middle and none in the box's outer quarters
    // (the string is far narrower than its box).
    int leftInk = 0, rightInk = 0, farInk = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!Inside(txt, x, y, 0) || !p.Lit(x, y)) continue;
            const float cx = txt.x + txt.width / 2;
            (x < cx ? leftInk : rightInk)++;
            if (x < txt.x + txt.width * 0.1f || x > txt.x + txt.width * 0.9f) ++farInk;
        }
    EXPECT_GT(leftInk, ink / 4);
    EXPECT_GT(rightInk, ink / 4);
    EXPECT_EQ(farInk, 0);

    // One batch for everything.
    EXPECT_EQ(renderer.DrawCalls(), 1);
    EXPECT_EQ(renderer.Stats().quads, 1 + renderer.Stats().glyphs);
    EXPECT_EQ(renderer.Stats().glyphs, 11);  // letters and the comma; no spaces
}

TEST_F(UiRender, BlendingTintsAndCanvasOrder) {
    // Made first, sorted above everything else.
    SceneObject* top = tw.Create("Top");
    top->AddComponent<engine::Canvas>()->sortingOrder = 10;
    auto* green = Box("Green", {1000, 150}, {100, 100}, top)->AddComponent<engine::Image>();
    green->color = {0, 1, 0, 1};

    Solid("Blue", {640, 360}, {1280, 720}, {0, 0, 1, 1});
    engine::Image* glass = Solid("Glass", {300, 300}, {200, 200}, {1, 1, 1, 0.5f});  // half over blue
    Solid("Under green", {1000, 150}, {100, 100}, {1, 0, 0, 1});     // hidden by the top canvas
    engine::Image* disabled = Solid("Disabled", {640, 600}, {200, 100}, {1, 1, 1, 1});
    disabled->Object().AddComponent<engine::Button>()->interactable = false;  // tinted 0.78, half alpha
    engine::Image* invisible = Solid("Invisible", {900, 600}, {100, 100}, {1, 1, 1, 0});

    const Pixels p = Draw();
    auto at = [&](const engine::Component* c) {
        const Rect r = PixelRect(&c->Object());
        return p.At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    };
    EXPECT_TRUE(Near(at(green), {0, 255, 0}));
    EXPECT_TRUE(Near(at(glass), {128, 128, 255}, 4));
    // 0.78 x white at half alpha over blue.
    EXPECT_TRUE(Near(at(disabled), {99, 99, 227}, 4));
    EXPECT_TRUE(Near(at(invisible), {0, 0, 255}));
    EXPECT_TRUE(Near(p.At(5, 5), {0, 0, 255}));
}

TEST_F(UiRender, ShapesAndFillsCoverTheirParts) {
    engine::Image* radial = Solid("Radial", {250, 360}, {300, 300}, {1, 1, 1, 1});
    radial->fillMethod = engine::FillMethod::Radial;
    radial->fillOrigin = 2;  // from the top, clockwise: the right half
    radial->SetFillAmount(0.5f);
    engine::Image* bar = Solid("Bar", {800, 500}, {400, 60}, {1, 1, 1, 1});
    bar->fillMethod = engine::FillMethod::Horizontal;
    bar->SetFillAmount(0.25f);
    engine::Image* circle = Solid("Circle", {800, 200}, {200, 200}, {1, 1, 1, 1});
    circle->SetSprite("circle");

    const Pixels p = Draw();
    struct Probe {
        const engine::Image* image;
        float u, v;  // fractions of its box
        bool lit;
    };
    const Probe probes[] = {
        {radial, 0.75f, 0.5f, true},  {radial, 0.25f, 0.5f, false}, {radial, 0.6f, 0.9f, true},
        {radial, 0.4f, 0.1f, false},  {bar, 0.1f, 0.5f, true},      {bar, 0.4f, 0.5f, false},
        {bar, 0.9f, 0.5f, false},     {circle, 0.5f, 0.5f, true},   {circle, 0.05f, 0.05f, false},
        {circle, 0.95f, 0.95f, false}, {circle, 0.5f, 0.95f, true},
    };
    for (const Probe& pr : probes) {
        const Rect r = PixelRect(&pr.image->Object());
        const int x = static_cast<int>(r.x + r.width * pr.u), y = static_cast<int>(r.y + r.height * pr.v);
        EXPECT_EQ(p.Lit(x, y), pr.lit) << pr.image->Name() << " at " << pr.u << ", " << pr.v;
    }
}

TEST_F(UiRender, LeavesGlStateAsItFoundIt) {
    Solid("Image", {640, 360}, {100, 100}, {1, 1, 1, 1});
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(10, 20, 300, 200);
    renderer.Draw(tw.world(), width, height);
    EXPECT_EQ(renderer.DrawCalls(), 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[2], 300);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    glDisable(GL_DEPTH_TEST);

    // Nothing active to draw: no draw call at all.
    canvas->SetActive(false);
    renderer.Draw(tw.world(), width, height);
    EXPECT_EQ(renderer.DrawCalls(), 0);
}

TEST_F(UiRender, AnAtlasPictureLandsTheRightWayUpTintedAndKeepsItsProportionsWhenAsked) {
    // A picture of four quadrants, red top-left, green top-right, blue bottom-left,
    // white bottom-right, twice as wide as it is tall; a clear one beside it in the atlas.
    auto quadrants = [] {
        engine::RgbaImage image(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* q = image.At(x, y);
                const bool right = x >= 32, bottom = y >= 16;
                q[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
                q[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
                q[2] = bottom ? 255 : 0;
                q[3] = 255;
            }
        return image;
    };
    engine::SpriteAtlas::Of(tw.world()).Add("clear", [] { return engine::RgbaImage(16, 16); });
    engine::SpriteAtlas::Of(tw.world()).Add("quadrants", quadrants);
    engine::Image* stretched = Solid("Stretched", {300, 360}, {400, 400}, {1, 1, 1, 1});
    stretched->SetSprite("quadrants");
    engine::Image* kept = Solid("Kept", {900, 360}, {400, 400}, {1, 1, 0, 1});  // tinted yellow
    kept->SetSprite("quadrants");
    kept->preserveAspect = true;
    engine::Image* clear = Solid("Clear", {640, 650}, {100, 100}, {1, 1, 1, 1});
    clear->SetSprite("clear");

    const Pixels p = Draw();
    // Sample the middle of each quadrant of a rectangle (pixels, y up).
    auto quadrant = [&](const Rect& r, bool right, bool top) {
        return p.At(static_cast<int>(r.x + r.width * (right ? 0.75f : 0.25f)),
                    static_cast<int>(r.y + r.height * (top ? 0.75f : 0.25f)));
    };
    const Rect s = PixelRect(&stretched->Object());
    EXPECT_TRUE(Near(quadrant(s, false, true), {255, 0, 0}));
    EXPECT_TRUE(Near(quadrant(s, true, true), {0, 255, 0}));
    EXPECT_TRUE(Near(quadrant(s, false, false), {0, 0, 255}));
    EXPECT_TRUE(Near(quadrant(s, true, false), {255, 255, 255}));
    // Kept 2:1 inside a square box: centred, the bands above and below left clear.
    const Rect box = PixelRect(&kept->Object());
    const Rect k{box.x, box.y + box.height / 4, box.width, box.height / 2};
    EXPECT_TRUE(Near(quadrant(k, false, true), {255, 0, 0}));
    EXPECT_TRUE(Near(quadrant(k, true, true), {0, 255, 0}));
    EXPECT_TRUE(Near(quadrant(k, false, false), {0, 0, 0}));  // blue tinted yellow
    EXPECT_TRUE(Near(quadrant(k, true, false), {255, 255, 0}));
    EXPECT_FALSE(p.Lit(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height * 0.9f)));
    EXPECT_FALSE(p.Lit(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height * 0.1f)));
    // A clear picture shows nothing, not a white box.
    const Rect c = PixelRect(&clear->Object());
    EXPECT_FALSE(p.Lit(static_cast<int>(c.x + c.width / 2), static_cast<int>(c.y + c.height / 2)));
    EXPECT_EQ(renderer.DrawCalls(), 1);
}

}  // namespace
}  // namespace ui_tests
