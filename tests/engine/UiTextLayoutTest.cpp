// Text laid out without GL: lines broken to the box, alignment inside it, glyphs on
// whole pixels, UTF-8 decoding, and the glyph atlas starting over when full.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"

namespace engine_tests {
namespace {

using engine::Font;
using engine::Rect;
using engine::TextAnchor;
using engine::TextLayoutParams;

Font& DefaultFont() {
    Font* f = Font::Default();
    if (!f) throw std::runtime_error("DejaVu Sans is not installed (fonts-dejavu-core)");
    return *f;
}

TEST(UiTextLayout, LinesBreakAtSpacesToFitTheBox) {
    Font& font = DefaultFont();
    const Rect box{100, 100, 220, 400};
    TextLayoutParams p;
    p.pixelSize = 20;
    const std::string text = "the quick brown fox jumps over the lazy dog";
    const engine::TextLayout wrapped = engine::LayoutText(font, text, box, p);
    EXPECT_GE(wrapped.lines, 2);
    EXPECT_LE(wrapped.bounds.width, box.width + 0.5f);
    for (const auto& q : wrapped.quads) {
        EXPECT_GE(q.rect.x, box.x - 2) << "glyphs may overhang by a bearing only";
        EXPECT_LE(q.rect.x + q.rect.width, box.x + box.width + 2);
        EXPECT_EQ(q.rect.x, std::round(q.rect.x));
        EXPECT_EQ(q.rect.y, std::round(q.rect.y));
    }
    // Every letter is drawn once, wherever the lines broke: 35 of them, no spaces.
    EXPECT_EQ(wrapped.quads.size(), 35u);

    p.wrap = false;
    const engine::TextLayout oneLine = engine::LayoutText(font, text, box, p);
    EXPECT_EQ(oneLine.lines, 1);
    EXPECT_GT(oneLine.bounds.width, box.width);
    EXPECT_EQ(oneLine.quads.size(), 35u);

    // A word longer than the box breaks inside itself rather than running out.
    p.wrap = true;
    const engine::TextLayout longWord = engine::LayoutText(font, std::string(40, 'W'), {0, 0, 100, 400}, p);
    EXPECT_GE(longWord.lines, 4);
    for (const auto& q : longWord.quads) EXPECT_LE(q.rect.x + q.rect.width, 102);

    // Explicit breaks, empty lines kept.
    EXPECT_EQ(engine::LayoutText(font, "a\n\nb", box, p).lines, 3);
}

TEST(UiTextLayout, AlignmentPlacesTheTextInItsBox) {
    Font& font = DefaultFont();
    const Rect box{50, 60, 400, 200};
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left / upper, 1 centre / middle, 2 right / lower
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
        {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        TextLayoutParams p;
        p.pixelSize = 24;
        p.alignment = c.anchor;
        const engine::TextLayout t = engine::LayoutText(font, "Score 120\nKills 3", box, p);
        const Rect& b = t.bounds;
        ASSERT_EQ(t.lines, 2);
        ASSERT_GT(b.width, 50);
        const float left = b.x, right = b.x + b.width, top = b.y + b.height, bottom = b.y;
        if (c.column == 0) { EXPECT_NEAR(left, box.x, 1); }
        if (c.column == 1) { EXPECT_NEAR((left + right) / 2, box.x + box.width / 2, 1); }
        if (c.column == 2) { EXPECT_NEAR(right, box.x + box.width, 1); }
        if (c.row == 0) { EXPECT_NEAR(top, box.y + box.height, 1); }
        if (c.row == 1) { EXPECT_NEAR((top + bottom) / 2, box.y + box.height / 2, 1); }
        if (c.row == 2) { EXPECT_NEAR(bottom, box.y, 1); }
        // The ink stays within the line boxes, up to a pixel of rounding.
        for (const auto& q : t.quads) {
            EXPECT_GE(q.rect.y, bottom - 1);
            EXPECT_LE(q.rect.y + q.rect.height, top + 1);
        }
    }
}

TEST(UiTextLayout, Utf8DecodesAndBadBytesReadAsReplacements) {
    const std::pair<std::string, std::u32string> cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", U"\u041F\u0440\u0438"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xFF" "b", U"a\uFFFD" "b"},
        {"\xC3", U"\uFFFD"},                       // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // a surrogate
        {"\xE2\x82" "x", U"\uFFFD\uFFFD" "x"},     // continuation missing
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(engine::DecodeUtf8(bytes), expected) << bytes;
}

TEST(UiTextLayout, AFullAtlasStartsOverAndLayoutStaysCurrent) {
    std::string error;
    auto font = Font::Load(DefaultFont().Path(), error);
    ASSERT_TRUE(font) << error;
    const std::uint32_t generation = font->Generation();
    // Big glyphs of many sizes fill the atlas quickly.
    TextLayoutParams p;
    engine::TextLayout last;
    for (int size = 100; size <= 300 && font->Generation() == generation; size += 10) {
        p.pixelSize = size;
        last = engine::LayoutText(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {0, 0, 100000, 1000}, p);
    }
    ASSERT_NE(font->Generation(), generation) << "the atlas never filled up";
    // The layout that overflowed was made again against the fresh atlas.
    EXPECT_EQ(last.generation, font->Generation());
    EXPECT_EQ(last.quads.size(), 26u);
}

}  // namespace
}  // namespace engine_tests
