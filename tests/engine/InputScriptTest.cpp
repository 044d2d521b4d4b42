// Scripted input: what a script says, what it refuses, and when its lines reach the
// input service.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

namespace {

using engine::Input;
using engine::InputScript;
using engine::Key;

// Play feeds the input service the lines whose time has come and returns the marks, and InputStep
// must then run before the fed events show in the queries. Touch points are written as fractions
// of the drawable passed to Play, so 0.25 0.5 on 800 by 400 lands at (200, 200).
TEST(InputScript, FeedsEachLineWhenItsTimeComesAtTheDrawablesScale) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# walk, look, snap\n"
                             "0    key down W\n"
                             "0.5  touch down 1 0.25 0.5   # a thumb on the left\n"
                             "0.5  axis Horizontal -0.5\n"
                             "1.0  touch move 1 0.25 0.75\n"
                             "1.5  shot one.png\n"
                             "1.5  key up W\n"
                             "2    quit\n",
                             error))
        << error;
    Input input;
    // A line at time 0 is due at once. The result is empty because key lines go to the input
    // service and are not returned to the caller.
    EXPECT_TRUE(script.Play(0, input, 800, 400).empty());
    input.InputStep();
    EXPECT_TRUE(input.IsHeld(Key::W));
    EXPECT_EQ(input.TouchCount(), 0) << "not yet";

    // 0.6 passes both lines stamped 0.5, so the touch and the axis value arrive in the same step.
    script.Play(0.6, input, 800, 400);
    input.InputStep();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, engine::Vec2(200, 200));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.5f);

    script.Play(1.0, input, 800, 400);
    input.InputStep();
    // Only the height changed: 0.75 of 400 is 300.
    EXPECT_EQ(input.GetTouch(0).position, engine::Vec2(200, 300));

    // Two lines in one frame, marks handed back in order.
    const auto marks = script.Play(1.7, input, 800, 400);
    // Both lines at 1.5 are due by 1.7, but the key release goes to the input service, so the shot
    // is the single mark returned.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].kind, InputScript::Line::Kind::Shot);
    EXPECT_EQ(marks[0].text, "one.png");
    input.InputStep();
    EXPECT_FALSE(input.IsHeld(Key::W));
    EXPECT_FALSE(script.Done());
    // The quit line also comes back as a mark, and the script counts as done once this last line
    // has been played.
    ASSERT_EQ(script.Play(5, input, 800, 400).size(), 1u);
    EXPECT_TRUE(script.Done());
}

TEST(InputScript, RefusesWhatItCannotPlayNamingTheLine) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"key down W\n", "line 1: a line starts with its time"},
        {"1 key press W\n", "line 1: key wants down, up or tap"},
        {"1 key down Wobble\n", "unknown key 'Wobble'"},
        {"1 touch down 1 0.5\n", "touch wants a point"},
        {"1 touch sideways 1 0.5 0.5\n", "touch wants down, move or up"},
        {"1 axis Horizontal\n", "axis wants a name and a value"},
        {"2 quit\n1 quit\n", "line 2: lines must come in time order"},
        {"-1 quit\n", "0 or more"},
        {"1 jump\n", "unknown command 'jump'"},
        {"1 quit now\n", "unexpected 'now'"},
        {"1 shot\n", "shot wants a file name"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
    InputScript script;
    std::string error;
    // A file that cannot be opened is reported through the same false result and error text as a
    // bad line.
    EXPECT_FALSE(script.Load("/nonexistent/script.txt", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
