/*
 * Computes where a widget lands on the screen. The public queries all go through PlacementOf,
 * which collects the objects from the widget up to its topmost canvas and then applies PlaceIn
 * from the top down. Each step takes the parent's box, units and turn map and returns the child's.
 * Boxes stay unturned throughout; turns gather separately in toScreen, and ScreenCorners joins the
 * two.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void RectTransform::Read(FieldReader& r) {
    r.Field("AnchorMin", anchorMin);
    r.Field("AnchorMax", anchorMax);
    r.Field("Pivot", pivot);
    r.Field("AnchoredPosition", anchoredPosition);
    r.Field("SizeDelta", sizeDelta);
}

Rect RectTransform::LayoutIn(const Rect& parent, Vec2 units) const {
    const Vec2 a0 = parent.Min() + anchorMin * Vec2(parent.width, parent.height);
    const Vec2 a1 = parent.Min() + anchorMax * Vec2(parent.width, parent.height);
    // With point anchors the span is zero and sizeDelta is the whole size: 100 units at 2 pixels
    // each give 200. Stretched across a parent 800 wide, a sizeDelta of -20 gives 800 - 40 = 760,
    // which a centred pivot insets by 20 pixels on each side.
    const Vec2 size = (a1 - a0) + sizeDelta * units;
    const Vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition * units;
    const Vec2 min = pivotAt - size * pivot;
    return {min.x, min.y, size.x, size.y};
}

Rect ScaleAbout(const Rect& rect, Vec2 pivot, Vec2 scale) {
    if (scale == Vec2(1)) return rect;
    const Vec2 at = rect.Min() + pivot * Vec2(rect.width, rect.height);
    const Vec2 size = Vec2(rect.width, rect.height) * scale;
    const Vec2 min = at - pivot * size;
    return {min.x, min.y, size.x, size.y};
}

float UiTurnDegrees(const Transform& transform) {
    // Skips the Euler conversion for unturned objects and gives them an exact 0, which PlaceIn
    // compares against.
    const Quat& q = transform.LocalRotation();
    return q == IdentityQuat() ? 0.0f : EulerFromQuat(q).z;
}

WidgetPlacement PlaceIn(const SceneObject& o, const WidgetPlacement& parent) {
    WidgetPlacement p = parent;
    const RectTransform* rt = o.GetComponent<RectTransform>();
    if (rt) p.rect = rt->LayoutIn(parent.rect, parent.units);
    // Without a RectTransform the rect is still the parent's, copied above, and scales and turns
    // about its centre.
    const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
    const Transform& t = o.GetTransform();
    const Vec3 s = t.LocalScale();
    p.rect = ScaleAbout(p.rect, pivot, Vec2(s.x, s.y));
    // Passing the scale on through the units makes children's offsets and sizes grow with the box.
    // It must follow LayoutIn, which needs the parent's units.
    p.units *= Vec2(s.x, s.y);
    // The turn is about the pivot as laid out in the parent's unturned frame, then
    // carried by the parent's own map: a scene graph of rigid turns.
    if (const float turn = UiTurnDegrees(t); turn != 0) {
        // Scaling kept the pivot point in place, so taking it from the scaled rect gives the same
        // point as before.
        const Vec2 at = p.rect.Min() + pivot * Vec2(p.rect.width, p.rect.height);
        p.toScreen = parent.toScreen * Affine2::Turn(turn, at);
    }
    return p;
}

namespace {
// Up to the topmost canvas (nested canvases are plain boxes), then down again the way
// the drawing walk goes. The root canvas's box is the screen.
WidgetPlacement PlacementOf(const Transform& self, int screenWidth, int screenHeight) {
    std::vector<const SceneObject*> chain;
    const Canvas* root = nullptr;
    std::size_t below = 0;
    for (const Transform* t = &self; t; t = t->Parent()) {
        chain.push_back(&t->Object());
        // The walk does not stop at the first canvas; a later match overwrites it, leaving the
        // topmost.
        if (const Canvas* c = t->Object().GetComponent<Canvas>()) {
            root = c;
            below = chain.size() - 1;
        }
    }
    // Drops the root canvas and everything above it, so their scale and turn have no effect. For
    // button, panel, canvas, holder, below is 2 and button and panel remain. Asked for the root
    // canvas itself, the chain is empty and the result is the full screen.
    if (root) chain.resize(below);
    WidgetPlacement p;
    p.rect = {0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    p.units = Vec2(root ? root->ScaleFor(screenWidth, screenHeight) : 1.0f);
    // The chain was gathered from the widget upwards, so it is walked in reverse to place parents
    // first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = PlaceIn(**it, p);
    return p;
}
}  // namespace

Rect RectTransform::ScreenRect() const {
    const Vec2 screen = UiSystem::ScreenSizeOf(GetWorld());
    return ScreenRect(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

Rect RectTransform::ScreenRect(int screenWidth, int screenHeight) const {
    return PlacementOf(GetTransform(), screenWidth, screenHeight).rect;
}

Affine2 RectTransform::ScreenTransform(int screenWidth, int screenHeight) const {
    return PlacementOf(GetTransform(), screenWidth, screenHeight).toScreen;
}

std::array<Vec2, 4> RectTransform::ScreenCorners() const {
    const Vec2 screen = UiSystem::ScreenSizeOf(GetWorld());
    return ScreenCorners(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

std::array<Vec2, 4> RectTransform::ScreenCorners(int screenWidth, int screenHeight) const {
    const WidgetPlacement p = PlacementOf(GetTransform(), screenWidth, screenHeight);
    return Corners(p.rect, p.toScreen);
}

}  // namespace engine
