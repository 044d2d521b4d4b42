// Buttons pressed by fingers and the mouse through the input service: a click needs
// the press and the release on the button, on top, while it is interactable.
#include <gtest/gtest.h>

#include <optional>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::Button;
using engine::Input;
using engine::MouseButton;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;

// Sends mouse and finger events to the input service, runs frames and counts which buttons heard a
// click. The fixture holds the input service, the UI system and one canvas; Box and MakeButton put
// widgets on it, and Down, Move and Up use the touch or the mouse calls, as last chosen with Use.
// A test sends its events, steps frames so that the UI acts on them, then reads its counters. The
// table tests keep one world for all their cases, so each case must destroy its widgets and run a
// frame before the next.
enum class Pointer { MouseFinger, Touch, MouseWithTouchScreen };
const char* NameOf(Pointer p) {
    return p == Pointer::MouseFinger ? "mouse as finger" : p == Pointer::Touch ? "touch" : "mouse beside a touch screen";
}

class UiButtons : public ::testing::Test {
public:  // the cases' set-up functions build on it
    // Stays above `canvas`, whose initialiser already creates an object in this world; members are
    // initialised in the order they are declared.
    testing_support::TestWorld tw{{.withContent = false}};
    Input input;
    engine::UiSystem ui;
    SceneObject* canvas = tw.Create("Canvas");
    // Change it through Use: setting it alone redirects Down, Move and Up but leaves the mouse
    // simulation in Input as it was.
    Pointer pointer = Pointer::MouseFinger;

    UiButtons() {
        // Input first: its step makes the state the UI reads.
        tw->AddSystem(&input);
        tw->SetService(&input);
        tw->AddSystem(&ui);
        tw->SetService(&ui);
        canvas->AddComponent<engine::Canvas>();
    }

    // A widget object at `centre` of `size` (reference units = pixels here).
    SceneObject* Box(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = tw.Create(name, &(parent ? parent : canvas)->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        // With both anchors on the parent's bottom-left corner, the position counts from there and
        // sizeDelta is the whole size: {100, 50} at (640, 360) spans 590..690 x 335..385.
        rt->anchorMin = rt->anchorMax = Vec2(0);
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return o;
    }
    // A button with an image; its listener counts into `clicks`.
    Button* MakeButton(const std::string& name, Vec2 centre, int& clicks) {
        SceneObject* o = Box(name, centre, {100, 50});
        o->AddComponent<engine::Image>();
        Button* b = o->AddComponent<Button>();
        // Holds a reference to the caller's counter, which has to outlive the button's last click.
        b->AddListener([&clicks] { ++clicks; });
        return b;
    }

    void Use(Pointer p) {
        pointer = p;
        input.SetMouseSimulatesTouch(p == Pointer::MouseFinger);
    }
    void Down(Vec2 p, int finger = 0) {
        pointer == Pointer::Touch ? input.TouchDown(finger, p) : input.MouseDown(MouseButton::Left, p);
    }
    void Move(Vec2 p, int finger = 0) { pointer == Pointer::Touch ? input.TouchMove(finger, p) : input.MouseMove(p); }
    void Up(Vec2 p, int finger = 0) {
        pointer == Pointer::Touch ? input.TouchUp(finger, p) : input.MouseUp(MouseButton::Left, p);
    }
};

constexpr Vec2 kCentre{640, 360};  // the button spans 590..690 x 335..385
constexpr Vec2 kOutside{640, 500};

TEST_F(UiButtons, ClickNeedsPressAndReleaseInsideWhileInteractable) {
    struct Case {
        const char* name;
        Vec2 press;
        std::optional<Vec2> via;  // moved here while down
        Vec2 release;
        bool interactable;
        bool sameBatch;  // press and release between the same two frames
        int clicks;
    };
    // A click depends on where the pointer goes down and up, not on the way between. The box
    // includes its left and bottom edges and leaves out the right and top ones: 590 <= x < 690 and
    // 335 <= y < 385.
    const Case cases[] = {
        {"press and release inside", kCentre, {}, {600, 340}, true, false, 1},
        {"a tap between two frames", kCentre, {}, kCentre, true, true, 1},
        {"released outside", kCentre, {}, kOutside, true, false, 0},
        {"pressed outside, released inside", kOutside, {}, kCentre, true, false, 0},
        {"dragged out and back in", kCentre, kOutside, kCentre, true, false, 1},
        {"left and bottom edges are inside", {590, 335}, {}, {590, 335}, true, false, 1},
        {"right and top edges are outside", {690, 385}, {}, {690, 385}, true, false, 0},
        {"not interactable", kCentre, {}, kCentre, false, false, 0},
        {"not interactable, a tap", kCentre, {}, kCentre, false, true, 0},
    };
    for (Pointer p : {Pointer::MouseFinger, Pointer::Touch, Pointer::MouseWithTouchScreen})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(p)) + ": " + c.name);
            Use(p);
            int clicks = 0;
            Button* b = MakeButton(c.name, kCentre, clicks);
            b->interactable = c.interactable;
            Down(c.press);
            // In the same batch no frame separates press and release, and the UI has to find the
            // whole tap in a single step.
            if (!c.sameBatch) {
                tw.Frame();
                if (c.via) {
                    Move(*c.via);
                    // Lets the UI see the pointer outside; without this frame the trip out and the
                    // release would fall into one step.
                    tw.Frame();
                }
            }
            Up(c.release);
            tw.Frames(2);
            EXPECT_EQ(clicks, c.clicks);
            EXPECT_FALSE(b->IsPressed());
            // Gone before the next case, which puts its button in the same place, and before
            // `clicks`, which the listener refers to, leaves scope.
            tw->Destroy(&b->Object());
            tw.Frame();
        }
}

TEST_F(UiButtons, WhatIsOnTopDecides) {
    struct Case {
        const char* name;
        // Called once the button exists, so what it adds to the same canvas comes later among the
        // children and lies on top.
        void (*cover)(UiButtons&, SceneObject& button);
        int clicks;
    };
    const Case cases[] = {
        {"nothing over it", [](UiButtons&, SceneObject&) {}, 1},
        {"a panel over it", [](UiButtons& t, SceneObject&) {
             t.Box("Panel", kCentre, {300, 300})->AddComponent<engine::Image>();
         }, 0},
        {"a panel that lets pointers through", [](UiButtons& t, SceneObject&) {
             t.Box("Glass", kCentre, {300, 300})->AddComponent<engine::Image>()->raycastTarget = false;
         }, 1},
        {"a panel beside it", [](UiButtons& t, SceneObject&) {
             t.Box("Side", {200, 200}, {100, 100})->AddComponent<engine::Image>();
         }, 1},
        {"its own label that catches pointers", [](UiButtons& t, SceneObject& button) {
             // A child of the button, centred in its 100 x 50 box. The label catches the pointer,
             // and the click still goes to the button above it in the tree.
             auto* label = t.Box("Label", {50, 25}, {80, 40}, &button)->AddComponent<engine::Text>();
             label->raycastTarget = true;
         }, 1},
        {"a canvas drawn above, made earlier", [](UiButtons& t, SceneObject& button) {
             SceneObject* top = t.tw.Create("Popup");
             top->AddComponent<engine::Canvas>()->sortingOrder = 10;
             auto* full = t.tw.Create("Shade", &top->GetTransform())->AddComponent<RectTransform>();
             full->SetStretch();
             full->Object().AddComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
             // The button's canvas is made later but sorts lower.
             button.GetTransform().SetParent(nullptr);
             SceneObject* low = t.tw.Create("Low");
             low->AddComponent<engine::Canvas>();
             button.GetTransform().SetParent(&low->GetTransform());
         }, 0},
        {"an inactive panel over it", [](UiButtons& t, SceneObject&) {
             SceneObject* p = t.Box("Hidden", kCentre, {300, 300});
             p->AddComponent<engine::Image>();
             p->SetActive(false);
         }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        Button* b = MakeButton("Button", kCentre, clicks);
        c.cover(*this, b->Object());
        input.Click(kCentre);
        tw.Frames(2);
        EXPECT_EQ(clicks, c.clicks);
        // Start the next case from an empty canvas.
        for (SceneObject* root : tw->ContentScene().Roots())
            if (root != canvas) tw->Destroy(root);
        for (engine::Transform* child : canvas->GetTransform().Children()) tw->Destroy(&child->Object());
        tw.Frame();
    }
}

TEST_F(UiButtons, ATurnedButtonIsHitInsideItsTurnedBox) {
    // 200 x 40 about its centre (640, 360); unturned it spans 540..740 x 340..380.
    struct Case {
        const char* name;
        float turn, parentTurn;
        Vec2 point;
        int clicks;
    };
    // A quarter turn makes the box 620..660 x 260..460, so (640, 440) is in and (720, 360) is out.
    // At an eighth, (700, 420) lies 85 units along the turned length, inside its half of 100,
    // while (720, 360) lies 57 across it, beyond its half of 20.
    const Case cases[] = {
        {"unturned, near its right end", 0, 0, {720, 360}, 1},
        {"a quarter turn: the old right end misses", 90, 0, {720, 360}, 0},
        {"a quarter turn: above the old box hits", 90, 0, {640, 440}, 1},
        {"an eighth: along the turned length", 45, 0, {700, 420}, 1},
        {"an eighth: the old right end misses", 45, 0, {720, 360}, 0},
        {"turned by its parent", 0, 90, {640, 440}, 1},
        {"turned by its parent: the old box misses", 0, 90, {720, 360}, 0},
        {"its turn and its parent's cancel", 90, -90, {720, 360}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Serves as a pivot: its centre is the button's centre too, so turning it turns the button
        // on the spot and the two turns add up, 90 and -90 giving 0.
        SceneObject* parent = Box("Parent", kCentre, {10, 10});
        parent->GetTransform().SetLocalEulerAngles({0, 0, c.parentTurn});
        SceneObject* o = Box("Button", {5, 5}, {200, 40}, parent);  // centred on the parent
        o->AddComponent<engine::Image>();
        o->GetTransform().SetLocalEulerAngles({0, 0, c.turn});
        int clicks = 0;
        o->AddComponent<Button>()->AddListener([&clicks] { ++clicks; });
        input.Click(c.point);
        tw.Frames(2);
        EXPECT_EQ(clicks, c.clicks);
        tw->Destroy(parent);
        tw.Frame();
    }
}

TEST_F(UiButtons, AMaskedButtonIsOnlyHitInsideItsMask) {
    // A full-screen button under a mask, over another full-screen button: where the
    // mask clips the top one away, the pointer reaches the one below.
    enum Hit { kMasked, kBelow };
    struct Case {
        const char* name;
        float maskTurn;
        bool round;
        bool nested;  // a second mask over the right half of the first
        Vec2 point;
        Hit hit;
    };
    // The mask: 200 x 200 about (640, 360), so 540..740 x 260..460 unturned.
    const Case cases[] = {
        {"inside the mask", 0, false, false, {640, 360}, kMasked},
        {"outside it", 0, false, false, {800, 360}, kBelow},
        {"its bottom-left edge is inside", 0, false, false, {540, 260}, kMasked},
        {"its top-right edge is outside", 0, false, false, {740, 460}, kBelow},
        {"turned: its old corner is outside", 45, false, false, {730, 450}, kBelow},
        {"turned: beyond its old side but inside", 45, false, false, {770, 360}, kMasked},
        {"round: a corner of its box is outside", 0, true, false, {730, 450}, kBelow},
        {"round: inside the circle", 0, true, false, {700, 420}, kMasked},
        {"nested: inside both", 0, false, true, {700, 400}, kMasked},
        {"nested: inside the outer one only", 0, false, true, {600, 400}, kBelow},
        {"nested: inside the inner one only", 0, false, true, {800, 400}, kBelow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int masked = 0, below = 0;
        // Centred on its parent's bottom-left corner, 4000 units reach 2000 each way, which covers
        // the tested points even when the mask is turned. `clicks` is a reference, so the listener
        // counts straight into `masked` or `below`.
        auto fullScreen = [&](const std::string& name, SceneObject* parent, int& clicks) {
            SceneObject* o = Box(name, {0, 0}, {4000, 4000}, parent);
            o->AddComponent<engine::Image>();
            o->AddComponent<Button>()->AddListener([&clicks] { ++clicks; });
        };
        fullScreen("Below", canvas, below);
        SceneObject* mask = Box("Mask", kCentre, {200, 200});
        mask->AddComponent<engine::Mask>();
        // Turned by 45 degrees, the square's corners lie 141 units from the centre along the axes:
        // (770, 360), 130 to the right, is inside, while (730, 450), with 90 + 90 = 180, is
        // outside.
        mask->GetTransform().SetLocalEulerAngles({0, 0, c.maskTurn});
        if (c.round) {
            auto* image = mask->AddComponent<engine::Image>();
            // Shapes the mask as a circle of radius 100: (700, 420) is 85 from the centre, (730,
            // 450) is 127.
            image->SetSprite("circle");
            image->raycastTarget = false;  // only the region is under test
        }
        SceneObject* inner = mask;
        if (c.nested) {
            // Measured from the outer mask's bottom-left corner (540, 260), so the centre is (740,
            // 360). The two overlap in 640..740, and the click must lie in both to reach the
            // masked button.
            inner = Box("Inner", {200, 100}, {200, 200}, mask);  // 640..840 x 260..460
            inner->AddComponent<engine::Mask>();
        }
        fullScreen("Masked", inner, masked);
        input.Click(c.point);
        tw.Frames(2);
        EXPECT_EQ(masked, c.hit == kMasked ? 1 : 0);
        EXPECT_EQ(below, c.hit == kBelow ? 1 : 0);
        for (engine::Transform* child : canvas->GetTransform().Children()) tw->Destroy(&child->Object());
        tw.Frame();
    }
}

TEST_F(UiButtons, PressedWhileHeldAndNoClickOnceDisabled) {
    int clicks = 0;
    Button* b = MakeButton("Button", kCentre, clicks);
    Down(kCentre);
    tw.Frame();
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(b->Tint(), b->pressedColor);
    b->interactable = false;
    Up(kCentre);
    tw.Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(b->Tint(), b->disabledColor);
    // Asked directly (an autopilot): refused while not interactable, then heard.
    EXPECT_FALSE(b->Click());
    b->interactable = true;
    // Calls the listeners at once, with no frame in between.
    EXPECT_TRUE(b->Click());
    EXPECT_EQ(clicks, 1);
    b->Object().SetActive(false);
    // An inactive object refuses too, though `interactable` is still true.
    EXPECT_FALSE(b->Click());
}

TEST_F(UiButtons, TwoFingersClickTwoButtons) {
    // Needed for two presses at once; as a mouse, both would be the left button.
    Use(Pointer::Touch);
    int left = 0, right = 0;
    MakeButton("Left", {200, 200}, left);
    MakeButton("Right", {1000, 200}, right);
    Down({200, 200}, 0);
    Down({1000, 200}, 1);
    tw.Frame();
    // The second finger lifts first and must finish only its own press. It has moved 10 units but
    // is still in the box, 175..225 in y.
    Up({1000, 210}, 1);
    tw.Frame();
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    Up({210, 200}, 0);
    tw.Frame();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
}

TEST_F(UiButtons, ListenersMayChangeTheListOrDestroyTheButton) {
    int first = 0, second = 0, owned = 0;
    SceneObject* o = Box("Button", kCentre, {100, 50});
    Button* b = o->AddComponent<Button>();
    // Declared before the first listener, which captures it by reference, and filled in once the
    // second has its id; by the time of the click it is set.
    int secondId = 0;
    b->AddListener([&] {
        ++first;
        b->RemoveListener(secondId);  // removed before its turn: not called
        tw->Destroy(o);
    });
    secondId = b->AddListener([&] { ++second; });
    SceneObject* owner = tw.Create("Owner");
    // Tied to a component of another object, so it must fall silent when that object goes. The
    // frame below carries out the destruction before the click.
    b->AddListener(*owner->AddComponent<engine::Image>(), [&] { ++owned; });
    tw->Destroy(owner);
    tw.Frame();

    input.Click(kCentre);
    tw.Frames(2);
    // From here on only the counters may be read; `o` and `b` point to destroyed objects.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(owned, 0);  // its owner is gone
    tw.Frames(2);         // the destroyed button leaves no dangling pointer behind
}

}  // namespace
}  // namespace engine_tests
