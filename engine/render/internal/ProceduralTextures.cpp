#include "engine/render/internal/ProceduralTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace engine::render_internal {

namespace {
struct Texel {
    float r, g, b, a;
};

void Fill(TextureImage& out, int size, const std::function<Texel(float u, float v)>& f) {
    out.width = out.height = size;
    out.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    out.translucent = false;
    auto byte = [](float x) { return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Texel centres, so the pattern wraps seamlessly.
            const Texel t = f((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                              (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            p[0] = byte(t.r);
            p[1] = byte(t.g);
            p[2] = byte(t.b);
            p[3] = byte(t.a);
            if (p[3] < 255) out.translucent = true;
        }
}

// Integer hash noise on a wrapped lattice, smoothly interpolated.
float ValueNoise(float u, float v, int cells) {
    auto hash = [cells](int x, int y) {
        x = ((x % cells) + cells) % cells;
        y = ((y % cells) + cells) % cells;
        std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

constexpr std::array<std::string_view, 4> kNames = {"white", "zone_stripes", "checker", "noise"};
}  // namespace

std::span<const std::string_view> ProceduralTextureNames() { return kNames; }

bool BuildProceduralTexture(std::string_view name, TextureImage& out) {
    if (name == "white") {
        Fill(out, 4, [](float, float) { return Texel{1, 1, 1, 1}; });
    } else if (name == "zone_stripes") {
        // Four soft-edged diagonal bands a repeat over a see-through base.
        Fill(out, 64, [](float u, float v) {
            const float t = std::fmod(4 * (u + v), 1.0f);
            const float band = std::clamp(std::abs(t - 0.5f) * 4 - 0.6f, 0.0f, 1.0f);
            return Texel{1, 1, 1, 0.35f + 0.65f * band};
        });
    } else if (name == "checker") {
        Fill(out, 64, [](float u, float v) {
            const bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 != 0;
            const float g = odd ? 0.75f : 1.0f;
            return Texel{g, g, g, 1};
        });
    } else if (name == "noise") {
        Fill(out, 64, [](float u, float v) {
            const float n = 0.75f + 0.25f * (0.6f * ValueNoise(u, v, 8) + 0.4f * ValueNoise(u, v, 16));
            return Texel{n, n, n, 1};
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace engine::render_internal
