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

}  // namespace

void InstallHudPictures(engine::World& world) {
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(world);
    atlas.Add(kHudArrowPicture, [] { return Shape(96, 64, Chevron); });
    atlas.Add(kMinimapPlayerPicture, [] { return Shape(48, 48, PlayerArrow); });
    atlas.Add(kMinimapZonePicture, [] { return Shape(512, 512, Ring); });
}
