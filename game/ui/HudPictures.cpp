#include "game/ui/HudPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/RgbaImage.h"
#include "engine/ui/SpriteAtlas.h"

namespace {

// A white picture whose alpha at each pixel centre is `coverage(u, v)`, with u and v
// in 0..1 from the left and from the bottom.
engine::RgbaImage Shape(int width, int height, const std::function<float(float, float)>& coverage) {
    engine::RgbaImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = 1 - (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            std::uint8_t* p = img.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(coverage(u, v), 0.0f, 1.0f) * 255));
        }
    return img;
}

// Signed distance (negative inside) from (px, py) to the triangle a, b, c.
float TriangleDistance(float px, float py, const float (&t)[6]) {
    float inside = 1, best = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const float ax = t[2 * i], ay = t[2 * i + 1];
        const float bx = t[(2 * i + 2) % 6], by = t[(2 * i + 3) % 6];
        const float ex = bx - ax, ey = by - ay;
        const float wx = px - ax, wy = py - ay;
        const float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float dx = wx - ex * h, dy = wy - ey * h;
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
        if (ex * wy - ey * wx < 0) inside = -1;
    }
    return inside > 0 ? -best : best;
}

float Smooth(float edge, float width, float d) { return std::clamp((edge - d) / width + 0.5f, 0.0f, 1.0f); }

// A chevron: the triangle of the tip with a notch cut from its base.
float Chevron(float u, float v) {
    static constexpr float tip[6] = {0.5f, 0.95f, 0.05f, 0.1f, 0.95f, 0.1f};
    static constexpr float notch[6] = {0.5f, 0.5f, 0.2f, -0.05f, 0.8f, -0.05f};
    const float d = std::max(TriangleDistance(u, v, tip), -TriangleDistance(u, v, notch));
    const float body = Smooth(0, 0.02f, d);
    const float glow = 0.35f * std::exp(-std::max(d, 0.0f) * 25);
    return std::max(body, glow);
}

float PlayerArrow(float u, float v) {
    static constexpr float tip[6] = {0.5f, 0.95f, 0.12f, 0.08f, 0.88f, 0.08f};
    static constexpr float notch[6] = {0.5f, 0.32f, 0.1f, -0.2f, 0.9f, -0.2f};
    return Smooth(0, 0.04f, std::max(TriangleDistance(u, v, tip), -TriangleDistance(u, v, notch)));
}

float Ring(float u, float v) {
    const float r = std::hypot(u - 0.5f, v - 0.5f) * 2;  // 1 at the box's edge
    const float edge = Smooth(0, 0.004f, std::abs(r - 0.985f) - 0.008f);
    const float inner = r < 0.98f ? 0.08f : 0;  // a faint tint of the safe ground
    return std::max(edge, inner);
}

// Signed distance from (px, py) to a box centred at (cx, cy) with half sizes hx, hy
// and corners rounded by r.
float RoundBox(float px, float py, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::abs(px - cx) - hx + r, qy = std::abs(py - cy) - hy + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A pointing hand seen from the back: the index finger up, three fingers folded
// into the palm, the thumb along its side, a cuff at the wrist; white with a dark
// outline, so it reads on bright ground and dark alike. The fingertip is at
// (0.3, 0.9) of the picture, where a touch lands.
float HandDistance(float u, float v) {
    const float finger = RoundBox(u, v, 0.3f, 0.66f, 0.085f, 0.26f, 0.085f);
    const float palm = RoundBox(u, v, 0.47f, 0.3f, 0.25f, 0.22f, 0.1f);
    const float knuckles = RoundBox(u, v, 0.55f, 0.47f, 0.2f, 0.08f, 0.07f);
    const float thumb = RoundBox(u, v, 0.2f, 0.34f, 0.07f, 0.14f, 0.07f);
    const float cuff = RoundBox(u, v, 0.5f, 0.05f, 0.2f, 0.07f, 0.02f);
    return std::min({finger, palm, knuckles, thumb, cuff});
}

engine::RgbaImage HandShape(int size) {
    engine::RgbaImage img(size, size);
    const float px = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * px;
            const float v = 1 - (static_cast<float>(y) + 0.5f) * px;
            const float d = HandDistance(u, v);
            const float outer = Smooth(0, 1.5f * px, d - 0.035f);  // the outline's outer edge
            const float fill = Smooth(0, 1.5f * px, d);             // the white inside it
            // The folded fingers' creases, drawn in the outline's colour.
            const bool crease = v > 0.36f && v < 0.55f && u > 0.38f && u < 0.74f &&
                                std::abs(std::fmod(u - 0.38f, 0.12f) - 0.06f) < 0.008f;
            const float white = crease ? 0.0f : fill;
            const auto tone = static_cast<std::uint8_t>(std::lround(40 + 215 * white));
            std::uint8_t* p = img.At(x, y);
            p[0] = p[1] = p[2] = tone;
            p[3] = static_cast<std::uint8_t>(std::lround(outer * 255));
        }
    return img;
}

}  // namespace

void InstallHudPictures(engine::World& world) {
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(world);
    atlas.Add(kHudArrowPicture, [] { return Shape(96, 64, Chevron); });
    atlas.Add(kMinimapPlayerPicture, [] { return Shape(48, 48, PlayerArrow); });
    atlas.Add(kMinimapZonePicture, [] { return Shape(512, 512, Ring); });
    atlas.Add(kHandPicture, [] { return HandShape(128); });
}
