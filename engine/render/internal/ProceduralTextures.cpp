#include "engine/render/internal/ProceduralTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/render/MeshRecipe.h"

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

float Fract(float x) { return x - std::floor(x); }

// Whether x is within `half` of a line at `at`, measured along a wrapped unit axis.
bool Near(float x, float at, float half) {
    const float d = std::abs(Fract(x - at + 0.5f) - 0.5f);
    return d < half;
}

constexpr std::array<std::string_view, 11> kNames = {"white", "zone_stripes", "checker", "noise",  "facade", "roof",
                                                     "road",  "pavement",     "crate",   "crossing", kToneTexture};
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
    } else if (name == "facade") {
        // One storey by one bay a repeat; u runs up the wall (a box's side faces). A
        // light wall that takes the material's colour, a floor band, and a window of
        // dark glass in a pale frame over a sill; the glass keeps its own blue.
        Fill(out, 64, [](float u, float v) {
            const float grain = 0.94f + 0.06f * ValueNoise(u, v, 8);
            if (u < 0.07f) return Texel{0.8f * grain, 0.8f * grain, 0.8f * grain, 1};
            const bool inX = v > 0.2f && v < 0.8f, inY = u > 0.3f && u < 0.86f;
            if (inX && inY) {
                const bool glass = v > 0.25f && v < 0.75f && u > 0.34f && u < 0.82f && !Near(v, 0.5f, 0.015f);
                if (!glass) return Texel{0.92f, 0.92f, 0.9f, 1};
                const float sheen = 0.08f * (u - 0.34f) / 0.48f + 0.06f * (v > 0.5f ? 1.0f : 0.0f);
                return Texel{0.2f + sheen, 0.27f + sheen, 0.36f + sheen, 1};
            }
            if (inX && u > 0.26f && u <= 0.3f) return Texel{0.7f, 0.7f, 0.7f, 1};  // sill
            return Texel{grain, grain, grain, 1};
        });
    } else if (name == "roof") {
        // Gravel with the seams of roofing sheets.
        Fill(out, 64, [](float u, float v) {
            float n = 0.78f + 0.22f * (0.5f * ValueNoise(u, v, 16) + 0.5f * ValueNoise(u, v, 32));
            if (Near(u, 0, 0.02f) || Near(v, 0, 0.02f)) n *= 0.75f;
            return Texel{n, n, n, 1};
        });
    } else if (name == "road") {
        // Asphalt with its own dark colour (the material's colour stays white), solid
        // edge lines and a dashed middle; u runs along the road, a repeat every dash.
        Fill(out, 128, [](float u, float v) {
            const float n = 0.26f + 0.05f * (0.5f * ValueNoise(u, v, 16) + 0.5f * ValueNoise(u, v, 64));
            const bool edge = Near(v, 0.06f, 0.012f) || Near(v, 0.94f, 0.012f);
            const bool dash = Near(v, 0.5f, 0.012f) && Fract(u) < 0.5f;
            if (edge || dash) return Texel{0.92f, 0.92f, 0.88f, 1};
            return Texel{n, n, n * 1.06f, 1};
        });
    } else if (name == "crossing") {
        // A zebra crossing over asphalt: seven white bars along the second axis.
        Fill(out, 128, [](float u, float v) {
            const float n = 0.26f + 0.05f * (0.5f * ValueNoise(u, v, 16) + 0.5f * ValueNoise(u, v, 64));
            if (u > 0.04f && u < 0.96f && Fract(v * 7 + 0.25f) < 0.5f) return Texel{0.9f, 0.9f, 0.86f, 1};
            return Texel{n, n, n * 1.06f, 1};
        });
    } else if (name == "pavement") {
        // Two by two paving slabs a repeat, with grout between them.
        Fill(out, 64, [](float u, float v) {
            const float n = 0.9f + 0.1f * ValueNoise(u, v, 16);
            const bool grout = Near(u * 2, 0, 0.04f) || Near(v * 2, 0, 0.04f);
            const float g = grout ? 0.68f : n;
            return Texel{g, g, g, 1};
        });
    } else if (name == "crate") {
        // Planks inside a frame with one diagonal brace.
        Fill(out, 64, [](float u, float v) {
            const float grain = 0.85f + 0.15f * ValueNoise(u, v, 4);
            const bool frame = u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f || std::abs(u - v) < 0.06f;
            float g = frame ? 0.72f * grain : grain;
            if (!frame && Near(v * 4, 0, 0.05f)) g *= 0.7f;
            return Texel{g, g, g, 1};
        });
    } else if (name == kToneTexture) {
        // A band of grey per tone of the recipe meshes, wide enough that mipmaps keep the
        // bands apart down to a few texels.
        Fill(out, 48, [](float u, float) {
            const auto band = std::min(static_cast<std::size_t>(u * MeshToneNames().size()), MeshToneNames().size() - 1);
            const float g = ToneShade(static_cast<MeshTone>(band));
            return Texel{g, g, g, 1};
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace engine::render_internal
