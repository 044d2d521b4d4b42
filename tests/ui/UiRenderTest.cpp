// The UI pass drawn into a hidden window's back buffer and read back: texts land in
// their boxes and nowhere far outside, images fill theirs in their colour, shapes and
// fills cut the right parts, blending and canvas order hold, turned widgets and masks
// cover exactly their turned and clipped parts, and GL state survives.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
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
    static void Turn(SceneObject* o, float degrees) { o->GetTransform().SetLocalEulerAngles({0, 0, degrees}); }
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

// A picture of four quadrants, red top-left, green top-right, blue bottom-left, white
// bottom-right, twice as wide as it is tall.
engine::RgbaImage Quadrants() {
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
}

TEST_F(UiRender, AnAtlasPictureLandsTheRightWayUpTintedAndKeepsItsProportionsWhenAsked) {
    // The quadrants, and a clear picture beside them in the atlas.
    engine::SpriteAtlas::Of(tw.world()).Add("clear", [] { return engine::RgbaImage(16, 16); });
    engine::SpriteAtlas::Of(tw.world()).Add("quadrants", Quadrants);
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

TEST_F(UiRender, TurnedWidgetsDrawTurned) {
    // Pixels are half the reference units. A white square, 100 px about (125, 225),
    // an eighth of a turn: a diamond reaching 70.7 px along the axes.
    Turn(&Solid("Square", {250, 450}, {200, 200}, {1, 1, 1, 1})->Object(), 45);
    // A half-filled bar, 120 x 60 px about (125, 75), a quarter turn: its filled left
    // half now points down.
    engine::Image* bar = Solid("Bar", {250, 150}, {240, 120}, {1, 1, 1, 1});
    bar->fillMethod = engine::FillMethod::Horizontal;
    bar->SetFillAmount(0.5f);
    Turn(&bar->Object(), 90);
    // The quadrants picture, 100 px about (450, 250), a quarter turn.
    engine::SpriteAtlas::Of(tw.world()).Add("quadrants", Quadrants);
    engine::Image* picture = Solid("Picture", {900, 500}, {200, 200}, {1, 1, 1, 1});
    picture->SetSprite("quadrants");
    Turn(&picture->Object(), 90);
    // A word in a 250 x 40 px box about (550, 150), a quarter turn: it runs upwards in
    // the band x 530..570.
    SceneObject* label = Box("Label", {1100, 300}, {500, 80});
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Turned";
    text->fontSize = 60;
    text->alignment = engine::TextAnchor::MiddleCenter;
    Turn(label, 90);

    const Pixels p = Draw();
    struct Probe {
        const char* what;
        int x, y;
        bool lit;
    };
    const Probe probes[] = {
        {"square: centre", 125, 225, true},
        {"square: its unturned corner", 170, 270, false},
        {"square: towards the right tip", 192, 225, true},
        {"square: towards the top tip", 125, 292, true},
        {"square: towards the left tip", 58, 225, true},
        {"square: towards the bottom tip", 125, 158, true},
        {"square: past the right tip", 199, 225, false},
        {"square: past the bottom tip", 125, 151, false},
        {"bar: the filled half, below the centre", 125, 45, true},
        {"bar: the filled half, beyond its unturned box", 125, 20, true},
        {"bar: the empty half, above the centre", 125, 105, false},
        {"bar: its unturned right end", 175, 75, false},
    };
    for (const Probe& pr : probes) EXPECT_EQ(p.Lit(pr.x, pr.y), pr.lit) << pr.what;

    // The picture's top-left (red) turns to the bottom-left, and so on round.
    EXPECT_TRUE(Near(p.At(425, 225), {255, 0, 0}));
    EXPECT_TRUE(Near(p.At(425, 275), {0, 255, 0}));
    EXPECT_TRUE(Near(p.At(475, 225), {0, 0, 255}));
    EXPECT_TRUE(Near(p.At(475, 275), {255, 255, 255}));

    // The word's ink: all inside the turned band, spread up it further than the
    // unturned box is tall.
    int ink = 0, stray = 0, low = height, high = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 505; x < width; ++x) {
            if (!p.Lit(x, y)) continue;
            if (x < 528 || x > 572) {
                ++stray;
                continue;
            }
            ++ink;
            low = std::min(low, y);
            high = std::max(high, y);
        }
    EXPECT_GT(ink, 200);
    EXPECT_EQ(stray, 0);
    EXPECT_GT(high - low, 60);
    EXPECT_EQ(renderer.DrawCalls(), 1);
}

TEST_F(UiRender, MasksClipWhatIsUnderThemExactly) {
    // A mask over 100..200 x 130..230 px hiding its own white graphic, holding a red
    // bar (50..250 x 155..205) and a text (0..300 x 135..165), both wider than it.
    engine::Image* maskImage = Solid("Mask", {300, 360}, {200, 200}, {1, 1, 1, 1});
    SceneObject* mask = &maskImage->Object();
    mask->AddComponent<engine::Mask>()->showMaskGraphic = false;
    Box("Red", {100, 100}, {400, 100}, mask)->AddComponent<engine::Image>()->color = {1, 0, 0, 1};
    auto* text = Box("Text", {100, 40}, {600, 60}, mask)->AddComponent<engine::Text>();
    text->text = "clipped at both ends";
    text->fontSize = 40;
    text->alignment = engine::TextAnchor::MiddleCenter;
    // A blue mask turned by an eighth (a diamond reaching 70.7 px from (400, 180)),
    // showing itself, under a green square as large as its bounding box.
    engine::Image* diamond = Solid("Diamond", {800, 360}, {200, 200}, {0, 0, 1, 1});
    diamond->Object().AddComponent<engine::Mask>();
    Turn(&diamond->Object(), 45);
    Box("Green", {100, 100}, {400, 400}, &diamond->Object())->AddComponent<engine::Image>()->color = {0, 1, 0, 1};
    // A round mask (radius 50 px about (550, 250)) over the quadrants picture, twice its
    // size and centred on it: the cut quad keeps the picture where it was.
    engine::Image* round = Solid("Round", {1100, 500}, {200, 200}, {1, 1, 1, 1});
    round->SetSprite("circle");
    round->Object().AddComponent<engine::Mask>()->showMaskGraphic = false;
    engine::SpriteAtlas::Of(tw.world()).Add("quadrants", Quadrants);
    Box("Map", {100, 100}, {400, 400}, &round->Object())->AddComponent<engine::Image>()->SetSprite("quadrants");
    // Nested masks, 500..600 x 25..125 and 550..650 x 75..175 px, over cyan: only
    // where both are.
    SceneObject* outer = Box("Outer", {1100, 150}, {200, 200});
    outer->AddComponent<engine::Mask>();
    SceneObject* inner = Box("Inner", {200, 200}, {200, 200}, outer);
    inner->AddComponent<engine::Mask>();
    Box("Cyan", {100, 100}, {600, 600}, inner)->AddComponent<engine::Image>()->color = {0, 1, 1, 1};

    const Pixels p = Draw();
    // The first mask: nothing lit outside its box, red inside it up to its edges, its
    // own graphic left out, and some of the text's ink inside.
    const Rect box = PixelRect(mask);
    ASSERT_EQ(box, (Rect{100, 130, 100, 100}));
    int stray = 0, ink = 0;
    for (int y = 100; y < 260; ++y)
        for (int x = 0; x < 300; ++x) {
            if (!p.Lit(x, y)) continue;
            if (!Inside(box, x, y, 0)) ++stray;
            else if (y < 155) ++ink;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(ink, 20);
    EXPECT_TRUE(Near(p.At(150, 180), {255, 0, 0}));
    EXPECT_TRUE(Near(p.At(100, 180), {255, 0, 0}));
    EXPECT_TRUE(Near(p.At(199, 180), {255, 0, 0}));
    EXPECT_FALSE(p.Lit(150, 220));

    struct Probe {
        const char* what;
        int x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {"diamond: centre", 400, 180, {0, 255, 0}},
        {"diamond: towards its right tip, beyond the unturned box", 467, 180, {0, 255, 0}},
        {"diamond: its unturned corner", 445, 225, {0, 0, 0}},
        {"diamond: past its right tip", 474, 180, {0, 0, 0}},
        {"diamond: past its bottom tip", 400, 105, {0, 0, 0}},
        {"round: the picture's top-left", 525, 275, {255, 0, 0}},
        {"round: the picture's top-right", 575, 275, {0, 255, 0}},
        {"round: the picture's bottom-left", 525, 225, {0, 0, 255}},
        {"round: the picture's bottom-right", 575, 225, {255, 255, 255}},
        {"round: inside the rim", 592, 255, {0, 255, 0}},
        {"round: a corner of its box", 588, 288, {0, 0, 0}},
        {"round: another corner", 510, 212, {0, 0, 0}},
        {"nested: inside both", 575, 100, {0, 255, 255}},
        {"nested: the outer one only", 525, 100, {0, 0, 0}},
        {"nested: the inner one only, right", 625, 100, {0, 0, 0}},
        {"nested: the inner one only, above", 575, 150, {0, 0, 0}},
        {"nested: the outer one only, below", 575, 50, {0, 0, 0}},
    };
    for (const Probe& pr : probes) EXPECT_TRUE(Near(p.At(pr.x, pr.y), pr.colour)) << pr.what;
    // Four clip regions, still one batch.
    EXPECT_EQ(renderer.DrawCalls(), 1);
}

}  // namespace
}  // namespace ui_tests
