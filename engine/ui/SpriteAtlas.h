// Pictures for image widgets, packed into one atlas per World. Each picture is
// registered by name with a function that draws it, and is drawn and packed only when
// first asked for: a headless run that never draws registers names and nothing more.
// An Image whose sprite names a registered picture shows it (Image.h); the UI
// renderer uploads the atlas whenever its version changes.
//
// Main thread only, like the widgets. The atlas is 1024 pixels wide until a wider
// picture widens it; a picture that cannot be placed (wider than 4096, or the atlas is
// full at 4096 rows) is logged once and shows as a plain box.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RgbaImage.h"

namespace engine {

class World;

class SpriteAtlas {
public:
    using Draw = std::function<RgbaImage()>;

    // The atlas of a World (made on first use, gone with the World).
    static SpriteAtlas& Of(const World& world);

    // Registers a picture, or replaces one (it is drawn again when next asked for; a
    // replacement of the same size takes the old one's place in the atlas).
    void Add(std::string name, Draw draw);
    // Forgets a picture. Its place in the atlas is not used again.
    void Remove(std::string_view name);
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted

    // Where a picture lies in the atlas: pixels, y from the top row.
    struct Region {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The picture's region, drawing and packing it on first use; null for an unknown
    // name, or for a picture that drew nothing or did not fit.
    const Region* Find(std::string_view name);
    // The picture as drawn (drawing it if need be); null as for Find.
    const RgbaImage* Picture(std::string_view name);

    const RgbaImage& Pixels() const { return _pixels; }
    // Grows whenever pixels change; 0 while nothing has been drawn.
    std::uint64_t Version() const { return _version; }

private:
    struct Entry {
        Draw draw;
        bool drawn = false;
        bool placed = false;
        RgbaImage image;
        Region region;
        Region previous;  // the place of the picture this one replaced, if it had one
    };
    bool Place(Entry& entry, const std::string& name);
    void Copy(const Entry& entry);  // into its region

    std::map<std::string, Entry, std::less<>> _entries;
    RgbaImage _pixels;
    // Shelf packing: rows of pictures, left to right, a new row below the tallest.
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    std::uint64_t _version = 0;
};

}  // namespace engine
