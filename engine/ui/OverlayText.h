// A text in a screen corner on a canvas of its own above every other, kept across
// scene loads: frame-time read-outs and other debug overlays the app keeps updated.
#pragma once

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Text;
class World;
struct FrameProfile;

enum class ScreenCorner { TopLeft, TopRight, BottomLeft, BottomRight };

struct OverlayTextConfig {
    std::string name = "Overlay";
    ScreenCorner corner = ScreenCorner::TopLeft;
    Vec2 size{420, 260};       // canvas units
    Vec2 margin{8, 8};         // from the corner
    float fontSize = 16;
    Color color{1, 1, 1, 1};
    Color background{0, 0, 0, 0.55f};  // behind the text; alpha 0 for none
    int sortingOrder = 1000;
    bool visible = true;
};

class OverlayText {
public:
    OverlayText() = default;
    static OverlayText Create(World& world, const OverlayTextConfig& config = {});

    // Both do nothing once the overlay has been destroyed.
    void SetText(std::string text);
    void SetVisible(bool visible);
    bool Visible() const;
    Text* GetText() const;  // null once destroyed
    bool Alive() const { return _root.Alive(); }

private:
    ObjectRef _root;
    Handle<Text> _text;
};

// The frame's phase times, one line each: "frame 16.67 ms", "  input 0.01", ...
std::string FrameProfileText(const FrameProfile& profile);

}  // namespace engine
