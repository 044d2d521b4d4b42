/*
 * Draws a World's widgets in a single indexed draw call. Draw collects the widgets, Build walks
 * them in order, turning masks into convex clip polygons and images and text into quads, and
 * AddQuad transforms, cuts and triangulates each quad on the CPU. One shader handles solid boxes,
 * shapes, glyphs and pictures by a mode carried in the vertices, so no state changes between
 * widgets. Building may pack new glyphs and pictures, so both atlases are uploaded after it. Until
 * Init has succeeded, Draw does nothing.
 */
#include "engine/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/GlProgram.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Fragment modes; the shader's numbers.
enum Mode : int { kSolid = 0, kGlyph = 1, kCircle = 2, kRing = 3, kRounded = 4, kPicture = 5 };

// Positions arrive in screen pixels, y up, and are mapped to -1..1: on a screen 800 wide, x = 600
// becomes 0.5. The attribute locations are the ones Init sets up. The flat values must be equal at
// all corners of a quad, since only one corner's copy reaches the fragment shader.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
layout(location = 4) in vec2 aSize;
layout(location = 5) in vec2 aPicture;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vPicture;
out vec4 vColor;
flat out vec4 vParams;
flat out vec2 vSize;
void main() {
    vUv = aUv;
    vPicture = aPicture;
    vColor = aColor;
    vParams = aParams;
    vSize = aSize;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vUv: atlas coordinates for glyphs; for images, fractions of the whole box (y up),
// so a shape keeps its place when a fill cuts the quad down.
// vParams: mode, radial sweep (1: none), start angle, +1 clockwise / -1 counter.
// vPicture: for pictures, sprite atlas coordinates.
constexpr const char* kFragmentShader = R"(
uniform sampler2D uAtlas;
uniform sampler2D uPictures;
in vec2 vUv;
in vec2 vPicture;
in vec4 vColor;
flat in vec4 vParams;
flat in vec2 vSize;
out vec4 fragColor;
const float kTurn = 6.28318531;
void main() {
    int mode = int(vParams.x + 0.5);
    float coverage = 1.0;
    vec3 rgb = vColor.rgb;
    if (mode == 1) {
        coverage = texture(uAtlas, vUv).r;
    } else {
        if (mode == 5) {
            vec4 picture = texture(uPictures, vPicture);
            rgb *= picture.rgb;
            coverage = picture.a;
        } else if (mode == 2 || mode == 3) {
            float d = length((vUv - 0.5) * 2.0);  // 1 on the inscribed ellipse
            float aa = max(fwidth(d), 1e-4);
            coverage = 1.0 - smoothstep(1.0 - aa, 1.0, d);
            if (mode == 3) coverage *= smoothstep(0.7 - aa, 0.7, d);
        } else if (mode == 4) {
            vec2 p = (vUv - 0.5) * vSize;
            float r = 0.25 * min(vSize.x, vSize.y);
            vec2 e = abs(p) - (0.5 * vSize - r);
            float d = length(max(e, 0.0)) + min(max(e.x, e.y), 0.0) - r;
            coverage = clamp(0.5 - d, 0.0, 1.0);
        }
        if (vParams.y < 1.0) {
            vec2 q = vUv - 0.5;
            float rel = mod((vParams.z - atan(q.y, q.x)) * vParams.w, kTurn);
            if (rel > vParams.y * kTurn) coverage = 0.0;
        }
    }
    fragColor = vec4(rgb, vColor.a * coverage);
}
)";

// Clamped first, so a colour above 1 saturates instead of wrapping round; 0.5 gives 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Sides of the polygon a round mask is drawn as; its corners lie on the ellipse.
constexpr int kRoundSides = 64;

// Positive when `p` is left of the line a -> b: inside a counter-clockwise polygon.
float Side(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Cuts the convex polygon `poly` to the convex, counter-clockwise `region` (n points)
// one edge at a time (Sutherland-Hodgman); `at` reads a point's position, `mix` makes
// the point a fraction of the way between two.
template <class V, class At, class Mix>
void CutToRegion(std::vector<V>& poly, std::vector<V>& scratch, const Vec2* region, std::size_t n, At at, Mix mix) {
    // Each pass cuts by the whole line through one edge and hands its result to the next. What
    // remains may have fewer than three points, so callers check the size before using it.
    for (std::size_t e = 0; e < n && !poly.empty(); ++e) {
        const Vec2 a = region[e], b = region[(e + 1) % n];
        scratch.clear();
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const V& cur = poly[k];
            const V& next = poly[(k + 1) % poly.size()];
            const float sc = Side(a, b, at(cur)), sn = Side(a, b, at(next));
            // A point exactly on the edge counts as inside, so a polygon sharing an edge with the
            // region keeps it.
            if (sc >= 0) scratch.push_back(cur);
            // The two points lie on different sides here, so the divisor cannot be zero. With
            // distances 3 and -1 the crossing is 3 / 4 of the way to `next`.
            if ((sc >= 0) != (sn >= 0)) scratch.push_back(mix(cur, next, sc / (sc - sn)));
        }
        poly.swap(scratch);
    }
}
}  // namespace

// One corner, laid out as the GPU reads it. Init takes its offsets from here and reads r..a,
// mode..direction, width/height and pu/pv as groups, so the fields of a group must stay adjacent
// and in order. Build also fills the struct by position, so a new field has to be added in all
// these places.
struct UiRenderer::Vertex {
    float x, y;
    float u, v;
    std::uint8_t r, g, b, a;
    float mode, sweep, start, direction;
    float width, height;
    float pu, pv;  // sprite atlas coordinates of a picture
};

// A convex polygon of _regionPoints and its bounding box; no points: nothing shows.
struct UiRenderer::ClipRegion {
    // An index and a length rather than a pointer, because _regionPoints may move as later masks
    // add their points.
    std::uint32_t first = 0, count = 0;
    Vec2 lo{0}, hi{0};
};

UiRenderer::UiRenderer() = default;

// The GL deletes need the context that owns the objects to be current. Zero names are skipped, so
// a renderer that was never initialized makes no GL calls here.
UiRenderer::~UiRenderer() {
    if (World* w = World::Current()) w->RemoveSystem(this);
    if (_program) glDeleteProgram(_program);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ebo) glDeleteBuffers(1, &_ebo);
    if (_atlas) glDeleteTextures(1, &_atlas);
    if (_pictures) glDeleteTextures(1, &_pictures);
}

// Calling it again after success changes nothing and returns true. When the shaders fail, _program
// stays 0, which keeps Draw idle, and `error` says why.
bool UiRenderer::Init(bool gles, std::string& error) {
    if (_program) return true;
    const GLuint program = CompileGlProgram(GlslPrelude(gles), kVertexShader, kFragmentShader, error);
    if (!program) {
        error = "UI shaders: " + error;
        return false;
    }
    _program = program;
    _screenLocation = glGetUniformLocation(program, "uScreen");
    // glUniform1i acts on the program in use, so ours is bound for a moment and the caller's put
    // back.
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glUseProgram(program);
    // Texture unit 0 holds the glyphs and unit 1 the pictures; Draw binds them to the same units.
    glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
    glUniform1i(glGetUniformLocation(program, "uPictures"), 1);
    glUseProgram(static_cast<GLuint>(previousProgram));

    GLint previousVao = 0, previousBuffer = 0, previousTexture = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ebo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);  // part of the vertex array's state
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer argument as a byte offset into
    // it.
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalized: the bytes 0..255 reach the shader as 0..1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, mode)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, width)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, pu)));
    // The vertex array goes first and takes its index buffer binding along, so that one needs no
    // restoring. The array buffer binding is not part of it and is put back separately.
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));

    // A one-texel atlas until a font is in use, so the sampler always has a texture.
    glGenTextures(1, &_atlas);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    // GL's default minifying filter expects mipmaps; with this single level the texture would be
    // incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::uint8_t blank = 0;
    // Rows of one-byte texels are packed tightly, while GL by default expects each row to start on
    // a multiple of four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &blank);
    // And a clear texel for the pictures until a picture is drawn.
    glGenTextures(1, &_pictures);
    glBindTexture(GL_TEXTURE_2D, _pictures);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    error.clear();
    return true;
}

// Does nothing without a current World; a fractional screen size is cut down to whole pixels.
void UiRenderer::Render() {
    if (const World* w = World::Current()) {
        const Vec2 size = UiSystem::ScreenSizeOf(*w);
        Draw(*w, static_cast<int>(size.x), static_cast<int>(size.y));
    }
}

// Builds a mask's outline in screen space, cut to the region of the mask around it. Nested masks
// are thus already intersected, and a widget needs to look at its nearest one only. The points are
// appended to _regionPoints. An empty rect, an outer region with no points or a cut that leaves no
// polygon gives a count of 0, which hides everything under the mask; that differs from a null
// clip, which means no cutting.
UiRenderer::ClipRegion UiRenderer::MakeRegion(const UiWidget& m, const ClipRegion* outer) {
    ClipRegion region;
    region.first = static_cast<std::uint32_t>(_regionPoints.size());
    if (m.rect.Empty() || (outer && outer->count == 0)) return region;
    std::vector<Vec2> poly;
    if (m.RoundMask()) {
        const Vec2 c = m.rect.Center(), r = Vec2(m.rect.width, m.rect.height) * 0.5f;
        for (int k = 0; k < kRoundSides; ++k) {
            // Growing angles run counter-clockwise with y up, the order Side expects of a region.
            // At k = 16 the angle is a quarter turn, the top of the ellipse.
            const float a = 6.28318531f * static_cast<float>(k) / kRoundSides;
            poly.push_back(m.toScreen.Apply(c + r * Vec2(std::cos(a), std::sin(a))));
        }
    } else {
        const std::array<Vec2, 4> corners = m.Corners();
        poly.assign(corners.begin(), corners.end());
    }
    if (outer) {
        std::vector<Vec2> scratch;
        // The pointer into _regionPoints holds only until the insert at the end, which may move
        // the array, so the cutting works on a separate polygon.
        CutToRegion(poly, scratch, _regionPoints.data() + outer->first, outer->count, [](Vec2 p) { return p; },
                    [](Vec2 a, Vec2 b, float t) { return a + (b - a) * t; });
    }
    if (poly.size() < 3) return region;
    region.count = static_cast<std::uint32_t>(poly.size());
    // The bounding box lets AddQuad drop a quad outside the mask without testing it edge by edge.
    region.lo = region.hi = poly[0];
    for (const Vec2& p : poly) {
        region.lo = glm::min(region.lo, p);
        region.hi = glm::max(region.hi, p);
    }
    _regionPoints.insert(_regionPoints.end(), poly.begin(), poly.end());
    return region;
}

// Moves the corners to the screen in place, so the caller's `v` is changed, then cuts them to
// `clip` if there is one and appends the result as triangles. The corners must go round the quad
// in order, as the fan below joins them in sequence. A quad with nothing left adds neither
// vertices nor to the count, which is how Build learns whether it came out.
void UiRenderer::AddQuad(Vertex (&v)[4], const Affine2& toScreen, const ClipRegion* clip) {
    if (!toScreen.IsIdentity())
        for (Vertex& q : v) {
            const Vec2 p = toScreen.Apply({q.x, q.y});
            q.x = p.x;
            q.y = p.y;
        }
    auto at = [](const Vertex& q) { return Vec2(q.x, q.y); };
    const Vertex* out = v;
    std::size_t n = 4;
    if (clip) {
        Vec2 lo = at(v[0]), hi = lo;
        for (const Vertex& q : v) {
            lo = glm::min(lo, at(q));
            hi = glm::max(hi, at(q));
        }
        // Boxes that merely touch share no area, hence `<=` and `>=`.
        if (clip->count == 0 || hi.x <= clip->lo.x || hi.y <= clip->lo.y || lo.x >= clip->hi.x || lo.y >= clip->hi.y)
            return;
        const Vec2* region = _regionPoints.data() + clip->first;
        bool inside = true;
        // The region is convex, so a quad with all four corners inside lies inside as a whole and
        // skips the cutting.
        for (std::size_t e = 0; e < clip->count && inside; ++e)
            for (const Vertex& q : v)
                if (Side(region[e], region[(e + 1) % clip->count], at(q)) < 0) inside = false;
        if (!inside) {
            // The two buffers are members so that their memory is reused from quad to quad.
            _cut.assign(v, v + 4);
            // Everything but the position and the texture coordinates is the same at all
            // four corners; those are affine across the quad, so edges mix linearly.
            CutToRegion(_cut, _cutScratch, region, clip->count, at, [](const Vertex& a, const Vertex& b, float t) {
                // The copy brings along the colour, mode, sweep and box size; only the
                // interpolated values are then replaced.
                Vertex m = a;
                auto mix = [t](float p, float q) { return p + (q - p) * t; };
                m.x = mix(a.x, b.x), m.y = mix(a.y, b.y);
                m.u = mix(a.u, b.u), m.v = mix(a.v, b.v);
                m.pu = mix(a.pu, b.pu), m.pv = mix(a.pv, b.pv);
                return m;
            });
            if (_cut.size() < 3) return;
            out = _cut.data();
            n = _cut.size();
        }
    }
    // Taken before the insert: it is the index of this polygon's first vertex.
    const auto base = static_cast<std::uint32_t>(_vertices.size());
    _vertices.insert(_vertices.end(), out, out + n);
    // A fan from the first corner, which covers any convex polygon. Four corners give 0 1 2 and 0
    // 2 3; a fifth, made by cutting, adds 0 3 4.
    for (std::uint32_t k = 1; k + 1 < n; ++k)
        for (std::uint32_t i : {0u, k, k + 1}) _indices.push_back(base + i);
    ++_stats.quads;
}

// Fills the vertex, index and region arrays for the frame, starting from empty, so it can be run
// twice in a row. The order of the widgets is the order of painting. Returns false when the font's
// atlas started over during the walk: texture coordinates written before that point to glyphs no
// longer there, and Draw builds once more.
bool UiRenderer::Build(Font* font, SpriteAtlas& atlas) {
    _vertices.clear();
    _indices.clear();
    _regionPoints.clear();
    // Sized for all widgets up front, so a `clip` pointer into it stays valid while later entries
    // are filled in.
    _regions.assign(_widgets.size(), ClipRegion{});
    _stats.quads = _stats.glyphs = 0;
    const std::uint32_t generation = font ? font->Generation() : 0;
    const Affine2* toScreen = nullptr;
    const ClipRegion* clip = nullptr;
    // Returns whether the quad came out (so glyphs cut away are not counted).
    auto quad = [&](const Rect& r, Vec2 uv0, Vec2 uv1, const Color& c, float mode, float sweep, float start,
                    float direction, const Rect& box, Vec2 p0 = Vec2(0), Vec2 p1 = Vec2(0)) {
        const std::uint8_t cr = Byte(c.r), cg = Byte(c.g), cb = Byte(c.b), ca = Byte(c.a);
        // Tested after rounding, so an alpha under about 0.002 counts as invisible too.
        if (ca == 0) return false;
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        // Bottom-left, bottom-right, top-right, top-left.
        Vertex v[4] = {
            {x0, y0, uv0.x, uv0.y, cr, cg, cb, ca, mode, sweep, start, direction, box.width, box.height, p0.x, p0.y},
            {x1, y0, uv1.x, uv0.y, cr, cg, cb, ca, mode, sweep, start, direction, box.width, box.height, p1.x, p0.y},
            {x1, y1, uv1.x, uv1.y, cr, cg, cb, ca, mode, sweep, start, direction, box.width, box.height, p1.x, p1.y},
            {x0, y1, uv0.x, uv1.y, cr, cg, cb, ca, mode, sweep, start, direction, box.width, box.height, p0.x, p1.y},
        };
        // AddQuad returns nothing; a changed count tells that some of the quad was left.
        const int before = _stats.quads;
        AddQuad(v, *toScreen, clip);
        return _stats.quads != before;
    };
    for (std::size_t i = 0; i < _widgets.size(); ++i) {
        const UiWidget& w = _widgets[i];
        toScreen = &w.toScreen;
        // A mask has to come before the widgets it clips, as its region is filled in when the walk
        // reaches it. A negative index, or one that is not earlier, leaves the widget uncut.
        clip = w.clip >= 0 && static_cast<std::size_t>(w.clip) < i ? &_regions[static_cast<std::size_t>(w.clip)]
                                                                    : nullptr;
        // Done before the skip below, so masks inside a hidden mask get an empty region as well.
        // `clip` is still the outer region: the mask's own image and text are not cut by its own
        // shape.
        if (w.mask) _regions[i] = MakeRegion(w, clip);
        if (clip && clip->count == 0) continue;  // its masks leave nothing to show
        // A hidden mask graphic drops only the image; the mask still clips, and text on the same
        // widget is still drawn.
        if (w.image && !(w.mask && !w.mask->showMaskGraphic)) {
            // A sprite the atlas has: a picture, also when it was registered after the
            // image took its name.
            const std::string& sprite = w.image->Sprite();
            const SpriteShape shape = w.image->Shape();
            // Find may draw and pack the picture at this moment. When it returns null, the image
            // falls back to a shape from kModes.
            const SpriteAtlas::Region* region =
                (shape == SpriteShape::Picture || (shape == SpriteShape::Solid && !sprite.empty() && sprite != "solid"))
                    ? atlas.Find(sprite)
                    : nullptr;
            Rect box = w.rect;
            // Fits the picture inside the box and centres it. A 200 x 100 picture in a 100 x 100
            // box gets s = 0.5, so it becomes 100 x 50 and starts 25 above the bottom.
            if (region && w.image->preserveAspect && region->width > 0 && region->height > 0) {
                const float s = std::min(box.width / static_cast<float>(region->width),
                                         box.height / static_cast<float>(region->height));
                const float fw = static_cast<float>(region->width) * s, fh = static_cast<float>(region->height) * s;
                box = {box.x + (box.width - fw) / 2, box.y + (box.height - fh) / 2, fw, fh};
            }
            const ImageGeometry g = w.image->Geometry(box);
            if (!g.Empty()) {
                Color c = w.image->color;
                if (w.button) c = Multiply(c, w.button->Tint());
                // Indexed by the shape's number, so it must follow the order of SpriteShape. The
                // last entry draws a picture that was not found as a plain box.
                static constexpr float kModes[] = {kSolid, kCircle, kRing, kRounded, kSolid};
                if (region) {
                    // The box's fractions (y up) into the atlas, whose rows run down.
                    const float aw = static_cast<float>(atlas.Pixels().width), ah = static_cast<float>(atlas.Pixels().height);
                    // For a 32 x 32 picture at (2, 2) in a 1024 x 256 atlas, the top left corner
                    // (0, 1) maps to (2/1024, 2/256) and the bottom left (0, 0) to (2/1024,
                    // 34/256).
                    auto at = [&](Vec2 uv) {
                        return Vec2((static_cast<float>(region->x) + uv.x * static_cast<float>(region->width)) / aw,
                                    (static_cast<float>(region->y) + (1 - uv.y) * static_cast<float>(region->height)) / ah);
                    };
                    // A sweep of 1 turns the shader's radial cut off; the start angle and
                    // direction then have no effect.
                    quad(g.rect, g.uvMin, g.uvMax, c, kPicture, 1, 0, 1, box, at(g.uvMin), at(g.uvMax));
                } else {
                    // The whole box goes along, not just the filled part, because the shader takes
                    // the rounded corners from it: an 80 x 40 box has a radius of 10, however much
                    // of it is filled.
                    quad(g.rect, g.uvMin, g.uvMax, c, kModes[static_cast<int>(g.shape)], g.sweep, g.startAngle,
                         g.clockwise ? 1.0f : -1.0f, box);
                }
            }
        }
        // After the image, so a widget's text lies on top of its own picture.
        if (w.text && font && !w.text->text.empty()) {
            const TextLayout layout = w.text->Layout(w.rect, w.units.y);
            // The font restarted again during the layout, so its coordinates are of no use. The
            // generation then also differs from the one noted at the start, and the final check
            // returns false.
            if (layout.generation != font->Generation()) continue;  // caught below
            for (const GlyphQuad& q : layout.quads) {
                // Glyph atlas rows run downwards: the quad's bottom takes the larger v.
                if (quad(q.rect, {q.uvTopLeft.x, q.uvBottomRight.y}, {q.uvBottomRight.x, q.uvTopLeft.y},
                         w.text->color, kGlyph, 1, 0, 1, q.rect))
                    ++_stats.glyphs;
            }
        }
    }
    return !font || font->Generation() == generation;
}

// Sends the whole glyph atlas, but only when the font or its version differs from the last upload.
// Expects texture unit 0 to be active, as the binding applies to the active unit. glTexImage2D
// sets the size anew, so the atlas may have grown since.
void UiRenderer::UploadAtlas(const Font& font) {
    if (&font == _atlasFont && font.AtlasVersion() == _atlasVersion) return;
    glBindTexture(GL_TEXTURE_2D, _atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.AtlasPixels().data());
    _atlasFont = &font;
    _atlasVersion = font.AtlasVersion();
}

// Builds everything on the CPU first and touches the state for drawing only once there are
// triangles. The early returns leave the statistics at zero or with no draw call counted.
void UiRenderer::Draw(const World& world, int width, int height) {
    _stats = {};
    if (!_program || width <= 0 || height <= 0) return;
    UiSystem::CollectWidgets(world, width, height, _widgets);
    if (_widgets.empty()) return;
    // Without a text widget the default font is not asked for at all.
    const bool anyText = std::any_of(_widgets.begin(), _widgets.end(), [](const UiWidget& w) { return w.text; });
    Font* font = anyText ? Font::Default() : nullptr;
    SpriteAtlas& atlas = SpriteAtlas::Of(world);
    // A full atlas starts over once per frame at most; the second build has room.
    if (!Build(font, atlas)) Build(font, atlas);
    if (_indices.empty()) return;

    // Save what this pass changes.
    GLint program = 0, vao = 0, arrayBuffer = 0, texture = 0, activeTexture = 0, viewport[4] = {};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    GLint pictureUnitTexture = 0;
    // The texture binding is kept per unit, so unit 1 must be active both to read the caller's
    // texture here and to put it back at the end.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &pictureUnitTexture);
    glBindTexture(GL_TEXTURE_2D, _pictures);
    // The address is compared too, because each World has an atlas of its own and versions of two
    // atlases may coincide. While no picture has been placed, the clear texel from Init stays in
    // use.
    if ((&atlas != _picturesAtlas || atlas.Version() != _picturesVersion) && !atlas.Pixels().Empty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.Pixels().width, atlas.Pixels().height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, atlas.Pixels().rgba.data());
        _picturesAtlas = &atlas;
        _picturesVersion = atlas.Version();
    }
    glActiveTexture(GL_TEXTURE0);
    // Read after switching back to unit 0, so this is that unit's texture.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    cull = glIsEnabled(GL_CULL_FACE), scissor = glIsEnabled(GL_SCISSOR_TEST);

    if (font) UploadAtlas(*font);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    // Colour is weighted by its alpha, but alpha itself is added at full weight, so the target's
    // coverage builds up properly: 0.5 over 0.5 gives 0.75, where the colour factors would give
    // 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Widgets overlap by draw order alone. Culling would lose quads that a mirroring transform
    // turns over, and a scissor box left by the caller would cut the UI.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(_program);
    glUniform2f(_screenLocation, static_cast<float>(width), static_cast<float>(height));
    // This also binds _ebo, which the index upload below writes to; the vertex buffer has to be
    // bound by hand.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(std::uint32_t)),
                 _indices.data(), GL_STREAM_DRAW);
    // One call keeps the painter's order: primitives of a draw are blended in order.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_INT, nullptr);
    _stats.drawCalls = 1;

    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glUseProgram(static_cast<GLuint>(program));
    // Unit 0 is still active here, so its texture goes back first, then unit 1's, and the caller's
    // active unit last.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(pictureUnitTexture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    // The pass turned blending on and the other three off, so each needs undoing in one direction
    // only.
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace engine
