// The on-screen joystick: a finger landing in its zone (not on a button) holds it and
// drives two axes the way it moves, through a dead zone and up to the radius; other
// fingers, lifting, disabling and the frame's timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VirtualJoystick.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::Input;
using engine::MouseButton;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;
using engine::VirtualJoystick;

// What a component saw of the axes in its Update, one entry a frame.
struct AxisProbe : engine::Component {
    std::vector<Vec2> frames;
    void Update() override {
        const Input& in = *Input::Current();
        frames.emplace_back(in.GetAxis("Horizontal"), in.GetAxis("Vertical"));
    }
};

// A 1280 x 720 canvas on a 640 x 360 screen: half a pixel per canvas unit, so a
// mix-up of pixels and units shows. The zone is the bottom-left of the screen
// (0..320 x 0..216 px); a button sits inside it and a fire button outside.
class UiJoystick : public ::testing::Test {
public:
    testing_support::TestWorld tw{{.withContent = false}};
    Input input;
    engine::UiSystem ui;
    AxisProbe* probe = nullptr;  // created before the joystick: updates first
    SceneObject* canvas = nullptr;
    SceneObject* zone = nullptr;
    SceneObject* base = nullptr;
    SceneObject* knob = nullptr;
    VirtualJoystick* stick = nullptr;
    int zoneButtonClicks = 0, fireClicks = 0;
    engine::Button* zoneButton = nullptr;
    engine::Button* fire = nullptr;
    bool mouse = false;  // the mouse plays the finger

    static constexpr Vec2 kLand{100, 100};          // px, in the zone, on no button
    static constexpr Vec2 kOnZoneButton{50, 150};   // px
    static constexpr Vec2 kOnFire{500, 100};        // px
    static constexpr Vec2 kOutside{500, 300};       // px, right of the zone

    UiJoystick() {
        tw->AddSystem(&input);
        tw->SetService(&input);
        tw->AddSystem(&ui);
        tw->SetService(&ui);
        ui.SetScreenSize(640, 360);
        probe = tw.Create("Probe")->AddComponent<AxisProbe>();
        canvas = tw.Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }

    SceneObject* Widget(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size) {
        SceneObject* o = tw.Create(name, &parent->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0);
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return o;
    }
    engine::Button* MakeButton(const std::string& name, SceneObject* parent, Vec2 centre, int& clicks) {
        SceneObject* o = Widget(name, parent, centre, {100, 50});
        o->AddComponent<engine::Image>();
        auto* b = o->AddComponent<engine::Button>();
        b->AddListener([&clicks] { ++clicks; });
        return b;
    }
    // `zoneImage`: the zone draws (and so is among the laid-out widgets) or not.
    void Build(bool zoneImage, bool pointerIsMouse) {
        mouse = pointerIsMouse;
        input.SetMouseSimulatesTouch(true);
        zone = tw.Create("Joystick", &canvas->GetTransform());
        auto* rt = zone->AddComponent<RectTransform>();
        rt->anchorMin = Vec2(0);
        rt->anchorMax = Vec2(0.5f, 0.6f);
        rt->sizeDelta = Vec2(0);
        if (zoneImage) zone->AddComponent<engine::Image>()->color.a = 0;
        base = Widget("Base", zone, {0, 0}, {200, 200});
        base->AddComponent<engine::Image>()->SetSprite("ring");
        base->GetTransform().SetLocalScale({2, 2, 1});  // the knob's units are the base's
        knob = Widget("Knob", base, {0, 0}, {40, 40});
        knob->AddComponent<engine::Image>()->SetSprite("circle");
        stick = zone->AddComponent<VirtualJoystick>();
        stick->radius = 100;  // 50 px
        stick->deadZone = 0.1f;
        stick->base = base->Ref();
        stick->knob = knob->Ref();
        zoneButton = MakeButton("ZoneButton", zone, {100, 300}, zoneButtonClicks);  // 25..75 x 137.5..162.5 px
        fire = MakeButton("Fire", canvas, {1000, 200}, fireClicks);
    }

    void Down(Vec2 p, int finger = 0) {
        if (mouse && finger == 0)
            input.MouseDown(MouseButton::Left, p);
        else
            input.TouchDown(finger, p);
    }
    void Move(Vec2 p, int finger = 0) {
        if (mouse && finger == 0)
            input.MouseMove(p);
        else
            input.TouchMove(finger, p);
    }
    void Up(Vec2 p, int finger = 0) {
        if (mouse && finger == 0)
            input.MouseUp(MouseButton::Left, p);
        else
            input.TouchUp(finger, p);
    }
    Vec2 Axes() { return {input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; }
    Vec2 CentreOf(SceneObject* o) { return o->GetComponent<RectTransform>()->ScreenRect(640, 360).Center(); }
};

void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(UiJoystick, AFingerLandingInTheZoneDrivesTheAxes) {
    struct Case {
        const char* name;
        Vec2 move;   // px from where the finger landed
        Vec2 value;  // 100 units = 50 px is full; 10% of that reads 0
        Vec2 knob;   // px from the base centre
    };
    const Case cases[] = {
        {"resting thumb", {0, 0}, {0, 0}, {0, 0}},
        {"inside the dead zone", {3, -2}, {0, 0}, {3, -2}},
        {"right is +Horizontal", {25, 0}, {0.4444f, 0}, {25, 0}},
        {"left", {-25, 0}, {-0.4444f, 0}, {-25, 0}},
        {"up is +Vertical", {0, 25}, {0, 0.4444f}, {0, 25}},
        {"down", {0, -25}, {0, -0.4444f}, {0, -25}},
        {"at the radius", {0, 50}, {0, 1}, {0, 50}},
        {"beyond the radius: clamped", {200, 0}, {1, 0}, {50, 0}},
        {"beyond on a diagonal keeps the direction", {-60, 80}, {-0.6f, 0.8f}, {-30, 40}},
    };
    for (const bool pointerIsMouse : {false, true})
        for (const bool zoneImage : {false, true}) {
            Build(zoneImage, pointerIsMouse);
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (pointerIsMouse ? ", mouse" : ", touch") +
                             (zoneImage ? ", drawn zone" : ", bare zone"));
                Down(kLand);
                tw.Frame();
                EXPECT_TRUE(stick->IsHeld());
                EXPECT_EQ(Axes(), Vec2(0));
                ExpectNear(stick->BaseCentre(), kLand * 2.0f);  // canvas units
                Move(kLand + c.move);
                tw.Frame();
                ExpectNear(stick->Value(), c.value);
                ExpectNear(Axes(), c.value);
                ExpectNear(probe->frames.back(), c.value);  // what Update saw, that frame
                ExpectNear(CentreOf(base), kLand, 1e-3f);
                ExpectNear(CentreOf(knob), kLand + c.knob, 1e-3f);
                EXPECT_FLOAT_EQ(base->GetComponent<engine::Image>()->color.a, stick->heldAlpha);
                // The lift reads 0 in its own frame, and the base goes back to rest.
                Up(kLand + c.move);
                tw.Frame();
                EXPECT_FALSE(stick->IsHeld());
                EXPECT_EQ(Axes(), Vec2(0));
                EXPECT_EQ(probe->frames.back(), Vec2(0));
                ExpectNear(CentreOf(base), stick->restPosition * 0.5f, 1e-3f);
                ExpectNear(CentreOf(knob), stick->restPosition * 0.5f, 1e-3f);
                EXPECT_FLOAT_EQ(knob->GetComponent<engine::Image>()->color.a, stick->restAlpha);
                tw.Frame();
            }
            EXPECT_EQ(zoneButtonClicks + fireClicks, 0);
            tw->Destroy(zone);
            tw->Destroy(&fire->Object());
            tw.Frame();
        }
}

TEST_F(UiJoystick, FingersItDoesNotTake) {
    Build(false, false);
    struct Case {
        const char* name;
        Vec2 land, slide;
    };
    const Case cases[] = {
        {"landing on a button in the zone", kOnZoneButton, kOnZoneButton + Vec2(40, 0)},
        {"landing outside the zone and sliding in", kOutside, kLand},
        {"landing on the fire button", kOnFire, kLand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.TouchDown(0, c.land);
        tw.Frame();
        input.TouchMove(0, c.slide);
        tw.Frame();
        EXPECT_FALSE(stick->IsHeld());
        EXPECT_EQ(Axes(), Vec2(0));
        input.TouchUp(0, c.slide);
        tw.Frame();
        tw.Frame();
    }
    EXPECT_EQ(zoneButtonClicks + fireClicks, 0);  // each slid off its button
    input.Tap(0, kOnZoneButton);
    tw.Frames(2);
    EXPECT_EQ(zoneButtonClicks, 1);
    EXPECT_FALSE(stick->IsHeld());
}

TEST_F(UiJoystick, OneFingerHoldsItWhileOthersPressButtons) {
    Build(false, false);
    input.TouchDown(0, kLand);
    tw.Frame();
    input.TouchMove(0, kLand + Vec2(50, 0));
    // A second finger landing in the zone is not the joystick's.
    input.TouchDown(1, kLand + Vec2(100, 50));
    tw.Frame();
    input.TouchMove(1, kLand + Vec2(0, 50));
    tw.Frame();
    EXPECT_EQ(stick->FingerId(), 0);
    ExpectNear(Axes(), {1, 0});
    input.TouchUp(1, kLand + Vec2(0, 50));
    tw.Frame();
    ExpectNear(Axes(), {1, 0});

    // Buttons work for other fingers meanwhile.
    input.Tap(2, kOnFire);
    tw.Frames(2);
    EXPECT_EQ(fireClicks, 1);
    ExpectNear(Axes(), {1, 0});

    // The joystick's own finger slides over a button and lifts there: no press, no click.
    input.TouchMove(0, kOnZoneButton);
    tw.Frame();
    EXPECT_FALSE(zoneButton->IsPressed());
    EXPECT_TRUE(stick->IsHeld());
    input.TouchUp(0, kOnZoneButton);
    tw.Frame();
    EXPECT_EQ(zoneButtonClicks, 0);
    EXPECT_EQ(Axes(), Vec2(0));

    // Free again, it takes the next finger that lands.
    input.TouchDown(3, kLand);
    tw.Frame();
    EXPECT_TRUE(stick->IsHeld());
    EXPECT_EQ(stick->FingerId(), 3);
}

TEST_F(UiJoystick, SwitchedOffOrRemovedItLeavesTheAxesAtRest) {
    Build(false, false);
    struct Case {
        const char* name;
        void (*off)(UiJoystick&);
        void (*on)(UiJoystick&);  // null: gone for good
    };
    const Case cases[] = {
        {"disabled", [](UiJoystick& t) { t.stick->SetEnabled(false); }, [](UiJoystick& t) { t.stick->SetEnabled(true); }},
        {"zone deactivated", [](UiJoystick& t) { t.zone->SetActive(false); }, [](UiJoystick& t) { t.zone->SetActive(true); }},
        {"canvas deactivated", [](UiJoystick& t) { t.canvas->SetActive(false); }, [](UiJoystick& t) { t.canvas->SetActive(true); }},
        {"destroyed", [](UiJoystick& t) { t.tw->Destroy(t.zone); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.TouchDown(0, kLand);
        tw.Frame();
        input.TouchMove(0, kLand + Vec2(-80, 0));
        tw.Frame();
        ExpectNear(Axes(), {-1, 0});
        c.off(*this);
        tw.Frame();
        EXPECT_EQ(Axes(), Vec2(0));
        // Destruction waits for the frame's end, so that frame's updates still saw it.
        if (c.on) {
            EXPECT_EQ(probe->frames.back(), Vec2(0));
        }
        input.TouchMove(0, kLand + Vec2(0, 80));
        tw.Frame();
        EXPECT_EQ(Axes(), Vec2(0));
        EXPECT_EQ(probe->frames.back(), Vec2(0));
        if (c.on) {
            // Back on with the finger still down: that finger landed before, so it is not taken.
            c.on(*this);
            input.TouchMove(0, kLand + Vec2(80, 0));
            tw.Frame();
            EXPECT_FALSE(stick->IsHeld());
            EXPECT_EQ(Axes(), Vec2(0));
        }
        input.TouchUp(0, kLand);
        tw.Frames(2);
    }
}

}  // namespace
}  // namespace engine_tests
