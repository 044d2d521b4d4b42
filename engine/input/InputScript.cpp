/*
 * Plays back timed input written as text. Parse turns each line into a checked record in _lines,
 * and Play feeds the records that have come due to an Input, using _next as its cursor. The shot
 * and quit commands are not input, so Play hands them back as marks for the caller to act on.
 * Parse enforces time order, which lets Play stop at the first line that is not yet due.
 */
#include "engine/input/InputScript.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Leaves out untouched on failure. Values outside 0..1 are accepted.
bool ReadPoint(std::istringstream& in, Vec2& out) {
    float x = 0, y = 0;
    if (!(in >> x >> y) || !std::isfinite(x) || !std::isfinite(y)) return false;
    out = {x, y};
    return true;
}
}  // namespace

// Replaces any earlier script and rewinds playback. It stops at the first bad line, and the lines
// before it stay in _lines, so do not play after a false result. error is written only on failure.
bool InputScript::Parse(const std::string& source, std::string& error) {
    _lines.clear();
    _next = 0;
    std::istringstream all(source);
    std::string raw;
    int number = 0;
    double last = 0;
    while (std::getline(all, raw)) {
        ++number;
        // The cut comes before any word is read, so names in a script cannot contain '#'.
        if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream in(raw);
        Line l;
        l.lineNumber = number;
        std::string word;
        if (!(in >> l.time)) {
            // Blank and comment-only lines are skipped but still counted, so the numbers in error
            // messages match the source text.
            if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank
            error = "line " + std::to_string(number) + ": a line starts with its time in seconds";
            return false;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (!std::isfinite(l.time) || l.time < 0) return fail("the time must be a number of seconds, 0 or more");
        // Equal times are allowed; such lines play in the order they are written.
        if (l.time < last) return fail("lines must come in time order");
        last = l.time;
        if (!(in >> word)) return fail("a command is missing");
        using K = Line::Kind;
        if (word == "key") {
            std::string how, name;
            if (!(in >> how >> name)) return fail("key wants down, up or tap and a key name");
            // Key::Unknown is refused here because Input would drop it without a message.
            if (!ParseEnum(name, l.key) || l.key == Key::Unknown) return fail("unknown key '" + name + "'");
            if (how == "down")
                l.kind = K::KeyDown;
            else if (how == "up")
                l.kind = K::KeyUp;
            else if (how == "tap")
                l.kind = K::KeyTap;
            else
                return fail("key wants down, up or tap, not '" + how + "'");
        } else if (word == "touch") {
            std::string how;
            // Negative fingers are refused: -1 is the mouse's own finger id, which Input ignores
            // in touch events. A full line reads "1.5 touch down 0 0.5 0.25".
            if (!(in >> how >> l.finger) || l.finger < 0) return fail("touch wants down, move or up, a finger 0.. and a point");
            if (!ReadPoint(in, l.point)) return fail("touch wants a point: two fractions of the screen");
            if (how == "down")
                l.kind = K::TouchDown;
            else if (how == "move")
                l.kind = K::TouchMove;
            else if (how == "up")
                l.kind = K::TouchUp;
            else
                return fail("touch wants down, move or up, not '" + how + "'");
        } else if (word == "mouse") {
            std::string how;
            if (!(in >> how) || !ReadPoint(in, l.point)) return fail("mouse wants down, move or up and a point");
            if (how == "down")
                l.kind = K::MouseDown;
            else if (how == "move")
                l.kind = K::MouseMove;
            else if (how == "up")
                l.kind = K::MouseUp;
            else
                return fail("mouse wants down, move or up, not '" + how + "'");
        } else if (word == "click") {
            l.kind = K::Click;
            if (!ReadPoint(in, l.point)) return fail("click wants a point: two fractions of the screen");
        } else if (word == "axis") {
            l.kind = K::Axis;
            // The range is not checked here; SetAxis clamps, so a value of 2 plays as 1.
            if (!(in >> l.text >> l.value) || !std::isfinite(l.value)) return fail("axis wants a name and a value");
        } else if (word == "shot") {
            l.kind = K::Shot;
            if (!(in >> l.text)) return fail("shot wants a file name");
        } else if (word == "quit") {
            l.kind = K::Quit;
        } else {
            return fail("unknown command '" + word + "'");
        }
        // Any word left over is an error, so "3 quit now" fails instead of losing "now" silently.
        if (in >> word) return fail("unexpected '" + word + "' at the end");
        _lines.push_back(std::move(l));
    }
    return true;
}

bool InputScript::Load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read '" + file + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

// Call it before the frame's InputStep if that frame should see the events. Each line plays once,
// as _next only moves forward; a late call catches up on all lines that have come due.
std::vector<InputScript::Mark> InputScript::Play(double time, Input& input, int width, int height) {
    std::vector<Mark> marks;
    const Vec2 size(static_cast<float>(width), static_cast<float>(height));
    using K = Line::Kind;
    while (_next < _lines.size() && _lines[_next].time <= time) {
        const Line& l = _lines[_next++];
        // Points are fractions of the drawable, so (0.5, 0.25) at 800 by 600 becomes pixel (400,
        // 150), counted from the bottom-left.
        const Vec2 p = l.point * size;
        switch (l.kind) {
            case K::KeyDown: input.KeyDown(l.key); break;
            case K::KeyUp: input.KeyUp(l.key); break;
            case K::KeyTap: input.TapKey(l.key); break;
            case K::TouchDown: input.TouchDown(l.finger, p); break;
            case K::TouchMove: input.TouchMove(l.finger, p); break;
            case K::TouchUp: input.TouchUp(l.finger, p); break;
            case K::MouseDown: input.MouseDown(MouseButton::Left, p); break;
            case K::MouseMove: input.MouseMove(p); break;
            case K::MouseUp: input.MouseUp(MouseButton::Left, p); break;
            case K::Click: input.Click(p); break;
            case K::Axis: input.SetAxis(l.text, l.value); break;
            case K::Shot:
            // A quit does not end the loop: later lines that are already due are still fed, and
            // the caller gets the marks in script order.
            case K::Quit: marks.push_back({l.kind, l.text}); break;
        }
    }
    return marks;
}

}  // namespace engine
