// The UI service: the screen size the widgets are laid out for, the walk that lists
// the widgets of the active canvases in drawing order, pointer handling (fingers
// and the mouse from Input) that presses and clicks buttons, and the virtual
// joysticks. Headless; drawing is the UI renderer's.
//
// Its owner creates it before the World and registers it:
//     engine::UiSystem ui;
//     world.AddSystem(&ui);   // joysticks in the input step, after Input's (registered
//                             // first); buttons at the end of the update step
//     world.SetService(&ui);
// and tells it the drawable size whenever the window changes.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Affine2.h"
#include "engine/ui/Rect.h"

namespace engine {

class Button;
class Image;
class Input;
class Mask;
class Text;

// One object of a canvas tree that has something to draw, press or clip with, laid out.
struct UiWidget {
    SceneObject* object = nullptr;  // valid for the current call only
    // Pixels: the box before any turn (RectTransform::ScreenRect), which is the box on
    // the screen when neither it nor its parents are turned.
    Rect rect;
    Vec2 units{1};                  // pixels per canvas unit, each axis
    Image* image = nullptr;         // its enabled widget parts
    Text* text = nullptr;
    Button* button = nullptr;
    // Takes `rect`'s pixels (and its text's glyphs) to the screen's: the turns of the
    // object and its parents. Identity when none is turned.
    Affine2 toScreen;
    // Its enabled mask, when it has one: later entries that name this one in `clip`
    // are clipped to its region (Mask.h).
    Mask* mask = nullptr;
    // Index in the same list of the innermost mask entry clipping this one, or -1. A
    // mask entry's own `clip` is the mask around it, so the chain gives every mask.
    int clip = -1;

    // The turned box on the screen: bottom-left, bottom-right, top-right, top-left of
    // `rect`.
    std::array<Vec2, 4> Corners() const { return engine::Corners(rect, toScreen); }
    // Whether a screen point is inside the turned box (half-open like Rect::Contains,
    // in the box's own frame).
    bool Contains(Vec2 point) const { return rect.Contains(toScreen.Inverse().Apply(point)); }
    // Whether a screen point is inside this entry's clip region (its box, or the
    // ellipse in it for a round mask); only meaningful for mask entries.
    bool InMaskRegion(Vec2 point) const;
    // A mask entry whose region is the ellipse inscribed in its box.
    bool RoundMask() const;
    // Whether the masks around `widgets[index]` all let a screen point through.
    static bool Unclipped(const std::vector<UiWidget>& widgets, std::size_t index, Vec2 point);
};

class UiSystem final : public FrameSystem {
public:
    UiSystem() = default;
    // Leaves the current world's systems and services if it is registered there.
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();
    // The screen size of `world`'s UI service, or the reference phone screen
    // (1280 x 720) when it has none.
    static Vec2 ScreenSizeOf(const World& world);

    // Drawable size in pixels; sizes below 1 are raised to 1.
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return _width; }
    int ScreenHeight() const { return _height; }

    // FrameSystem, step 2: the enabled virtual joysticks follow this frame's fingers
    // and write their axes (VirtualJoystick.h), before any component's Update.
    void InputStep() override;
    // FrameSystem, end of step 5: presses and clicks from this frame's pointers.
    void Update(float gameDeltaTime) override;
    // The same, for explicit inputs.
    void HandlePointers(const World& world, const Input& input);

    // Widgets of the root canvases of `world` that are active, in drawing order:
    // canvases by sorting order, each tree depth-first with parents before children.
    // Objects with an enabled Mask are listed too (with or without widget parts), ahead
    // of the widgets they clip.
    static void CollectWidgets(const World& world, int width, int height, std::vector<UiWidget>& out);
    // The button a pointer at `point` presses: the one on (or above) the topmost
    // widget there that catches pointers (buttons, images and texts with
    // raycastTarget); null when that is no interactable, enabled button. Both the
    // widget's box and its masks' regions are tested with their turns; a widget whose
    // mask clips the point away is passed over.
    static Button* ButtonAt(const std::vector<UiWidget>& widgets, Vec2 point);

private:
    struct Pointer {
        int id;
        Handle<Button> button;
    };
    void Release(std::size_t pointerIndex);

    std::vector<Pointer> _pointers;  // down on a button
    std::vector<UiWidget> _widgets;  // reused between frames
    int _width = 1280, _height = 720;
};

// Registers Canvas, RectTransform, Text, Image, Button, Mask and VirtualJoystick for content files.
void RegisterUiComponents();

}  // namespace engine
