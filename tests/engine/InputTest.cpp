// The input service: edges seen for exactly one frame whatever the timing of the
// events, the mouse standing in for a finger, touches, gamepads, and the virtual axes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::Input;
using engine::Key;
using engine::MouseButton;
using engine::TouchPhase;
using engine::Vec2;

// What a component saw of one key (or pad button) in its Update, a string per
// frame: P pressed, H held, R released.
class KeyProbe : public engine::Component {
public:
    Key key = Key::Space;
    bool pad = false;  // watch `button` instead
    GamepadButton button = GamepadButton::South;
    std::vector<std::string> frames;
    void Update() override {
        const Input& in = *Input::Current();
        std::string s;
        if (pad ? in.WasPressed(button) : in.WasPressed(key)) s += 'P';
        if (pad ? in.IsHeld(button) : in.IsHeld(key)) s += 'H';
        if (pad ? in.WasReleased(button) : in.WasReleased(key)) s += 'R';
        frames.push_back(s);
    }
};

class InputTest : public ::testing::Test {
protected:
    testing_support::TestWorld tw{{.withContent = false}};
    Input input;
    InputTest() {
        tw->AddSystem(&input);
        tw->SetService(&input);
    }
};

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // per frame, fed before it: d down, u up
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"press, hold, release", {"d", "", "", "u", ""}, {"PH", "H", "H", "R", ""}},
        {"tap between two frames", {"du", "", ""}, {"PH", "R", ""}},
        {"quick re-press of a held key", {"d", "ud", "", ""}, {"PH", "R", "PH", "H"}},
        {"two taps between two frames", {"dudu", "", "", ""}, {"PH", "R", "PH", "R"}},
        {"repeated downs are one press", {"ddd", "d", "u"}, {"PH", "H", "R"}},
        {"a release without a press", {"u", ""}, {"", ""}},
    };
    // Gamepad buttons keep the same timing as keys.
    for (const bool pad : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pad ? "pad: " : "key: ") + c.name);
            auto* probe = tw.Create(c.name)->AddComponent<KeyProbe>();
            probe->pad = pad;
            for (const std::string& events : c.before) {
                for (char e : events) {
                    if (pad)
                        e == 'd' ? input.GamepadButtonDown(GamepadButton::South) : input.GamepadButtonUp(GamepadButton::South);
                    else
                        e == 'd' ? input.KeyDown(Key::Space) : input.KeyUp(Key::Space);
                }
                tw.Frame();
            }
            EXPECT_EQ(probe->frames, c.seen);
            tw->Destroy(&probe->Object());
            input.ReleaseAll();
            tw.Frames(3);  // let anything still queued drain
            EXPECT_EQ(input.PendingEvents(), 0u);
        }
}

TEST_F(InputTest, EventsFedDuringAFrameWaitForTheNext) {
    // The feeder updates before the probe: applying at once would show the press to
    // the probe one frame early, and to half the frame's components only.
    struct Feeder : engine::Component {
        int frame = 0;
        void Update() override {
            if (++frame == 2) Input::Current()->KeyDown(Key::Space);
        }
    };
    tw.Create("feeder")->AddComponent<Feeder>();
    auto* probe = tw.Create("probe")->AddComponent<KeyProbe>();
    tw.Frames(4);
    EXPECT_EQ(probe->frames, (std::vector<std::string>{"", "", "PH", "H"}));
}

TEST_F(InputTest, KeysOfDifferentChannelsDoNotWaitForEachOther) {
    input.KeyDown(Key::A);
    input.TapKey(Key::B);  // B's release waits a frame; A's press must not
    input.KeyDown(Key::C);
    tw.Frame();
    EXPECT_TRUE(input.WasPressed(Key::A));
    EXPECT_TRUE(input.WasPressed(Key::B));
    EXPECT_TRUE(input.WasPressed(Key::C));
    EXPECT_TRUE(input.AnyKeyPressed());
    tw.Frame();
    EXPECT_TRUE(input.WasReleased(Key::B));
    EXPECT_TRUE(input.IsHeld(Key::A));
    EXPECT_TRUE(input.IsHeld(Key::C));
    EXPECT_FALSE(input.AnyKeyPressed());
}

TEST_F(InputTest, TheLeftMouseButtonIsAFingerWithoutATouchScreen) {
    ASSERT_TRUE(input.MouseSimulatesTouch());
    input.MouseDown(MouseButton::Left, {100, 50});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, Input::kMouseFingerId);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(100, 50));
    EXPECT_TRUE(input.WasPressed(MouseButton::Left));

    input.MouseMove({130, 50});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).delta, Vec2(30, 0));
    EXPECT_EQ(input.GetTouch(0).startPosition, Vec2(100, 50));
    EXPECT_EQ(input.MouseDelta(), Vec2(30, 0));

    tw.Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(0).delta, Vec2(0));

    input.MouseUp(MouseButton::Left, {140, 60});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);  // ended touches stay for their last frame
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(140, 60));
    tw.Frame();
    EXPECT_EQ(input.TouchCount(), 0);

    // The other buttons are no finger.
    input.MouseDown(MouseButton::Right, {10, 10});
    tw.Frame();
    EXPECT_TRUE(input.WasPressed(MouseButton::Right));
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, WithATouchScreenTheMouseStaysAMouse) {
    input.MouseDown(MouseButton::Left, {100, 50});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    // A touch screen shows up while the button is down: the mouse finger lifts.
    input.SetMouseSimulatesTouch(false);
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    input.MouseUp(MouseButton::Left, {100, 50});
    input.TouchDown(0, {300, 200});
    tw.Frame();
    EXPECT_TRUE(input.WasReleased(MouseButton::Left));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 0);
    input.MouseDown(MouseButton::Left, {5, 5});
    tw.Frame();
    EXPECT_TRUE(input.WasPressed(MouseButton::Left));
    EXPECT_EQ(input.TouchCount(), 1);  // still only the real finger
}

TEST_F(InputTest, MovesAfterAWaitingLiftWaitBehindIt) {
    // Down, up and a move away, all between two frames: the finger must end where
    // it was lifted, or a button under it would miss its click.
    input.Click({10, 10});
    input.MouseMove({500, 500});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.MousePosition(), Vec2(10, 10));
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(10, 10));
    EXPECT_TRUE(input.WasReleased(MouseButton::Left));
    EXPECT_EQ(input.MousePosition(), Vec2(500, 500));
}

TEST_F(InputTest, TouchesBeginMoveAndEndInTheirOwnFrames) {
    input.TouchDown(0, {10, 10});
    input.Tap(1, {50, 60});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).id, 0);
    EXPECT_EQ(input.GetTouch(1).id, 1);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);

    input.TouchMove(0, {20, 15});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Moved);
    EXPECT_EQ(input.FindTouch(0)->delta, Vec2(10, 5));
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Ended);

    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.FindTouch(1), nullptr);
    EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Stationary);

    // A finger's id may come back at once after it lifts: the new touch waits a frame
    // so the lift is seen.
    input.TouchUp(0, {20, 15});
    input.TouchDown(0, {400, 300});
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    tw.Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(400, 300));
}

TEST_F(InputTest, ReleaseAllLetsGoOfEverythingHeld) {
    input.KeyDown(Key::D);
    input.MouseDown(MouseButton::Right, {1, 1});
    input.TouchDown(4, {30, 30});
    tw.Frame();
    ASSERT_EQ(input.GetAxis("Horizontal"), 1.0f);
    input.ReleaseAll();
    tw.Frame();
    EXPECT_TRUE(input.WasReleased(Key::D));
    EXPECT_FALSE(input.IsHeld(Key::D));
    EXPECT_TRUE(input.WasReleased(MouseButton::Right));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.AnyKeyHeld());
}

TEST_F(InputTest, AxesComeFromKeysAndWidgets) {
    struct Case {
        const char* name;
        std::vector<Key> held;
        float widgetH, widgetV;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0},
        {"D", {Key::D}, 0, 0, 1, 0},
        {"A", {Key::A}, 0, 0, -1, 0},
        {"A and D cancel", {Key::A, Key::D}, 0, 0, 0, 0},
        {"arrows", {Key::Right, Key::Up}, 0, 0, 1, 1},
        {"S and Down are one", {Key::S, Key::Down}, 0, 0, 0, -1},
        {"W with A", {Key::W, Key::A}, 0, 0, -1, 1},
        {"joystick alone", {}, -0.5f, 0.25f, -0.5f, 0.25f},
        {"joystick and key add, clamped", {Key::D, Key::S}, 0.5f, -0.75f, 1, -1},
        {"joystick against key", {Key::A}, 0.75f, 0, -0.25f, 0},
        {"joystick out of range", {}, 3, -7, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Key k : c.held) input.KeyDown(k);
        input.SetAxis("Horizontal", c.widgetH);
        input.SetAxis("Vertical", c.widgetV);
        tw.Frame();
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), c.vertical);
        input.ReleaseAll();
        tw.Frame();
    }
}

TEST_F(InputTest, TheLeftStickAndDPadFeedTheAxesThroughARadialDeadZone) {
    struct Case {
        const char* name;
        Vec2 stick;  // raw left stick, y up
        std::vector<Key> keys;
        std::vector<GamepadButton> buttons;
        float widgetH;
        float horizontal, vertical;
    };
    const Case cases[] = {
        {"resting stick", {0, 0}, {}, {}, 0, 0, 0},
        {"drift at rest reads exactly 0", {0.04f, -0.03f}, {}, {}, 0, 0, 0},
        {"0.2 to the right is still rest", {0.2f, 0}, {}, {}, 0, 0, 0},
        {"0.2 down is still rest", {0, -0.2f}, {}, {}, 0, 0, 0},
        // Each component is inside the zone, the length is not: a radial zone lets it through.
        {"0.2 on both is past the zone", {0.2f, 0.2f}, {}, {}, 0, 0.0309f, 0.0309f},
        {"half-way past the zone reads a half", {0.625f, 0}, {}, {}, 0, 0.5f, 0},
        {"the edge reaches 1", {1, 0}, {}, {}, 0, 1, 0},
        {"up is forward", {0, 1}, {}, {}, 0, 0, 1},
        {"down is backward", {0, -1}, {}, {}, 0, 0, -1},
        {"a full diagonal keeps its direction at length 1", {-1, 1}, {}, {}, 0, -0.7071f, 0.7071f},
        {"stick against a key", {-0.625f, 0}, {Key::D}, {}, 0, 0.5f, 0},
        {"stick and key clamped", {1, 0}, {Key::Right}, {}, 0, 1, 0},
        {"stick, key and widget clamped", {0, -0.625f}, {Key::S}, {}, -0.5f, -0.5f, -1},
        {"widget and stick add", {0.625f, 0}, {}, {}, 0.25f, 0.75f, 0},
        {"D-pad", {0, 0}, {}, {GamepadButton::DPadUp, GamepadButton::DPadLeft}, 0, -1, 1},
        {"D-pad against the stick", {0.625f, 0}, {}, {GamepadButton::DPadLeft}, 0, -0.5f, 0},
        {"D-pad and key clamped", {0, 0}, {Key::S}, {GamepadButton::DPadDown}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.GamepadAxisMotion(GamepadAxis::LeftX, c.stick.x);
        input.GamepadAxisMotion(GamepadAxis::LeftY, c.stick.y);
        for (Key k : c.keys) input.KeyDown(k);
        for (GamepadButton b : c.buttons) input.GamepadButtonDown(b);
        input.SetAxis("Horizontal", c.widgetH);
        input.SetAxis("Vertical", 0);
        tw.Frame();
        EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftX), c.stick.x);  // raw, no zone
        EXPECT_NEAR(input.GetAxis("Horizontal"), c.horizontal, 1e-4f);
        EXPECT_NEAR(input.GetAxis("Vertical"), c.vertical, 1e-4f);
        if (c.horizontal == 0) {
            EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);  // exactly, not nearly
        }
        if (c.vertical == 0) {
            EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
        }
        input.ReleaseAll();
        input.SetAxis("Horizontal", 0);
        tw.Frame();
        EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
        EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    }
    // The right stick is no movement, and out-of-range values are clamped.
    input.GamepadAxisMotion(GamepadAxis::RightX, 1);
    input.GamepadAxisMotion(GamepadAxis::LeftX, 5);
    input.GamepadAxisMotion(GamepadAxis::LeftY, std::nanf(""));
    tw.Frame();
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftX), 1.0f);
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftY), 0.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input.GamepadStickValue(engine::GamepadStick::Right), Vec2(1, 0));
}

TEST_F(InputTest, PadConnectionsAndLettingGo) {
    // Motion and connections fed between frames land in the next one, not before.
    input.GamepadConnected();
    input.GamepadConnected();
    input.GamepadAxisMotion(GamepadAxis::LeftY, 1);
    EXPECT_EQ(input.GamepadCount(), 0);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    tw.Frame();
    EXPECT_EQ(input.GamepadCount(), 2);
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);

    // Focus lost: the pad lets go with everything else; a press in the same frame
    // is still seen first.
    input.GamepadButtonDown(GamepadButton::RightShoulder);
    input.GamepadButtonDown(GamepadButton::East);
    tw.Frame();
    input.GamepadButtonDown(GamepadButton::North);
    input.ReleaseAll();
    tw.Frame();
    EXPECT_TRUE(input.WasReleased(GamepadButton::RightShoulder));
    EXPECT_TRUE(input.WasReleased(GamepadButton::East));
    EXPECT_TRUE(input.WasPressed(GamepadButton::North));
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(input.GamepadAxisValue(GamepadAxis::LeftY), 0.0f);
    tw.Frame();
    EXPECT_TRUE(input.WasReleased(GamepadButton::North));
    EXPECT_EQ(input.GamepadCount(), 2);  // letting go unplugs nothing

    // One of two pads going changes nothing held; the last one going lets go.
    input.GamepadButtonDown(GamepadButton::South);
    input.GamepadAxisMotion(GamepadAxis::LeftX, -1);
    input.GamepadDisconnected();
    tw.Frame();
    EXPECT_EQ(input.GamepadCount(), 1);
    EXPECT_TRUE(input.HasGamepad());
    EXPECT_TRUE(input.IsHeld(GamepadButton::South));
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
    input.GamepadDisconnected();
    input.GamepadDisconnected();  // more than were connected: stays at none
    tw.Frame();
    EXPECT_FALSE(input.HasGamepad());
    EXPECT_TRUE(input.WasReleased(GamepadButton::South));
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    tw.Frame();
    EXPECT_EQ(input.PendingEvents(), 0u);
}

TEST_F(InputTest, AxesCanBeDefinedAndUnknownOnesReadZeroOnce) {
    input.DefineAxis("Zoom", {Key::Equals}, {Key::Minus});
    input.KeyDown(Key::Minus);
    input.SetAxis("Throttle", std::nanf(""));  // a degenerate joystick reads as rest
    tw.Frame();
    EXPECT_EQ(input.GetAxis("Zoom"), -1.0f);
    EXPECT_EQ(input.GetAxis("Throttle"), 0.0f);

    // A pad binding adds to the keys; triggers read raw, buttons push to the ends.
    input.BindGamepad("Zoom", GamepadAxis::RightTrigger, GamepadButton::RightShoulder, GamepadButton::Count);
    input.BindGamepad("Throttle", GamepadAxis::RightY, GamepadButton::Count, GamepadButton::Count);
    input.GamepadAxisMotion(GamepadAxis::RightTrigger, 0.25f);
    input.GamepadAxisMotion(GamepadAxis::RightY, 0.625f);
    tw.Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Zoom"), -0.75f);
    EXPECT_FLOAT_EQ(input.GetAxis("Throttle"), 0.5f);
    input.KeyUp(Key::Minus);
    input.GamepadButtonDown(GamepadButton::RightShoulder);
    tw.Frame();
    EXPECT_EQ(input.GetAxis("Zoom"), 1.0f);

    engine::LogCapture log;
    EXPECT_EQ(input.GetAxis("Horizonal"), 0.0f);
    EXPECT_EQ(input.GetAxis("Horizonal"), 0.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Horizonal", engine::LogLevel::Warning));
}

TEST(KeyNames, EveryKeyHasItsOwnName) {
    for (int i = 1; i < engine::kKeyCount; ++i) {
        const auto key = static_cast<Key>(i);
        Key back = Key::Unknown;
        ASSERT_TRUE(engine::ParseEnum(engine::KeyName(key), back)) << i;
        EXPECT_EQ(back, key) << engine::KeyName(key);
    }
    Key out = Key::A;
    EXPECT_FALSE(engine::ParseEnum("Hyper", out));
}

}  // namespace
}  // namespace engine_tests
