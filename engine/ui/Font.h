// A TrueType font rasterised on demand into one 8-bit coverage atlas. Glyphs are
// made at the exact pixel size they are drawn at, so text stays crisp at any canvas
// scale. CPU only: the UI renderer uploads the atlas when its version changes, and
// layout works headless. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlyphInfo {
    float advance = 0;             // pixels to the next pen position
    int x0 = 0, y0 = 0;            // bitmap box from the pen on the baseline, pixels, y up:
    int x1 = 0, y1 = 0;            // (x0, y0) bottom-left, (x1, y1) top-right
    float u0 = 0, v0 = 0;          // atlas coordinates of the box's top-left
    float u1 = 0, v1 = 0;          // and bottom-right (v grows downwards in the atlas)
    bool HasBitmap() const { return x1 > x0 && y1 > y0; }
};

struct FontMetrics {
    float ascent = 0;   // pixels above the baseline
    float descent = 0;  // pixels below it (negative)
    float lineGap = 0;
    float LineHeight() const { return ascent - descent + lineGap; }
};

class Font {
public:
    // Reads a TrueType file; null with the reason in `error` on failure.
    static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
    // DejaVu Sans, through fontconfig or the standard fonts folder; null when it is
    // missing (logged once, as an error naming what to install). This thread's copy.
    static Font* Default();
    // The default font's file, or empty.
    static std::string FindDefaultFile();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return _path; }
    // Sizes are em sizes in pixels, [Limit: 1..512].
    FontMetrics Metrics(int pixelSize) const;
    // Rasterises into the atlas on first use. The reference and its atlas coordinates
    // stay valid until the atlas generation changes.
    const GlyphInfo& Glyph(char32_t codepoint, int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize) const;

    int AtlasWidth() const { return _atlasWidth; }
    int AtlasHeight() const { return _atlasHeight; }
    const std::vector<std::uint8_t>& AtlasPixels() const { return _atlas; }  // row 0 on top
    // Grows whenever atlas pixels change (upload again).
    std::uint64_t AtlasVersion() const { return _version; }
    // Grows when the atlas was full and started over: coordinates from before are stale.
    std::uint32_t Generation() const { return _generation; }

private:
    struct Impl;
    Font() = default;
    bool Pack(int w, int h, int& x, int& y);
    void Clear();

    std::unique_ptr<Impl> _impl;
    std::string _path;
    std::unordered_map<std::uint64_t, GlyphInfo> _glyphs;  // (glyph index, size)
    std::vector<std::uint8_t> _atlas;
    int _atlasWidth = 0, _atlasHeight = 0;
    struct Shelf {
        int y, height, used;
    };
    std::vector<Shelf> _shelves;
    std::uint64_t _version = 1;
    std::uint32_t _generation = 1;
};

}  // namespace engine
