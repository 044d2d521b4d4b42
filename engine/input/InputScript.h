// Scripted input: a timed list of what a person would do (keys, the mouse, fingers,
// axes), fed into the Input service as game time reaches each line, plus marks the
// owner acts on (screenshots, the end). For screenshots, demos and tests that drive
// a game through the same input layer a person uses.
//
// One command a line; '#' starts a comment. Times are seconds from when the script
// starts playing, on a clock the owner chooses (the window plays it on the world's
// real time, so a pause does not stop it); lines must come in time order. Points are fractions of
// the drawable (0..1 across, 0..1 up from the bottom), so a script works at any size.
//   2.5  key down W          key up W, key tap Space
//   3    touch down 1 0.18 0.22    touch move 1 0.18 0.40    touch up 1 0.18 0.40
//   3    mouse down 0.5 0.5        mouse move 0.6 0.5        mouse up 0.6 0.5
//   3    click 0.9 0.2             (mouse down and up at one point)
//   4    axis Horizontal 0.5       (a widget's share of an axis, as a joystick sets it)
//   5    shot landing.png          (a mark: the owner saves a screenshot)
//   9    quit                      (a mark: the owner stops)
// A line fires in the first frame whose time has reached its time; several lines
// may fire in one frame, in order. Feeding follows Input's own timing: an event takes
// effect at the next input step.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

class InputScript {
public:
    struct Line {
        double time = 0;
        enum class Kind { KeyDown, KeyUp, KeyTap, TouchDown, TouchMove, TouchUp, MouseDown, MouseMove, MouseUp,
                          Click, Axis, Shot, Quit } kind = Kind::Quit;
        Key key = Key::Unknown;
        int finger = 0;
        Vec2 point{0};     // fractions of the drawable
        std::string text;  // axis name, screenshot file
        float value = 0;   // axis value
        int lineNumber = 0;
    };
    // A mark reached while playing.
    struct Mark {
        Line::Kind kind;
        std::string text;
    };

    // Parses `source`; false with "line N: why" in `error`.
    bool Parse(const std::string& source, std::string& error);
    bool Load(const std::string& file, std::string& error);

    // Feeds every line due at `time` (seconds since the script started) into
    // `input`, points scaled to a `width` x `height` drawable; returns the marks due.
    std::vector<Mark> Play(double time, Input& input, int width, int height);
    bool Done() const { return _next >= _lines.size(); }
    const std::vector<Line>& Lines() const { return _lines; }

private:
    std::vector<Line> _lines;
    std::size_t _next = 0;
};

}  // namespace engine
