#include "engine/ui/SpriteAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr int kWidth = 1024;       // the atlas is this wide from the start
constexpr int kMaxHeight = 4096;
constexpr int kPadding = 2;        // clear pixels around each picture: no bleeding when filtered
}  // namespace

SpriteAtlas& SpriteAtlas::Of(const World& world) { return world.Local<SpriteAtlas>(); }

void SpriteAtlas::Add(std::string name, Draw draw) {
    Entry& e = _entries[std::move(name)];
    e = Entry{};
    e.draw = std::move(draw);
}

bool SpriteAtlas::Has(std::string_view name) const { return _entries.find(name) != _entries.end(); }

std::vector<std::string> SpriteAtlas::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : _entries) out.push_back(name);
    return out;
}

const RgbaImage* SpriteAtlas::Picture(std::string_view name) {
    auto it = _entries.find(name);
    if (it == _entries.end()) return nullptr;
    Entry& e = it->second;
    if (!e.drawn) {
        e.drawn = true;
        if (e.draw) e.image = e.draw();
    }
    return e.image.Empty() ? nullptr : &e.image;
}

const SpriteAtlas::Region* SpriteAtlas::Find(std::string_view name) {
    if (!Picture(name)) return nullptr;
    auto it = _entries.find(name);
    Entry& e = it->second;
    if (!e.placed && !Place(e, it->first)) return nullptr;
    return &e.region;
}

bool SpriteAtlas::Place(Entry& e, const std::string& name) {
    e.placed = true;  // tried once: a picture that does not fit is not tried every frame
    const int w = e.image.width + 2 * kPadding, h = e.image.height + 2 * kPadding;
    if (w > kWidth) {
        Log::Error(Str("UI: the picture '", name, "' is wider than the sprite atlas (", e.image.width, " pixels)"));
        return false;
    }
    if (_shelfX + w > kWidth) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    const int needed = _shelfY + h;
    if (needed > kMaxHeight) {
        Log::Error(Str("UI: the sprite atlas is full; '", name, "' is not shown"));
        return false;
    }
    if (needed > _pixels.height) {
        // Taller by doubling; the rows already there keep their place.
        int height = std::max(_pixels.height, 256);
        while (height < needed) height *= 2;
        RgbaImage grown(kWidth, height);
        if (!_pixels.rgba.empty()) std::memcpy(grown.rgba.data(), _pixels.rgba.data(), _pixels.rgba.size());
        _pixels = std::move(grown);
    }
    e.region = Region{_shelfX + kPadding, _shelfY + kPadding, e.image.width, e.image.height};
    for (int y = 0; y < e.image.height; ++y)
        std::memcpy(_pixels.At(e.region.x, e.region.y + y), e.image.At(0, y), static_cast<std::size_t>(e.image.width) * 4);
    _shelfX += w;
    _shelfHeight = std::max(_shelfHeight, h);
    ++_version;
    return true;
}

}  // namespace engine
