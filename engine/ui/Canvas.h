// The root of a tree of widgets drawn over the screen. Layout is done in canvas units:
// a reference screen (a phone in landscape by default) that is scaled to the real one.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
public:
    COMPONENT_TYPE("Canvas")
    void Read(FieldReader& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The screen the layout was made for, canvas units.
    Vec2 referenceResolution{1280, 720};
    // With scaleWithScreenSize: 0 follows the width's ratio, 1 the height's, between
    // them a geometric blend. Off: one unit is one pixel.
    bool scaleWithScreenSize = true;
    float matchWidthOrHeight = 1;
    float scaleFactor = 1;  // times the above
    // Canvases draw in increasing order (ties: creation order); later ones on top.
    int sortingOrder = 0;

    // Pixels per canvas unit on a screen of `width` x `height` pixels.
    float ScaleFor(int width, int height) const;

    // The anchoredPosition, canvas units, that puts the pivot of a widget directly
    // under the root canvas `root` with both anchors at (0, 0) on the screen point
    // `pixels` (bottom-left origin) of `world`'s UI screen: pixels / ScaleFor(screen).
    // For name bars over characters (project the head, then this); nested canvases are
    // plain boxes, so pass the root.
    static Vec2 ScreenToCanvas(const World& world, const Canvas& root, Vec2 pixels);

    // Enabled canvases of `world` that are not inside another canvas, in drawing order.
    static std::vector<Canvas*> Roots(const World& world);

private:
    std::uint64_t _serial = 0;  // creation order, for ties in sortingOrder
};

}  // namespace engine
