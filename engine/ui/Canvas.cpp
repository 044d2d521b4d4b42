/*
 * Keeps a per-world list of enabled canvases, works out their scale and picks the roots in sorted
 * order. OnEnable and OnDisable maintain the list; Roots drops dead handles, filters what remains
 * and sorts it, using the serial from Awake to settle ties.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// A world's enabled canvases, so drawing and hit tests never scan every component.
// Handles: a canvas torn down without OnDisable reads as none and is dropped.
struct CanvasRegistry {
    std::vector<Handle<Canvas>> enabled;
    std::uint64_t nextSerial = 1;
};
}  // namespace

void Canvas::Read(FieldReader& r) {
    r.Field("ReferenceResolution", referenceResolution);
    r.Field("ScaleWithScreenSize", scaleWithScreenSize);
    r.Field("MatchWidthOrHeight", matchWidthOrHeight);
    r.Field("ScaleFactor", scaleFactor);
    r.Field("SortingOrder", sortingOrder);
}

// Taken here and not in OnEnable: enabling again appends to the list, but must not change the
// order among equal sorting orders.
void Canvas::Awake() { _serial = GetWorld().Local<CanvasRegistry>().nextSerial++; }

void Canvas::OnEnable() { GetWorld().Local<CanvasRegistry>().enabled.emplace_back(this); }

void Canvas::OnDisable() {
    auto& list = GetWorld().Local<CanvasRegistry>().enabled;
    std::erase_if(list, [this](const Handle<Canvas>& h) { return h.Get() == this || !h; });
}

float Canvas::ScaleFor(int width, int height) const {
    // Without positive sizes the ratios and logarithms below have no meaning, so the plain factor
    // applies.
    if (!scaleWithScreenSize || width <= 0 || height <= 0 || referenceResolution.x <= 0 ||
        referenceResolution.y <= 0)
        return scaleFactor;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes opposite ratios cancel: twice the width and half the height at
    // match 0.5 give 2^0 = 1, where averaging the ratios would give 1.25.
    const float byWidth = std::log2(static_cast<float>(width) / referenceResolution.x);
    const float byHeight = std::log2(static_cast<float>(height) / referenceResolution.y);
    return std::exp2(byWidth + (byHeight - byWidth) * m) * scaleFactor;
}

Vec2 Canvas::ScreenToCanvas(const World& world, const Canvas& root, Vec2 pixels) {
    const Vec2 screen = UiSystem::ScreenSizeOf(world);
    const float scale = root.ScaleFor(static_cast<int>(screen.x), static_cast<int>(screen.y));
    // A scale of zero or less cannot be divided out, so the pixels come back unchanged.
    return scale > 0 ? pixels / scale : pixels;
}

std::vector<Canvas*> Canvas::Roots(const World& world) {
    auto& list = world.Local<CanvasRegistry>().enabled;
    // Must come before the loop, which uses each handle's pointer without a null check.
    std::erase_if(list, [](const Handle<Canvas>& h) { return !h; });
    std::vector<Canvas*> roots;
    for (const Handle<Canvas>& h : list) {
        Canvas* c = h.Get();
        if (&c->GetWorld() != &world || !c->IsActiveAndEnabled()) continue;
        // The search starts at the parent so that a canvas does not count itself as its own
        // ancestor.
        const Transform* parent = c->GetTransform().Parent();
        if (parent && parent->Object().GetComponentInParent<Canvas>()) continue;  // nested
        roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                  : a->_serial < b->_serial;
    });
    return roots;
}

}  // namespace engine
