/*
 * Reads the text widget's settings by field name and hands them, with the font size scaled to
 * pixels, to LayoutText; no result is kept, so a Layout call lays the string out afresh.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/ui/Font.h"

namespace engine {

void Text::Read(FieldReader& r) {
    r.Field("Text", text);
    r.Field("FontSize", fontSize);
    r.Field("Color", color);
    r.Field("Alignment", alignment);
    r.Field("Wrap", wrap);
    r.Field("LineSpacing", lineSpacing);
    r.Field("RaycastTarget", raycastTarget);
}

int Text::PixelSize(float pixelsPerUnit) const {
    const float px = std::round(fontSize * pixelsPerUnit);
    // Size 14 at a scale of 1.5 gives 21; a NaN fails the comparison and becomes 1.
    return px >= 1 ? static_cast<int>(std::min(px, 512.0f)) : 1;
}

TextLayout Text::Layout(const Rect& box, float pixelsPerUnit) const {
    Font* font = Font::Default();
    if (!font || text.empty()) return {};
    TextLayoutParams p;
    p.pixelSize = PixelSize(pixelsPerUnit);
    p.alignment = alignment;
    p.wrap = wrap;
    p.lineSpacing = lineSpacing;
    return LayoutText(*font, text, box, p);
}

}  // namespace engine
