// Text laid out into a box: lines broken at spaces (or inside a word longer than the
// box), aligned, and turned into one quad per visible glyph. Pure CPU work, used by
// the UI renderer and by headless code that needs a text's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Font;

enum class TextAnchor : std::uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
bool ParseEnum(std::string_view name, TextAnchor& out);
std::vector<std::string_view> EnumNames(TextAnchor);

struct GlyphQuad {
    Rect rect;         // pixels
    Vec2 uvTopLeft;    // atlas coordinates
    Vec2 uvBottomRight;
};

struct TextLayoutParams {
    int pixelSize = 14;       // em size in pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;         // break lines to the box's width; else lines run on
    float lineSpacing = 1;    // times the font's line height
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    Rect bounds;              // the ink-free extent: line boxes of the laid-out lines
    int lines = 0;
    std::uint32_t generation = 0;  // the font atlas's, when laid out
};

// Lays `utf8` out in `box`. Lines that do not fit vertically still come out (text
// overflows its box downwards or upwards with its alignment); glyphs keep to whole
// pixels so they stay sharp. Invalid UTF-8 bytes read as U+FFFD.
TextLayout LayoutText(Font& font, std::string_view utf8, const Rect& box, const TextLayoutParams& params);

// Code points of UTF-8 text; invalid bytes give U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace engine
