// Widget layout without GL: rect transforms inside their parents, canvas scaling to
// the window, the drawing order of the widget walk, and the widgets' content fields.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace engine {
// Computes widget boxes, turned corners and canvas scales for given screen sizes and compares them
// with numbers worked out by hand, with no drawing. The tests build small hierarchies under one
// canvas, then ask either a RectTransform for its own result or CollectWidgets for the flat list
// of a whole world. Coordinates are pixels from the screen's bottom-left, with y up. This printer
// sits in Rect's own namespace because GoogleTest finds PrintTo by argument-dependent lookup, and
// it makes a failed Rect comparison readable.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
}  // namespace engine

namespace engine_tests {
namespace {

using engine::Canvas;
using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

void ExpectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.width, b.width, 1e-3f);
    EXPECT_NEAR(a.height, b.height, 1e-3f);
}

using Corners = std::array<Vec2, 4>;  // bottom-left, bottom-right, top-right, top-left

// Corners are compared by index, not as a set. A box turned by 180 degrees covers the same area as
// before, so only the order shows that it turned.
void ExpectNear(const Corners& got, const Corners& want) {
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 2e-3f) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 2e-3f) << "corner " << i;
    }
}

// The field order is what the brace lists in the tables rely on: anchorMin, anchorMax, pivot,
// anchoredPosition, sizeDelta. All five are Vec2, so swapping two of them here would still compile
// and silently change each case.
struct Box {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

void Apply(RectTransform& rt, const Box& b) {
    rt.anchorMin = b.anchorMin;
    rt.anchorMax = b.anchorMax;
    rt.pivot = b.pivot;
    rt.anchoredPosition = b.anchoredPosition;
    rt.sizeDelta = b.sizeDelta;
}

class UiLayout : public ::testing::Test {
protected:
    // The world comes first because the canvas object and its component below are created from it
    // during member initialisation.
    testing_support::TestWorld tw{{.withContent = false}};
    SceneObject* canvasObject = tw.Create("Canvas");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();

    // With no parent given, the widget goes directly under the canvas. The returned pointer
    // belongs to the new object, and `&rt->Object()` gives the parent for a nested widget.
    RectTransform* Widget(const std::string& name, const Box& box, SceneObject* parent = nullptr) {
        SceneObject* o = tw.Create(name, &(parent ? parent : canvasObject)->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        Apply(*rt, box);
        return rt;
    }
};

TEST_F(UiLayout, BoxesInTheReferenceScreen) {
    // At the reference size one unit is one pixel; the screen is 1280 x 720.
    struct Case {
        const char* name;
        Box box;
        Rect expected;
    };
    // Each size is the anchor span times the parent's size, plus sizeDelta. The pivot then sits at
    // the same fraction of the anchor span, plus anchoredPosition. For the right-hand column the
    // width is 1280 / 3 - 10 = 416.67 and the pivot is the right edge at 1280, so x = 863.33,
    // which is 2560 / 3 + 10. For the middle half the pivot is the top-left at (320 + 5, 540 - 5),
    // and 535 - 360 gives y = 175.
    const Case cases[] = {
        {"point at the centre", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {590, 335, 100, 50}},
        {"point, pivot bottom-left", {{.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50}}, {640, 360, 100, 50}},
        {"bottom-left corner, offset", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
        {"top-right corner, inward", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {1170, 650, 100, 50}},
        {"top-right anchor, centre pivot", {{1, 1}, {1, 1}, {.5f, .5f}, {0, 0}, {100, 50}}, {1230, 695, 100, 50}},
        {"stretched over the parent", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}}, {0, 0, 1280, 720}},
        {"stretched with a margin", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}}, {10, 20, 1260, 680}},
        {"stretched, moved", {{0, 0}, {1, 1}, {.5f, .5f}, {30, -10}, {0, 0}}, {30, -10, 1280, 720}},
        {"bar along the bottom", {{0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {0, 80}}, {0, 10, 1280, 80}},
        {"middle half, pivot top-left", {{.25f, .25f}, {.75f, .75f}, {0, 1}, {5, -5}, {0, 0}}, {325, 175, 640, 360}},
        {"column on the right third", {{2 / 3.f, 0}, {1, 1}, {1, .5f}, {0, 0}, {-10, 0}}, {2560 / 3.f + 10, 0, 1280 / 3.f - 10, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Widgets from earlier cases stay under the canvas. Siblings do not affect one another's
        // boxes, so nothing is removed between cases.
        RectTransform* rt = Widget(c.name, c.box);
        ExpectNear(rt->ScreenRect(1280, 720), c.expected);
        // The pure form agrees with the walk up the hierarchy.
        ExpectNear(rt->LayoutIn({0, 0, 1280, 720}, Vec2(1)), c.expected);
    }
}

TEST_F(UiLayout, NestedBoxesTakeTheirParentsBox) {
    RectTransform* panel = Widget("Panel", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200}});
    RectTransform* inset = Widget("Inset", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}}, &panel->Object());
    RectTransform* icon = Widget("Icon", {{0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 30}}, &inset->Object());
    // No RectTransform: fills its parent.
    SceneObject* plain = tw.Create("Plain", &icon->GetTransform());
    // Hangs off an object without a RectTransform, so its anchor resolves against the icon's box:
    // the bottom-right corner is (505, 415), and half of the 4 x 4 size back from there gives
    // (503, 413).
    RectTransform* dot = Widget("Dot", {{1, 0}, {1, 0}, {.5f, .5f}, {0, 0}, {4, 4}}, plain);

    ExpectNear(panel->ScreenRect(1280, 720), {440, 260, 400, 200});
    ExpectNear(inset->ScreenRect(1280, 720), {450, 270, 380, 180});
    // Anchored to the inset's top-left at (450, 450): the offset moves the pivot to (455, 445),
    // and the box hangs 30 below it, at y = 415.
    ExpectNear(icon->ScreenRect(1280, 720), {455, 415, 50, 30});
    ExpectNear(dot->ScreenRect(1280, 720), {503, 413, 4, 4});

    // The object's own scale shrinks its box about the pivot, and all inside it.
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // The panel's pivot stays at (640, 360) while its size halves, so x = 640 - 100 = 540 and y =
    // 360 - 50 = 310.
    ExpectNear(panel->ScreenRect(1280, 720), {540, 310, 200, 100});
    ExpectNear(inset->ScreenRect(1280, 720), {545, 315, 190, 90});
    // Offsets shrink along with sizes: the 5 unit inset of the icon is now 2.5 px, so x = 545 +
    // 2.5 and y = 405 - 2.5 - 15 = 387.5.
    ExpectNear(icon->ScreenRect(1280, 720), {547.5f, 387.5f, 25, 15});
}

TEST_F(UiLayout, AWidgetTurnsAboutItsPivotByItsZAngleOnly) {
    // 200 x 100 with its pivot on the screen's centre (640, 360).
    struct Case {
        const char* name;
        Vec3 euler;
        Vec2 pivot;
        Corners corners;
    };
    constexpr float c = 0.70710678f;  // cos 45 = sin 45
    // Corners keep their names as they turn, so the first one listed is the box's original
    // bottom-left. At a quarter turn counter-clockwise its offset (-100, -50) from the pivot
    // becomes (50, -100), which puts it at (690, 260). At 45 degrees the same offset becomes
    // (-50c, -150c).
    const Case cases[] = {
        {"no turn", {0, 0, 0}, {.5f, .5f}, {{{540, 310}, {740, 310}, {740, 410}, {540, 410}}}},
        {"a quarter turn counter-clockwise", {0, 0, 90}, {.5f, .5f}, {{{690, 260}, {690, 460}, {590, 460}, {590, 260}}}},
        {"half a turn", {0, 0, 180}, {.5f, .5f}, {{{740, 410}, {540, 410}, {540, 310}, {740, 310}}}},
        {"a quarter turn clockwise", {0, 0, -90}, {.5f, .5f}, {{{590, 460}, {590, 260}, {690, 260}, {690, 460}}}},
        {"a turn and a quarter", {0, 0, 450}, {.5f, .5f}, {{{690, 260}, {690, 460}, {590, 460}, {590, 260}}}},
        {"an eighth of a turn",
         {0, 0, 45},
         {.5f, .5f},
         {{{640 - 50 * c, 360 - 150 * c}, {640 + 150 * c, 360 + 50 * c}, {640 + 50 * c, 360 + 150 * c},
           {640 - 150 * c, 360 - 50 * c}}}},
        {"about the bottom-left corner", {0, 0, 90}, {0, 0}, {{{640, 360}, {640, 560}, {540, 560}, {540, 360}}}},
        {"turns about x and y are ignored", {30, 50, 0}, {.5f, .5f}, {{{540, 310}, {740, 310}, {740, 410}, {540, 410}}}},
        {"z among x and y turns", {25, -40, 90}, {.5f, .5f}, {{{690, 260}, {690, 460}, {590, 460}, {590, 260}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RectTransform* rt = Widget(k.name, {{.5f, .5f}, {.5f, .5f}, k.pivot, {0, 0}, {200, 100}});
        // CollectWidgets lists objects that have something to draw or an active mask; a
        // RectTransform alone would leave the list empty.
        rt->Object().AddComponent<engine::Image>();
        rt->GetTransform().SetLocalEulerAngles(k.euler);
        ExpectNear(rt->ScreenCorners(1280, 720), k.corners);
        // The layout box is the unturned one, and the widget walk agrees.
        const Rect unturned = k.pivot == Vec2(0) ? Rect{640, 360, 200, 100} : Rect{540, 310, 200, 100};
        ExpectNear(rt->ScreenRect(1280, 720), unturned);
        std::vector<engine::UiWidget> widgets;
        engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
        // ASSERT rather than EXPECT, since the lines below index the first entry.
        ASSERT_EQ(widgets.size(), 1u);
        ExpectNear(widgets[0].rect, unturned);
        ExpectNear(widgets[0].Corners(), k.corners);
        // The object has to be gone before the next case, or that case would find two widgets.
        // Destruction takes effect at the end of a frame, hence the frame that follows.
        tw->Destroy(&rt->Object());
        tw.Frame();
    }
}

TEST_F(UiLayout, ChildrenTurnWithTheirParent) {
    // A 400 x 200 panel turning about its centre (640, 360); an icon laid out at its
    // top-left, unturned at 450..500 x 420..450.
    RectTransform* panel = Widget("Panel", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200}});
    RectTransform* icon = Widget("Icon", {{0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 30}}, &panel->Object());
    struct Case {
        float panelTurn;
        Corners icon;
    };
    // The icon's bottom-left is (-190, 60) from the panel's centre. At 90 degrees that becomes
    // (-60, -190), so the corner lands on (580, 170). At 30 degrees it becomes (-194.54, -43.04),
    // giving (445.46, 316.96).
    const Case cases[] = {
        {0, {{{450, 420}, {500, 420}, {500, 450}, {450, 450}}}},
        {90, {{{580, 170}, {580, 220}, {550, 220}, {550, 170}}}},
        {180, {{{830, 300}, {780, 300}, {780, 270}, {830, 270}}}},
        {30, {{{445.4552f, 316.9615f}, {488.7565f, 341.9615f}, {473.7565f, 367.9423f}, {430.4552f, 342.9423f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelTurn);
        panel->GetTransform().SetLocalEulerAngles({0, 0, c.panelTurn});
        ExpectNear(icon->ScreenCorners(1280, 720), c.icon);
        ExpectNear(icon->ScreenRect(1280, 720), {450, 420, 50, 30});  // layout stays in the panel's frame
    }

    // The icon's own turn back cancels the panel's: upright again, about its own pivot
    // (its top-left corner, carried by the panel to 550, 170). A box without a
    // RectTransform inside it fills it and turns with both.
    panel->GetTransform().SetLocalEulerAngles({0, 0, 90});
    icon->GetTransform().SetLocalEulerAngles({0, 0, -90});
    // This is the only object here with a graphic, so the walk returns one widget although the
    // panel and the icon are both in the hierarchy.
    SceneObject* fill = tw.Create("Fill", &icon->GetTransform());
    fill->AddComponent<engine::Image>();
    const Corners upright{{{550, 140}, {600, 140}, {600, 170}, {550, 170}}};
    ExpectNear(icon->ScreenCorners(1280, 720), upright);
    std::vector<engine::UiWidget> widgets;
    engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
    ASSERT_EQ(widgets.size(), 1u);
    ExpectNear(widgets[0].Corners(), upright);
    // The turns of 90 and -90 degrees add up to none, so the combined transform must report that
    // the box's sides are still parallel to the screen's.
    EXPECT_TRUE(widgets[0].toScreen.KeepsAxes());

    // Scale and turn together: the panel at half size, the icon inside it at half
    // size too (545..570 x 390..405 unturned), its pivot carried to 595, 265.
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // The layout box comes from scale and anchors alone: the halved panel spans 540..740 x
    // 310..410, and the icon starts 5 px in from its top-left corner.
    ExpectNear(icon->ScreenRect(1280, 720), {545, 390, 25, 15});
    // The pivot (545, 405) lies (-95, 45) from the centre, which a quarter turn takes to (-45,
    // -95), so it lands on (595, 265). The icon's own turn still cancels the panel's, so the 25 x
    // 15 box hangs upright below that point.
    ExpectNear(icon->ScreenCorners(1280, 720), {{{595, 250}, {620, 250}, {620, 265}, {595, 265}}});
}

TEST_F(UiLayout, MasksAreListedBeforeWhatTheyClip) {
    // M (a mask alone) holds A and the masked M2, which holds B; C is beside M; the
    // disabled mask D clips nothing and, with nothing else, is not listed.
    auto node = [&](const std::string& name, SceneObject* parent, bool image, bool mask) {
        SceneObject* o = tw.Create(name, &parent->GetTransform());
        if (image) o->AddComponent<engine::Image>();
        if (mask) o->AddComponent<engine::Mask>();
        return o;
    };
    SceneObject* m = node("M", canvasObject, false, true);
    node("A", m, true, false);
    SceneObject* m2 = node("M2", m, true, true);
    node("B", m2, true, false);
    node("C", canvasObject, true, false);
    SceneObject* d = node("D", canvasObject, false, true);
    // Disables only the component. The object stays active, so its child E is still walked and
    // listed, now without a clip.
    d->GetComponent<engine::Mask>()->SetEnabled(false);
    node("E", d, true, false);

    std::vector<engine::UiWidget> widgets;
    engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& w : widgets) listed.emplace_back(w.object->Name(), w.clip);
    // The number is the list index of the nearest enclosing mask, or -1 for none. B points to 2,
    // which is M2, and M2 itself points to 0, which is M, so following the indices gives the whole
    // chain of clips. That needs each mask to come before its contents, and it is why M is listed
    // although it has no image.
    const std::vector<std::pair<std::string, int>> expected{{"M", -1}, {"A", 0}, {"M2", 0},
                                                            {"B", 2},  {"C", -1}, {"E", -1}};
    EXPECT_EQ(listed, expected);
}

TEST_F(UiLayout, CanvasScalesToTheWindow) {
    struct Case {
        const char* name;
        int width, height;
        float match, scaleFactor;
        float scale;
    };
    // A match of 1 takes the height ratio to the 1280 x 720 reference, and 0 takes the width
    // ratio. Between them the blend is geometric: at 2560 x 720 the ratios are 2 and 1, so half
    // way gives the square root of 2, where a plain average would give 1.5. The extra factor
    // multiplies the result: 2 * 1.5 = 3.
    const Case cases[] = {
        {"reference size", 1280, 720, 1, 1, 1},
        {"twice the size", 2560, 1440, 1, 1, 2},
        {"wider, matching height", 1920, 720, 1, 1, 1},
        {"wider, matching width", 1920, 720, 0, 1, 1.5f},
        {"wider, half way (geometric)", 2560, 720, 0.5f, 1, std::sqrt(2.0f)},
        {"small phone, matching height", 960, 540, 1, 1, 0.75f},
        {"extra scale factor", 2560, 1440, 1, 1.5f, 3},
    };
    // The pivot is the box's top-right corner, so the left edge is 10 + 100 = 110 units from the
    // screen's right edge and the bottom is 20 + 50 = 70 units from its top.
    RectTransform* corner = Widget("Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}});
    // Spans the width less 40 units and is centred, which leaves 20 units on either side.
    RectTransform* bar = Widget("Bar", {{0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {-40, 80}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->matchWidthOrHeight = c.match;
        canvas->scaleFactor = c.scaleFactor;
        EXPECT_NEAR(canvas->ScaleFor(c.width, c.height), c.scale, 1e-4f);
        const float s = c.scale, w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        // Point anchors keep their distance from their corner, in scaled units.
        ExpectNear(corner->ScreenRect(c.width, c.height), {w - 110 * s, h - 70 * s, 100 * s, 50 * s});
        // Stretched boxes follow the window; their margins scale.
        ExpectNear(bar->ScreenRect(c.width, c.height), {20 * s, 10 * s, w - 40 * s, 80 * s});
    }
    // With scaling to the window off, the size passed in no longer counts: 2560 x 1440 would
    // otherwise give 2.
    canvas->scaleWithScreenSize = false;
    canvas->scaleFactor = 1;
    EXPECT_EQ(canvas->ScaleFor(2560, 1440), 1.0f);
}

TEST_F(UiLayout, TheScreenSizeComesFromTheUiService) {
    RectTransform* corner = Widget("Corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}});
    // Has to run before the service is set, as it checks the fallback size of 1280 x 720.
    ExpectNear(corner->ScreenRect(), {1180, 670, 100, 50});  // no service: the reference screen
    engine::UiSystem ui;
    tw->SetService(&ui);
    ui.SetScreenSize(2560, 1440);
    // The window is twice the reference, so the 100 x 50 box becomes 200 x 100 px and still
    // touches the top-right corner: 2560 - 200 = 2360 and 1440 - 100 = 1340.
    ExpectNear(corner->ScreenRect(), {2360, 1340, 200, 100});
}

TEST_F(UiLayout, AScreenPointGivesTheAnchoredPositionUnderTheCanvas) {
    // A name bar anchored at the canvas's bottom-left, its pivot at its bottom centre,
    // placed on a screen point: its pivot lands on that point at any screen size.
    engine::UiSystem ui;
    tw->SetService(&ui);
    RectTransform* bar = Widget("Bar", {{0, 0}, {0, 0}, {.5f, 0}, {0, 0}, {120, 16}});
    struct Case {
        int width, height;
        float match;
        Vec2 pixels;
    };
    // The third case has a scale of 1.5 from its width, so pixel (960, 700) is (640, 466.67) in
    // canvas units. The bar is then 180 px wide and starts at x = 870, which puts its bottom
    // centre back on 960.
    const Case cases[] = {
        {1280, 720, 1, {100, 200}}, {2560, 1440, 1, {2000, 30}}, {1920, 720, 0, {960, 700}}, {960, 540, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.pixels.x << ", " << c.pixels.y);
        ui.SetScreenSize(c.width, c.height);
        canvas->matchWidthOrHeight = c.match;
        // Must come after the screen size and the match are set, because the conversion depends on
        // the scale they give. The result is in canvas units measured from the bottom-left, so it
        // fits only a widget whose anchors are both at (0, 0).
        bar->anchoredPosition = Canvas::ScreenToCanvas(tw.world(), *canvas, c.pixels);
        const Rect r = bar->ScreenRect();
        EXPECT_NEAR(r.x + r.width / 2, c.pixels.x, 1e-3f);
        EXPECT_NEAR(r.y, c.pixels.y, 1e-3f);
    }
}

TEST_F(UiLayout, WidgetsAreListedInDrawingOrder) {
    // Two canvases: the later-made one sorts first. Within one, depth-first with
    // parents before children; inactive objects and disabled widgets drop out.
    canvas->sortingOrder = 5;
    auto widget = [&](const std::string& name, SceneObject* parent) {
        SceneObject* o = tw.Create(name, &parent->GetTransform());
        o->AddComponent<engine::Image>();
        return o;
    };
    SceneObject* a = widget("A", canvasObject);
    widget("A1", a);
    // Deactivating the object removes it from the walk altogether, unlike disabling a component.
    widget("A2", a)->SetActive(false);
    SceneObject* b = widget("B", canvasObject);
    // Only B's own image is switched off. The object remains active, so B is missing from the list
    // while its children B1 and B2 still appear.
    b->GetComponent<engine::Image>()->SetEnabled(false);
    widget("B1", b);
    // A text alone is enough to be listed; no image is needed.
    tw.Create("B2", &b->GetTransform())->AddComponent<engine::Text>();

    SceneObject* under = tw.Create("Under");
    // Made after the first canvas but sorted below it (-1 against 5), so U must come first.
    // Creation order alone would put it last.
    under->AddComponent<Canvas>()->sortingOrder = -1;
    widget("U", under);
    SceneObject* off = tw.Create("Off");
    off->AddComponent<Canvas>()->sortingOrder = 9;
    widget("O", off);
    // A disabled canvas takes its whole tree out of the list. With order 9, O would otherwise be
    // the last name.
    off->GetComponent<Canvas>()->SetEnabled(false);

    std::vector<engine::UiWidget> widgets;
    engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
    std::vector<std::string> names;
    for (const auto& w : widgets) names.push_back(w.object->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"U", "A", "A1", "B1", "B2"}));
}

TEST_F(UiLayout, ContentFieldsReachTheWidgets) {
    // Registers the UI component types by name, ahead of the template below that refers to them.
    engine::RegisterUiComponents();
    tw.AddTemplate(R"({"name": "Hud", "components": [
        {"type": "Canvas", "ReferenceResolution": [1920, 1080], "MatchWidthOrHeight": 0, "SortingOrder": 3}],
      "children": [{"name": "Health", "components": [
        {"type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [0, 1], "Pivot": [0, 1],
         "AnchoredPosition": [20, -20], "SizeDelta": [300, 40]},
        {"type": "Image", "Color": [1, 0, 0, 1], "Sprite": "rounded", "FillMethod": "Horizontal",
         "FillAmount": 1.7, "FillOrigin": 1, "RaycastTarget": false},
        {"type": "Text", "Text": "100", "FontSize": 28, "Alignment": "MiddleRight", "Wrap": false,
         "Color": [0, 0, 0, 1]},
        {"type": "Button", "Interactable": false}]},
      {"name": "Map", "rotation": [0, 0, 90], "components": [
        {"type": "RectTransform", "SizeDelta": [200, 100]},
        {"type": "Mask", "ShowMaskGraphic": false}]}]})");
    SceneObject* hud = tw.Instantiate("Hud");
    // Stops the test here if the template failed to build, since each line below goes through this
    // pointer.
    ASSERT_NE(hud, nullptr);
    const Canvas* c = hud->GetComponent<Canvas>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->referenceResolution, Vec2(1920, 1080));
    EXPECT_EQ(c->sortingOrder, 3);
    // Children keep the order of the template's list: index 0 is Health and index 1 is Map.
    SceneObject* health = &hud->GetTransform().Child(0)->Object();
    const auto* rt = health->GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr);
    // The screen equals this canvas's own reference resolution, so the scale is 1. The pivot is
    // the top-left at (20, 1060), and 40 units down gives y = 1020.
    ExpectNear(rt->ScreenRect(1920, 1080), {20, 1020, 300, 40});
    const auto* image = health->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Shape(), engine::SpriteShape::Rounded);
    EXPECT_EQ(image->fillMethod, engine::FillMethod::Horizontal);
    // The template asks for 1.7, so a loader that wrote the value past the setter's limit would
    // show up here.
    EXPECT_EQ(image->FillAmount(), 1.0f);  // clamped on the way in
    EXPECT_FALSE(image->raycastTarget);
    const auto* text = health->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "100");
    EXPECT_EQ(text->alignment, engine::TextAnchor::MiddleRight);
    EXPECT_FALSE(text->wrap);
    EXPECT_FALSE(health->GetComponent<engine::Button>()->interactable);
    // The template gives Map no anchors, pivot or position, so this also checks their defaults:
    // all at the parent's centre, here (960, 540). The bottom-left offset (-100, -50) turns to
    // (50, -100), which gives the first corner (1010, 440).
    SceneObject* map = &hud->GetTransform().Child(1)->Object();
    const auto* mask = map->GetComponent<engine::Mask>();
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->showMaskGraphic);
    // Turned a quarter about the centre of the 1920 x 1080 screen.
    ExpectNear(map->GetComponent<RectTransform>()->ScreenCorners(1920, 1080),
               {{{1010, 440}, {1010, 640}, {910, 640}, {910, 440}}});
}

}  // namespace
}  // namespace engine_tests
