/*
 * Rasterises a mesh on the CPU into a small RGBA picture, seen from +x without perspective. Both
 * entry points build a MeshData and pass it to Draw, which tips it, fits it to the picture and
 * depth-tests its triangles into a grid finer than the pixels. Later passes over that grid darken
 * steps in depth, add the outline and average the samples into pixels. They rely on an infinite
 * depth meaning that no triangle covered the sample.
 */
#include "engine/render/MeshPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/internal/PrimitiveMeshes.h"

namespace engine {

namespace {

using render_internal::MeshData;
using render_internal::MeshVertex;

constexpr int kSamples = 3;  // per axis and pixel: edges come out smooth
// Bounds the working memory: at 1024 a side the grid is 3072 x 3072, about 9.4 million samples.
constexpr int kMaxSide = 1024;

// The infinite starting depth lets the first triangle to reach a sample win, and marks background
// for the passes after it.
struct Sample {
    float depth = std::numeric_limits<float>::infinity();
    Vec3 colour{0};
};

// The tone a vertex carries in its texture u (BuildRecipeMesh); a primitive's vertices
// carry ordinary texture coordinates and keep the paint as it is.
float ShadeOf(const MeshVertex& v, bool recipe, float contrast) {
    if (!recipe) return 1;
    const auto tones = MeshToneNames().size();
    // Splits u into equal bands, one per tone. With four tones, u = 0.6 gives 2.4 and so band 2; u
    // = 1 would give 4, one past the end, and is held to 3.
    const auto band = std::min(static_cast<std::size_t>(std::max(v.uv.x, 0.0f) * static_cast<float>(tones)), tones - 1);
    // Contrast 0 gives 1 for every tone and contrast 1 the tone's full shade; a shade of 0.6 at
    // contrast 0.5 gives 0.8.
    return 1 - (1 - ToneShade(static_cast<MeshTone>(band))) * std::clamp(contrast, 0.0f, 1.0f);
}

Vec3 Shade(const Vec3& normal, float tone, const PictureStyle& style) {
    Vec3 n = NormalizedOrZero(normal);
    if (n.x < 0) n = -n;  // a face seen from behind is lit as the face it shows
    const Vec3 toLight = NormalizedOrZero(style.light);
    const Vec3 toEye(1, 0, 0);
    const float diffuse = std::max(glm::dot(n, toLight), 0.0f);
    const Vec3 half = NormalizedOrZero(toLight + toEye);
    const float h = std::max(glm::dot(n, half), 0.0f);
    const float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
    const float highlight = style.gloss * h16 * h8;  // h^24
    const Vec3 base = Vec3(style.paint.r, style.paint.g, style.paint.b) * tone;
    // Ambient is a floor that diffuse light fills up to 1: ambient 0.4 with diffuse 0.5 gives 0.7.
    // The highlight is added in white, untouched by paint or tone, and may pass 1; the clamp comes
    // when bytes are written.
    return base * (style.ambient + (1 - style.ambient) * diffuse) + Vec3(highlight);
}

// Distance in samples from every sample to the nearest covered one (chamfer 3-4,
// in thirds of a sample's width).
std::vector<int> DistanceToCover(const std::vector<Sample>& s, int w, int h) {
    // Large enough to stand for unreachable, yet with room to add a step without overflowing an
    // int.
    constexpr int kFar = 1 << 28;
    std::vector<int> d(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) d[i] = std::isinf(s[i].depth) ? kFar : 0;
    auto at = [&](int x, int y) -> int& { return d[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; };
    // This pass carries distances rightwards and down, the next one leftwards and up; both are
    // needed to reach samples on every side of the shape. The scan order matters, as each step
    // reads neighbours already updated. A sample two across and one down from cover gets 4 + 3 = 7
    // thirds, about 2.33 against a true 2.24.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 3);
            if (y > 0) v = std::min(v, at(x, y - 1) + 3);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 4);
            if (x + 1 < w && y > 0) v = std::min(v, at(x + 1, y - 1) + 4);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 3);
            if (y + 1 < h) v = std::min(v, at(x, y + 1) + 3);
            if (x + 1 < w && y + 1 < h) v = std::min(v, at(x + 1, y + 1) + 4);
            if (x > 0 && y + 1 < h) v = std::min(v, at(x - 1, y + 1) + 4);
        }
    return d;
}

// Takes the mesh by value because its vertices are rotated in place.
RgbaImage Draw(MeshData m, bool recipe, const PictureStyle& style, int width, int height) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    RgbaImage out(width, height);
    if (m.indices.empty()) return out;
    // Tipped about z: the top turns towards the viewer at +x.
    const Quat tip = glm::angleAxis(-glm::radians(std::clamp(style.tilt, -45.0f, 45.0f)), kForward);
    // Done before the bounds are measured, so that the tipped shape is what gets fitted.
    for (MeshVertex& v : m.vertices) {
        v.position = tip * v.position;
        v.normal = tip * v.normal;
    }

    // The view plane: the picture's x is the mesh's z, its y the mesh's y.
    float minZ = std::numeric_limits<float>::max(), maxZ = -minZ, minY = minZ, maxY = -minZ;
    for (const MeshVertex& v : m.vertices) {
        minZ = std::min(minZ, v.position.z);
        maxZ = std::max(maxZ, v.position.z);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    const int W = width * kSamples, H = height * kSamples;
    const float outline = std::clamp(style.outlinePixels, 0.0f, 8.0f) * kSamples;
    const float margin = std::clamp(style.margin, 0.0f, 0.4f);
    // Room is kept on both sides for the margin and the outline, all in samples. A width of 64
    // with margin 0.1 and a one-pixel outline leaves 192 * 0.8 - 6 = 147.6.
    const float roomX = static_cast<float>(W) * (1 - 2 * margin) - 2 * outline;
    const float roomY = static_cast<float>(H) * (1 - 2 * margin) - 2 * outline;
    // The smaller scale keeps the proportions and fits both ways; the floor of 1e-4 keeps a flat
    // mesh from dividing by zero.
    const float scale = std::min(roomX / std::max(maxZ - minZ, 1e-4f), roomY / std::max(maxY - minY, 1e-4f));
    // A wide outline can use up a tiny picture: 8 pixels with an outline of 8 leaves 24 - 48
    // samples. Written as a negation, the test also stops a NaN.
    if (!(scale > 0)) return out;
    const float midZ = (minZ + maxZ) / 2, midY = (minY + maxY) / 2;
    auto project = [&](const Vec3& p) {
        // Y is flipped because picture rows run downwards.
        return Vec2((p.z - midZ) * scale + static_cast<float>(W) / 2, static_cast<float>(H) / 2 - (p.y - midY) * scale);
    };

    std::vector<Sample> samples(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
        const Vec2 p[3] = {project(v[0]->position), project(v[1]->position), project(v[2]->position)};
        // Twice the signed area, its sign giving the winding. The weights divide by it, so slivers
        // near zero are skipped first.
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::abs(area) < 1e-8f) continue;  // edge-on
        // The first vertex decides the tone for the whole triangle; it is not interpolated.
        const float tone = ShadeOf(*v[0], recipe, style.toneContrast);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vec2 c(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // Barycentric weights, either winding.
                const float w0 = ((p[1].x - c.x) * (p[2].y - c.y) - (p[2].x - c.x) * (p[1].y - c.y)) / area;
                const float w1 = ((p[2].x - c.x) * (p[0].y - c.y) - (p[0].x - c.x) * (p[2].y - c.y)) / area;
                const float w2 = 1 - w0 - w1;
                // Samples exactly on an edge count as inside, so triangles sharing an edge leave
                // no gap along it.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Nearer is further along +x, towards the viewer.
                const float depth = -(w0 * v[0]->position.x + w1 * v[1]->position.x + w2 * v[2]->position.x);
                Sample& s = samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
                // At equal depth the triangle drawn first stays.
                if (depth >= s.depth) continue;
                s.depth = depth;
                s.colour = Shade(w0 * v[0]->normal + w1 * v[1]->normal + w2 * v[2]->normal, tone, style);
            }
    }

    // Where the surface steps back sharply (one part in front of another) a thin dark
    // line, so the parts read apart as they would in a drawn icon.
    const float step = 0.012f;  // metres of depth
    const Vec3 ink(style.outline.r, style.outline.g, style.outline.b);
    std::vector<Vec3> colour(samples.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
            colour[i] = samples[i].colour;
            if (std::isinf(samples[i].depth)) continue;
            bool edge = false;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                const float other = samples[static_cast<std::size_t>(ny) * static_cast<std::size_t>(W) + static_cast<std::size_t>(nx)].depth;
                // The line falls on the farther surface: depths of -0.10 and -0.08 differ by more
                // than the step, so the sample at -0.08 is inked. Uncovered neighbours are
                // ignored, as the silhouette gets its own outline.
                if (!std::isinf(other) && other + step < samples[i].depth) edge = true;
            }
            if (edge) colour[i] = glm::mix(colour[i], ink, 0.7f);
        }

    // The outline, then each pixel the mean of its samples (its alpha their coverage).
    const std::vector<int> distance = DistanceToCover(samples, W, H);
    // Converts samples to the thirds that DistanceToCover counts in: a one-pixel outline is 3
    // samples, so 9. With no outline reach is 0, and uncovered samples, at 3 or more, stay empty.
    const int reach = static_cast<int>(std::lround(outline * 3));
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            Vec3 sum(0);
            float covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const std::size_t i = static_cast<std::size_t>(py * kSamples + sy) * static_cast<std::size_t>(W) +
                                          static_cast<std::size_t>(px * kSamples + sx);
                    if (!std::isinf(samples[i].depth)) {
                        sum += colour[i];
                        covered += 1;
                    } else if (distance[i] <= reach) {
                        sum += ink;
                        covered += 1;
                    }
                }
            std::uint8_t* o = out.At(px, py);
            if (covered <= 0) continue;
            // Dividing by the covered count rather than all nine samples keeps edge pixels at full
            // colour and leaves the fading to alpha. Three covered samples of nine under opaque
            // paint give an alpha of 85.
            const Vec3 c = sum / covered;
            auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
            o[0] = byte(c.x);
            o[1] = byte(c.y);
            o[2] = byte(c.z);
            o[3] = byte(covered / (kSamples * kSamples) * style.paint.a);
        }
    return out;
}

}  // namespace

RgbaImage DrawMeshPicture(const MeshRecipe& recipe, const PictureStyle& style, int width, int height) {
    MeshData m;
    render_internal::BuildRecipeMesh(recipe, m);
    // True because a recipe's vertices carry tones in u.
    return Draw(std::move(m), true, style, width, height);
}

RgbaImage DrawPrimitivePicture(std::string_view primitive, const PictureStyle& style, int width, int height) {
    MeshData m;
    // An unknown primitive still yields a picture of the size Draw would have returned.
    if (!render_internal::BuildPrimitiveMesh(primitive, m)) return RgbaImage(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
    return Draw(std::move(m), false, style, width, height);
}

}  // namespace engine
