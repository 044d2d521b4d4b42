// An on-screen stick for touch screens: its object's box is the touch zone, and a
// finger that lands there (not on a button) holds the stick until it lifts. The base
// appears under the thumb; the knob follows the finger up to `radius` away. The value
// is written into two of Input's virtual axes.
//
// Timing: the UI service steps every enabled joystick in its InputStep (step 2). The
// input service is registered before the UI service, so its own step has already made
// this frame's touches; every component's Update of the frame then reads the same
// axis values. The base appears where the finger went down (the touch's start), so a
// finger that landed and moved between two frames reads its offset in its first
// frame. A lift reads 0 in its own frame (the Ended phase), and so do disabling,
// deactivating and destroying the joystick.
//
// Only fingers are read: Input's touches, which include the mouse while it plays a
// finger (Input::SetMouseSimulatesTouch). Other fingers pass it by, so buttons keep
// working beside a held stick; the held finger is no button press, and since it did
// not go down on a button it clicks none it slides over.
//
// Layout: positions and the radius are canvas units of the zone (the canvas scale
// times the scales above and on the zone). The joystick places `base` and `knob`: the
// base must be a child of the zone, the knob a child of the base or of the zone; it
// sets their anchors, pivots (centred) and positions, and the alpha of their images.
// One joystick per axis name: each writes its axes every frame, 0 at rest.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Input;
struct UiWidget;

class VirtualJoystick : public Component {
public:
    COMPONENT_TYPE("VirtualJoystick")
    void Read(FieldReader& r) override;
    void OnEnable() override;
    void OnDisable() override;

    float radius = 80;     // canvas units the knob travels from the base centre for a full value
    float deadZone = 0.1f;  // fraction of the radius that reads 0; the rest is rescaled to 0..1
    std::string horizontalAxis = "Horizontal";  // x, +1 right; empty: not written
    std::string verticalAxis = "Vertical";      // y, +1 up
    ObjectRef base;  // the ring the knob moves in
    ObjectRef knob;
    // The base centre while no finger holds it: canvas units from the zone's bottom-left.
    Vec2 restPosition{200, 180};
    float restAlpha = 0.4f;  // alpha of the base and knob images at rest
    float heldAlpha = 1;     // and while held

    // This frame's value: inside the unit circle, 0 at rest.
    Vec2 Value() const { return _value; }
    bool IsHeld() const { return _held; }
    int FingerId() const { return _finger; }  // meaningful while held
    // Where the base centre is now (canvas units from the zone's bottom-left) and the
    // knob's offset from it (canvas units, at most `radius` long).
    Vec2 BaseCentre() const { return _held ? _base : restPosition; }
    Vec2 KnobOffset() const { return _knob; }

    // The UI service's step: every enabled joystick of `world`, in the order enabled.
    // `widgets` is scratch space for CollectWidgets (filled only when some finger
    // lands or some joystick is held).
    static void StepAll(World& world, Input& input, int screenWidth, int screenHeight,
                        std::vector<UiWidget>& widgets);

private:
    struct Zone {
        Rect rect;      // pixels
        Vec2 units{1};  // pixels per canvas unit
    };
    Zone ZoneIn(const std::vector<UiWidget>& widgets, int screenWidth, int screenHeight) const;
    // Follows, takes or lets go of a finger; `claimed` lists fingers taken this step.
    void Step(Input& input, const std::vector<UiWidget>* widgets, int screenWidth, int screenHeight,
              std::vector<int>& claimed);
    void Follow(Vec2 fingerUnits);
    void LetGo();
    void WriteAxes(Input& input) const;
    void Place();

    bool _held = false;
    int _finger = 0;
    Vec2 _base{0};   // canvas units from the zone's bottom-left, while held
    Vec2 _knob{0};   // canvas units from the base centre
    Vec2 _value{0};
    bool _reportedLayout = false;  // a misplaced base or knob is logged once
};

}  // namespace engine
