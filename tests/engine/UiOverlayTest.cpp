// The overlay text the app keeps for read-outs such as frame times: in its corner at
// any window size, above other canvases, kept across scene loads, hidden on request.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OverlayText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::OverlayText;
using engine::OverlayTextConfig;
using engine::Rect;
using engine::ScreenCorner;

// Each case builds a fresh overlay, compares its rectangle with hand-worked numbers, then destroys
// it so the next case starts without it. The window size is passed to ScreenRect as plain numbers,
// so no window of that size is needed.
TEST(UiOverlay, SitsInItsCornerAtAnyWindowSize) {
    testing_support::TestWorld tw{{.withContent = false}};
    struct Case {
        ScreenCorner corner;
        int width, height;
        Rect expected;  // size 200 x 100 and margin 10 in units, times the canvas scale
    };
    // Rectangles are x, y, width, height with y counted up from the bottom. TopRight at 1280 x 720
    // gives x = 1280 - 10 - 200 = 1070 and y = 720 - 10 - 100 = 610. At 2560 x 1440 the scale is
    // 2, so x = 2560 - 20 - 400 = 2140. At 1920 x 720 the extra width alone leaves the scale at 1.
    const Case cases[] = {
        {ScreenCorner::TopLeft, 1280, 720, {10, 610, 200, 100}},
        {ScreenCorner::TopRight, 1280, 720, {1070, 610, 200, 100}},
        {ScreenCorner::BottomLeft, 1280, 720, {10, 10, 200, 100}},
        {ScreenCorner::BottomRight, 1280, 720, {1070, 10, 200, 100}},
        {ScreenCorner::TopRight, 2560, 1440, {2140, 1220, 400, 200}},
        {ScreenCorner::BottomLeft, 1920, 720, {10, 10, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corner));
        OverlayTextConfig config;
        config.corner = c.corner;
        config.size = {200, 100};
        config.margin = {10, 10};
        OverlayText overlay = OverlayText::Create(tw.world(), config);
        ASSERT_TRUE(overlay.Alive());
        const Rect r = overlay.GetText()->Object().GetComponent<engine::RectTransform>()->ScreenRect(c.width, c.height);
        EXPECT_EQ(r, c.expected);
        // The text hangs below a root object, so the root is destroyed to take the whole overlay
        // with it. Destruction waits for the end of a frame, hence the Frame call before Alive is
        // checked.
        tw->Destroy(&overlay.GetText()->GetTransform().Root().Object());
        tw.Frame();
        EXPECT_FALSE(overlay.Alive());
        overlay.SetText("gone");  // harmless once destroyed
        EXPECT_EQ(overlay.GetText(), nullptr);
    }
}

TEST(UiOverlay, DrawsAboveTheGameAndOutlivesSceneLoads) {
    testing_support::TestWorld tw{{.withContent = false}};
    // The scene text names its component "Canvas", so the type has to be registered before the
    // scene is loaded.
    engine::RegisterUiComponents();
    tw.AddScene(R"({"scene": "Next", "objects": [
        {"name": "Hud", "components": [{"type": "Canvas", "SortingOrder": 50}]}]})");
    tw.Create("Menu")->AddComponent<engine::Canvas>()->sortingOrder = 100;
    OverlayText overlay = OverlayText::Create(tw.world());
    overlay.SetText(engine::FrameProfileText(tw->Profile()));
    // Roots lists canvases in drawing order, so the last one is on top.
    auto topName = [&] { return engine::Canvas::Roots(tw.world()).back()->Name(); };
    EXPECT_EQ(topName(), "Overlay");

    // The load removes Menu and brings in Hud, while the overlay stays.
    ASSERT_TRUE(tw->LoadSceneNow("Next"));
    ASSERT_TRUE(overlay.Alive());
    EXPECT_EQ(engine::Canvas::Roots(tw.world()).size(), 2u);  // the new scene's and the overlay
    EXPECT_EQ(topName(), "Overlay");

    // Hud has no widgets of its own, so the single entry is the overlay's, carrying both text and
    // backdrop.
    std::vector<engine::UiWidget> widgets;
    engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].text, overlay.GetText());
    EXPECT_NE(widgets[0].image, nullptr);  // its backdrop
    overlay.SetVisible(false);
    EXPECT_FALSE(overlay.Visible());
    // The vector still holds the earlier entry, so this also checks that collecting replaces old
    // contents.
    engine::UiSystem::CollectWidgets(tw.world(), 1280, 720, widgets);
    EXPECT_TRUE(widgets.empty());
}

TEST(UiOverlay, FrameProfileTextHasEveryPhase) {
    engine::FrameProfile profile;
    profile.totalMs = 16.666;
    // Phase i gets i / 2 ms, which ties each name to its index: physics is 2 (1.00) and cleanup is
    // 9 (4.50).
    for (std::size_t i = 0; i < profile.ms.size(); ++i) profile.ms[i] = 0.5 * static_cast<double>(i);
    const std::string text = engine::FrameProfileText(profile);
    // Searching backwards from position 0 can match only at the start, making this a prefix check.
    EXPECT_EQ(text.rfind("frame 16.67 ms", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(engine::FramePhase::Count));
    EXPECT_NE(text.find("physics 1.00"), std::string::npos);
    EXPECT_NE(text.find("cleanup 4.50"), std::string::npos);
}

}  // namespace
}  // namespace engine_tests
