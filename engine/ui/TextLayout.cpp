/*
 * Turns UTF-8 text into positioned glyph quads. The bytes are decoded to code points, lines are
 * broken greedily by adding up advances and kerning, and then each line is aligned and its visible
 * glyphs come out as quads. Positions are pixels with y up, so later lines have smaller y. Using
 * glyphs can restart the font's atlas, so a layout notes the font's generation before its first
 * glyph, and LayoutText lays out again when that has changed.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"

namespace engine {

namespace {
// The position in this table is the enum's value, so the order must match TextAnchor.
constexpr std::string_view kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                             "MiddleLeft", "MiddleCenter", "MiddleRight",
                                             "LowerLeft",  "LowerCenter",  "LowerRight"};
}  // namespace

bool ParseEnum(std::string_view name, TextAnchor& out) {
    for (std::size_t i = 0; i < std::size(kAnchorNames); ++i)
        if (kAnchorNames[i] == name) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    // `out` keeps its old value when the name is unknown.
    return false;
}

std::vector<std::string_view> EnumNames(TextAnchor) { return {std::begin(kAnchorNames), std::end(kAnchorNames)}; }

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    constexpr char32_t kBad = 0xFFFD;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte says how many continuation bytes follow.
        int extra = 0;
        if ((b & 0xE0) == 0xC0) extra = 1;
        else if ((b & 0xF0) == 0xE0) extra = 2;
        else if ((b & 0xF8) == 0xF0) extra = 3;
        else if (b >= 0x80) {
            out.push_back(kBad);
            ++i;
            continue;
        }
        // One byte is consumed, not the whole remainder: continuation bytes left behind are then
        // read as stray ones and give a U+FFFD each.
        if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) {  // cut short
            out.push_back(kBad);
            ++i;
            continue;
        }
        static constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
        // E2 82 AC, for example: the lead leaves 0x2, then 0x82, then 0x20AC.
        char32_t cp = b & kLeadBits[extra];
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are as invalid as stray bytes.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Going on at the very next byte keeps good text after a bad lead: C3 41 gives U+FFFD and
        // then 'A'.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kBad);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {
struct Line {
    std::size_t begin, end;
    float width;
};

TextLayout LayoutOnce(Font& font, const std::u32string& text, const Rect& box, const TextLayoutParams& p) {
    TextLayout out;
    out.generation = font.Generation();
    const int px = std::clamp(p.pixelSize, 1, 512);
    const FontMetrics m = font.Metrics(px);
    const float lineHeight = m.LineHeight() * p.lineSpacing;
    // In a box narrower than a pixel, wrapping would put each glyph on a line of its own.
    const bool wrap = p.wrap && box.width >= 1;
    const std::size_t n = text.size();

    // Kerning counts only between neighbours on the same line, hence the line's `begin`.
    auto advance = [&](std::size_t i, std::size_t begin) {
        float a = font.Glyph(text[i], px).advance;
        if (i > begin) a += font.Kerning(text[i - 1], text[i], px);
        return a;
    };
    auto measure = [&](std::size_t begin, std::size_t end) {
        while (end > begin && text[end - 1] == U' ') --end;  // trailing spaces take no room
        float w = 0;
        for (std::size_t i = begin; i < end; ++i) w += advance(i, begin);
        return w;
    };

    std::vector<Line> lines;
    for (std::size_t i = 0;;) {
        const std::size_t begin = i;
        std::size_t lastSpace = begin;  // none yet: a space at `begin` cannot end a line
        float pen = 0;
        for (; i < n && text[i] != U'\n'; ++i) {
            const float a = advance(i, begin);
            // A space never breaks a line, it may hang over the edge. `i > begin` gives a line at
            // least one character, without which a glyph wider than the box would loop forever.
            // The small tolerance absorbs rounding in the summed advances.
            if (wrap && text[i] != U' ' && i > begin && pen + a > box.width + 0.01f) break;
            if (text[i] == U' ') lastSpace = i;
            pen += a;
        }
        std::size_t end = i, next = i + 1;
        // For "ab cd" that overflows at 'd', `end` is 2 and `next` is 3: the line is "ab", the
        // space is dropped, and 'c' is measured again on the next line.
        if (i < n && text[i] != U'\n') {
            // Too wide: break at the last space, else inside the word.
            if (lastSpace > begin) end = lastSpace, next = lastSpace + 1;
            else next = i;
        }
        lines.push_back({begin, end, measure(begin, end)});
        // Tested after the push, so empty text still gives one line and a final "\n" gives an
        // empty last one; the `lines.size() - 1` below relies on that.
        if (i >= n) break;
        i = next;
    }

    // Line spacing applies between baselines only. Three lines with line height 20, ascent 15 and
    // descent -5 make 2 * 20 + 20 = 60.
    const float block = static_cast<float>(lines.size() - 1) * lineHeight + (m.ascent - m.descent);
    // MiddleRight is 5: row 1, column 2.
    const int row = static_cast<int>(p.alignment) / 3, column = static_cast<int>(p.alignment) % 3;
    float top = box.y + box.height;
    if (row == 1) top = box.y + box.height * 0.5f + block * 0.5f;
    if (row == 2) top = box.y + block;

    float minX = box.x + box.width, maxX = box.x;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        float x = box.x;
        if (column == 1) x = box.x + (box.width - line.width) * 0.5f;
        if (column == 2) x = box.x + box.width - line.width;
        x = std::round(x);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + line.width);
        // Counted from the top for each line, so rounding does not add up down the block.
        const float baseline = std::round(top - m.ascent - static_cast<float>(k) * lineHeight);
        float pen = x;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (i > line.begin) pen += font.Kerning(text[i - 1], text[i], px);
            const GlyphInfo& g = font.Glyph(text[i], px);
            if (g.HasBitmap()) {
                // Only the quad is snapped; `pen` keeps its fraction, so spacing errors do not
                // pile up along the line.
                const float gx = std::round(pen) + static_cast<float>(g.x0);
                out.quads.push_back({{gx, baseline + static_cast<float>(g.y0), static_cast<float>(g.x1 - g.x0),
                                      static_cast<float>(g.y1 - g.y0)},
                                     {g.u0, g.v0},
                                     {g.u1, g.v1}});
            }
            pen += g.advance;
        }
    }
    out.lines = static_cast<int>(lines.size());
    out.bounds = {std::min(minX, maxX), top - block, std::max(0.0f, maxX - minX), block};
    return out;
}
}  // namespace

// The second layout is not checked again; a caller can compare `generation` with the font's, as
// UiRenderer::Build does.
TextLayout LayoutText(Font& font, std::string_view utf8, const Rect& box, const TextLayoutParams& params) {
    const std::u32string text = DecodeUtf8(utf8);
    TextLayout out = LayoutOnce(font, text, box, params);
    // The atlas filled up and started over part-way: the early glyphs' coordinates
    // are stale. Once more, now that there is room.
    if (out.generation != font.Generation()) out = LayoutOnce(font, text, box, params);
    return out;
}

}  // namespace engine
