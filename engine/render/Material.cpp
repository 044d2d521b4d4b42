/*
 * Looks up a material's properties by name, each kind in its own map, with a default for a name
 * that was never set. Using find rather than operator[] keeps a read from adding an entry.
 */
#include "engine/render/Material.h"

namespace engine {

Color Material::GetColor(const std::string& property) const {
    auto it = _colors.find(property);
    return it == _colors.end() ? Color{} : it->second;
}

Vec2 Material::GetTextureOffset(const std::string& property) const {
    auto it = _offsets.find(property);
    return it == _offsets.end() ? Vec2(0) : it->second;
}

Vec2 Material::GetTextureScale(const std::string& property) const {
    auto it = _scales.find(property);
    return it == _scales.end() ? Vec2(1) : it->second;
}

float Material::GetFloat(const std::string& property, float fallback) const {
    auto it = _floats.find(property);
    // A stored 0 comes back as 0; the fallback is for a missing entry alone.
    return it == _floats.end() ? fallback : it->second;
}

std::string Material::GetTexture(const std::string& property) const {
    auto it = _textures.find(property);
    return it == _textures.end() ? std::string() : it->second;
}

}  // namespace engine
