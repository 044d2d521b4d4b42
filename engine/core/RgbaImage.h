// A picture in memory: 8-bit red, green, blue and alpha, rows from the top down. The
// form pictures drawn on the CPU take on their way to a texture atlas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    // The four bytes of pixel (x, y), y counted from the top. No bounds check.
    std::uint8_t* At(int x, int y) {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
    const std::uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

}  // namespace engine
