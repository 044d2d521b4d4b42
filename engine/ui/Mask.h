// Clips the widgets under its object to its box: every widget among the object's
// descendants is drawn only inside the box and is not hit by pointers outside it
// (a clipped-away part shields nothing either). Masks nest: a widget under several is
// clipped to the intersection of their regions.
//
// The region is the object's layout box with its own turn and its parents' (see
// RectTransform.h); with an enabled Image of the "circle" sprite on the same object
// it is the ellipse inscribed in that box (a round minimap). A turned mask clips
// exactly along its turned edges, in drawing and in hit tests alike; the ellipse is
// drawn as a 64-sided polygon inside it (within 0.15% of its radius). The mask
// object's own widgets are not clipped by it, only by masks above it. A disabled mask
// clips nothing.
//
// Clipping adds no draw calls: the renderer cuts the quads that cross a region's edge
// on the CPU (only those; quads wholly inside or outside cost a test).
#pragma once

#include "engine/core/Component.h"

namespace engine {

class Mask : public Component {
public:
    COMPONENT_TYPE("Mask")
    void Read(FieldReader& r) override;

    // Whether the image on the mask's object is drawn. Hidden or not, it still catches
    // pointers when it is a raycast target, and its sprite still picks the region.
    bool showMaskGraphic = true;
};

}  // namespace engine
