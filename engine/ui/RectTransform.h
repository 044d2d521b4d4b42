// The layout box of a widget, placed inside its parent's box. Anchors are fractions
// (0..1) of the parent box: equal anchors pin a point, different ones stretch. The
// pivot (fractions of this box) is the point that sits at anchoredPosition from the
// anchors' reference point, and about which the object's own scale applies.
// Positions and sizes are canvas units; the canvas scales them to pixels.
//
// An object under a canvas without a RectTransform fills its parent's box (its pivot
// is the box's centre).
// The Transform's local scale (x, y) scales the box about the pivot, and everything
// inside it; its local position plays no part.
//
// The Transform's local Euler z angle (degrees; positive turns counter-clockwise on
// the screen, y up) turns the box about its pivot when it is drawn and hit-tested,
// and everything inside it with it. Layout ignores turns: a child is laid out in its
// parent's unturned box, then turned with it, so the layout box (`ScreenRect`) is the
// box before any turn and `ScreenTransform` takes it to the screen. Turns about x and
// y are ignored. Scale applies before the turn, along the box's own axes; a turned
// child of a parent scaled unevenly stays a rectangle (no shear).
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Affine2.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform : public Component {
public:
    COMPONENT_TYPE("RectTransform")
    void Read(FieldReader& r) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    // Size beyond the span of the anchors: the whole size for point anchors.
    Vec2 sizeDelta{100, 100};

    // Fills the parent: anchors 0..1, no size beyond them, centred.
    void SetStretch() {
        anchorMin = Vec2(0);
        anchorMax = Vec2(1);
        sizeDelta = Vec2(0);
        anchoredPosition = Vec2(0);
    }

    // This box inside `parent` (pixels) with `units` pixels per canvas unit on each
    // axis, before the object's own scale.
    Rect LayoutIn(const Rect& parent, Vec2 units) const;

    // The box on a screen of the given size, from the root canvas down (its world's
    // UI screen size when none is given), before any turn: the box on the screen when
    // neither it nor its parents are turned. Without a canvas above, the screen is the
    // parent box at one pixel per unit.
    Rect ScreenRect() const;
    Rect ScreenRect(int screenWidth, int screenHeight) const;
    // Takes ScreenRect's pixels to the screen's: the turns of this object and of its
    // parents about their pivots. Identity when none is turned.
    Affine2 ScreenTransform(int screenWidth, int screenHeight) const;
    // The box's corners on the screen, turns included: bottom-left, bottom-right,
    // top-right, top-left of the unturned box.
    std::array<Vec2, 4> ScreenCorners() const;
    std::array<Vec2, 4> ScreenCorners(int screenWidth, int screenHeight) const;
};

// Scales `rect` by `scale` about the point at `pivot` (fractions of the rect).
Rect ScaleAbout(const Rect& rect, Vec2 pivot, Vec2 scale);

// Where an object of a canvas tree lands: its box in pixels before any turn, pixels
// per canvas unit on each axis, and the map from the box's pixels to the screen's.
struct WidgetPlacement {
    Rect rect;
    Vec2 units{1};
    Affine2 toScreen;
};
// One step down the tree: `object`'s placement inside its parent's (the widget walk
// and ScreenRect both go through it). Its RectTransform lays it out, its local scale
// scales it and its local Euler z turns it, each about its pivot.
WidgetPlacement PlaceIn(const SceneObject& object, const WidgetPlacement& parent);
// The turn about z, degrees counter-clockwise, the UI reads from a transform.
float UiTurnDegrees(const Transform& transform);

}  // namespace engine
