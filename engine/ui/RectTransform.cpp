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

Rect RectTransform::ScreenRect() const {
    const Vec2 screen = UiSystem::ScreenSizeOf(GetWorld());
    return ScreenRect(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

Rect RectTransform::ScreenRect(int screenWidth, int screenHeight) const {
    // Up to the topmost canvas (nested canvases are plain boxes), then down again the
    // way the drawing walk goes. The root canvas's box is the screen.
    std::vector<const SceneObject*> chain;
    const Canvas* root = nullptr;
    std::size_t below = 0;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        chain.push_back(&t->Object());
        if (const Canvas* c = t->Object().GetComponent<Canvas>()) {
            root = c;
            below = chain.size() - 1;
        }
    }
    if (root) chain.resize(below);
    Rect rect{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    Vec2 units(root ? root->ScaleFor(screenWidth, screenHeight) : 1.0f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const SceneObject& o = **it;
        const RectTransform* rt = o.GetComponent<RectTransform>();
        if (rt) rect = rt->LayoutIn(rect, units);
        const Vec3 s = o.GetTransform().LocalScale();
        rect = ScaleAbout(rect, rt ? rt->pivot : Vec2(0.5f), Vec2(s.x, s.y));
        units *= Vec2(s.x, s.y);
    }
    return rect;
}

}  // namespace engine
