/*
 * Loads a TrueType file and turns characters into atlas bitmaps and pixel measurements. Glyph is
 * the central path: it maps a codepoint to a glyph index, looks in the cache, and on a miss
 * reserves space through Pack, rasterises there and stores the result. When no space is left,
 * Clear empties cache, shelves and pixels together, because each cached glyph points into the
 * atlas. The version and generation counters tell users of the atlas what became outdated.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kAtlasSize = 1024;  // 1 MB of coverage; started over when full
constexpr int kPadding = 1;       // empty texels between glyphs, so filtering never bleeds
constexpr const char* kStandardFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The error_code overload reports a bad path as false instead of throwing. Opening the file as
// well catches one that exists but may not be read.
bool Readable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && std::ifstream(path).good();
}

// fontconfig's answer, if it really is DejaVu Sans: fc-match names some other font
// when the family is missing, and text would silently change its look.
std::string AskFontconfig() {
    // The format has no newline, so the output is exactly the path. If the command is missing, its
    // error text is discarded and the empty output fails the name test below.
    FILE* pipe = popen("fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null", "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    const std::string name = std::filesystem::path(out).filename().string();
    return name.rfind("DejaVuSans", 0) == 0 ? out : std::string();
}
}  // namespace

struct Font::Impl {
    std::vector<unsigned char> data;  // stb keeps pointers into it
    stbtt_fontinfo info{};
    float ScaleFor(int pixelSize) const {
        return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(std::clamp(pixelSize, 1, 512)));
    }
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font file " + path;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Font> font(new Font());
    font->_impl = std::make_unique<Impl>();
    Impl& impl = *font->_impl;
    impl.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl.data.data(), 0);
    if (impl.data.empty() || offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) {
        error = "not a TrueType font: " + path;
        return nullptr;
    }
    font->_path = path;
    font->_atlasWidth = font->_atlasHeight = kAtlasSize;
    font->_atlas.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    return font;
}

std::string Font::FindDefaultFile() {
    std::string path = AskFontconfig();
    if (Readable(path)) return path;
    if (Readable(kStandardFile)) return kStandardFile;
    return {};
}

Font* Font::Default() {
    // One per thread: glyphs are rasterised into the atlas on demand, so two threads
    // laying text out must not share one.
    thread_local std::unique_ptr<Font> font;
    // Set before loading, so a failed attempt is not repeated: later calls on this thread return
    // null without searching or logging again.
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        const std::string path = FindDefaultFile();
        std::string error;
        if (path.empty())
            Log::Error(Str("UI: the font DejaVu Sans is missing (neither fontconfig nor ", kStandardFile,
                           " has it); install the package fonts-dejavu-core. Text is not drawn."));
        else if (!(font = Load(path, error)))
            Log::Error(Str("UI: ", error, ". Text is not drawn."));
    }
    return font.get();
}

FontMetrics Font::Metrics(int pixelSize) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&_impl->info, &ascent, &descent, &gap);
    const float s = _impl->ScaleFor(pixelSize);
    return {ascent * s, descent * s, gap * s};
}

// The pair adjustment comes in font units and is scaled to pixels like the metrics. Most pairs
// have none, which skips the scale lookup.
float Font::Kerning(char32_t left, char32_t right, int pixelSize) const {
    const int k = stbtt_GetCodepointKernAdvance(&_impl->info, static_cast<int>(left), static_cast<int>(right));
    return k ? k * _impl->ScaleFor(pixelSize) : 0.0f;
}

const GlyphInfo& Font::Glyph(char32_t codepoint, int pixelSize) {
    // Clamped before the key is built, so sizes outside the range share the entry of the nearest
    // limit, and the size always fits the key's low 16 bits.
    pixelSize = std::clamp(pixelSize, 1, 512);
    const int index = stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(codepoint));
    // Glyph index above, size below: index 36 at 16 pixels gives 36 * 65536 + 16 = 2359312.
    // Codepoints the font lacks all map to index 0 and so share one entry per size.
    const std::uint64_t key = (static_cast<std::uint64_t>(index) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

    const float scale = _impl->ScaleFor(pixelSize);
    GlyphInfo g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&_impl->info, index, &advance, &bearing);
    g.advance = advance * scale;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // y down from the baseline
    stbtt_GetGlyphBitmapBox(&_impl->info, index, scale, scale, &bx0, &by0, &bx1, &by1);
    const int w = bx1 - bx0, h = by1 - by0;
    // A glyph without ink, such as a space, takes no atlas room. It is cached with its advance and
    // an empty box.
    if (w > 0 && h > 0) {
        int x = 0, y = 0;
        if (!Pack(w, h, x, y)) {
            // Full: start over. Text laid out earlier this frame must be laid out again.
            Log::Message("UI: glyph atlas full; starting it over");
            Clear();
            // The atlas is empty now, so a second failure means the glyph cannot fit at all.
            // Caching it with its advance keeps later calls from clearing the atlas again.
            if (!Pack(w, h, x, y)) return _glyphs.emplace(key, g).first->second;  // too big: drawn as nothing
        }
        stbtt_MakeGlyphBitmap(&_impl->info, &_atlas[static_cast<std::size_t>(y) * _atlasWidth + x], w, h,
                              _atlasWidth, scale, scale, index);
        ++_version;
        g.x0 = bx0;
        g.x1 = bx1;
        // Negating swaps the two edges: a box from -12 to 3 with y down becomes y0 = -3, y1 = 12
        // with y up.
        g.y0 = -by1;  // stb counts y downwards from the baseline
        g.y1 = -by0;
        const auto aw = static_cast<float>(_atlasWidth), ah = static_cast<float>(_atlasHeight);
        g.u0 = static_cast<float>(x) / aw;
        g.v0 = static_cast<float>(y) / ah;
        g.u1 = static_cast<float>(x + w) / aw;
        g.v1 = static_cast<float>(y + h) / ah;
    }
    // References into an unordered_map survive later insertions, so only Clear invalidates what is
    // returned here.
    return _glyphs.emplace(key, g).first->second;
}

// Shelf packing: glyphs of one size share rows of about their height.
bool Font::Pack(int w, int h, int& x, int& y) {
    // The padding is reserved on the right and bottom only; the caller still draws w x h texels at
    // (x, y).
    const int pw = w + kPadding, ph = h + kPadding;
    if (pw > _atlasWidth || ph > _atlasHeight) return false;
    // A shelf takes a glyph that fills at least three quarters of its height, which limits wasted
    // rows: a shelf of height 20 accepts padded heights 15 to 20.
    for (Shelf& s : _shelves)
        if (ph <= s.height && ph * 4 >= s.height * 3 && s.used + pw <= _atlasWidth) {
            x = s.used;
            y = s.y;
            s.used += pw;
            return true;
        }
    // Shelves are stacked downwards and never change height, so the last one's lower edge is where
    // free space begins.
    const int top = _shelves.empty() ? 0 : _shelves.back().y + _shelves.back().height;
    if (top + ph > _atlasHeight) return false;
    _shelves.push_back({top, ph, pw});
    x = 0;
    y = top;
    return true;
}

// The version rises because the pixels changed, the generation because every atlas coordinate and
// GlyphInfo reference handed out earlier is now invalid.
void Font::Clear() {
    _glyphs.clear();
    _shelves.clear();
    std::fill(_atlas.begin(), _atlas.end(), 0);
    ++_version;
    ++_generation;
}

}  // namespace engine
