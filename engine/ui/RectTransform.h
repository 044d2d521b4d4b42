// The layout box of a widget, placed inside its parent's box. Anchors are fractions
// (0..1) of the parent box: equal anchors pin a point, different ones stretch. The
// pivot (fractions of this box) is the point that sits at anchoredPosition from the
// anchors' reference point, and about which the object's own scale applies.
// Positions and sizes are canvas units; the canvas scales them to pixels.
//
// An object under a canvas without a RectTransform fills its parent's box.
// The Transform's local scale (x, y) scales the box about the pivot, and everything
// inside it; its local position and rotation play no part in layout.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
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
    // UI screen size when none is given). Without a canvas above, the screen is the
    // parent box at one pixel per unit.
    Rect ScreenRect() const;
    Rect ScreenRect(int screenWidth, int screenHeight) const;
};

// Scales `rect` by `scale` about the point at `pivot` (fractions of the rect).
Rect ScaleAbout(const Rect& rect, Vec2 pivot, Vec2 scale);

}  // namespace engine
