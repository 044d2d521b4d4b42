// A text widget: a string drawn in its box with the default font.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Component {
public:
    COMPONENT_TYPE("Text")
    void Read(FieldReader& r) override;

    std::string text;            // UTF-8; "\n" breaks lines
    float fontSize = 14;         // em size, canvas units
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;            // break lines at the box's width
    float lineSpacing = 1;
    // Labels let pointers through to what is under them (a button's label finds the
    // button above it either way).
    bool raycastTarget = false;

    // Lays the text out in `box` (pixels) with `pixelsPerUnit` from the canvas; an
    // empty layout when no font is installed.
    TextLayout Layout(const Rect& box, float pixelsPerUnit) const;
    // The em size in whole pixels at a scale, [Limit: 1..512].
    int PixelSize(float pixelsPerUnit) const;
};

}  // namespace engine
