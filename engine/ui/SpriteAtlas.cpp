#include "engine/ui/SpriteAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr int kWidth = 1024;       // the atlas is this wide from the start
constexpr int kMaxSide = 4096;     // and never grows wider or taller than this
constexpr int kWidthStep = 256;    // a wider picture widens it to a multiple of this
constexpr int kPadding = 2;        // clear pixels around each picture: no bleeding when filtered
}  // namespace

SpriteAtlas& SpriteAtlas::Of(const World& world) { return world.Local<SpriteAtlas>(); }

void SpriteAtlas::Add(std::string name, Draw draw) {
    Entry& e = _entries[std::move(name)];
    // A picture drawn again each match (a map) keeps its place instead of taking another.
    const Region previous = e.placed && e.region.width > 0 ? e.region : e.previous;
    e = Entry{};
    e.draw = std::move(draw);
    e.previous = previous;
}

void SpriteAtlas::Remove(std::string_view name) {
    if (auto it = _entries.find(name); it != _entries.end()) _entries.erase(it);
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
    if (e.previous.width == e.image.width && e.previous.height == e.image.height) {
        e.region = e.previous;
        Copy(e);
        return true;
    }
    const int w = e.image.width + 2 * kPadding, h = e.image.height + 2 * kPadding;
    if (w > kMaxSide) {
        Log::Error(Str("UI: the picture '", name, "' is wider than the sprite atlas (", e.image.width, " pixels)"));
        return false;
    }
    // Wider (to a whole step) only for a picture wider than the atlas; taller by
    // doubling. The rows already there keep their place.
    int width = std::max(_pixels.width, kWidth);
    if (w > width) width = std::min((w + kWidthStep - 1) / kWidthStep * kWidthStep, kMaxSide);
    // When a new row would not fit in height, the picture goes beside the last row
    // instead if the atlas may widen that far: rows run out long before the width does.
    if (_shelfX + w > width && _shelfY + _shelfHeight + h > kMaxSide && _shelfX + w <= kMaxSide &&
        _shelfY + h <= kMaxSide)
        width = std::min((_shelfX + w + kWidthStep - 1) / kWidthStep * kWidthStep, kMaxSide);
    if (_shelfX + w > width) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    const int needed = _shelfY + h;
    if (needed > kMaxSide) {
        Log::Error(Str("UI: the sprite atlas is full; '", name, "' is not shown"));
        return false;
    }
    int height = std::max(_pixels.height, 256);
    while (height < needed) height *= 2;
    if (width != _pixels.width || height != _pixels.height) {
        RgbaImage grown(width, height);
        for (int y = 0; y < _pixels.height; ++y)
            std::memcpy(grown.At(0, y), _pixels.At(0, y), static_cast<std::size_t>(_pixels.width) * 4);
        _pixels = std::move(grown);
    }
    e.region = Region{_shelfX + kPadding, _shelfY + kPadding, e.image.width, e.image.height};
    Copy(e);
    _shelfX += w;
    _shelfHeight = std::max(_shelfHeight, h);
    return true;
}

void SpriteAtlas::Copy(const Entry& e) {
    for (int y = 0; y < e.image.height; ++y)
        std::memcpy(_pixels.At(e.region.x, e.region.y + y), e.image.At(0, y), static_cast<std::size_t>(e.image.width) * 4);
    ++_version;
}

}  // namespace engine
