// A material: named colour, texture-offset, texture-scale and float properties that the
// renderer reads ("_BaseColor", "_BaseMap", ...). Renderers share a material until one asks
// for its own instance.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Material {
public:
    Material() = default;
    explicit Material(std::string name) : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }

    void SetColor(const std::string& property, const Color& c) { _colors[property] = c; }
    // White when the property was never set.
    Color GetColor(const std::string& property) const;
    bool HasColor(const std::string& property) const { return _colors.count(property) != 0; }

    // A texture's placement: it is sampled at uv * scale + offset, so a scale of 2
    // repeats it twice across the mesh and the offset is in repeats, after scaling.
    void SetTextureOffset(const std::string& property, const Vec2& offset) { _offsets[property] = offset; }
    Vec2 GetTextureOffset(const std::string& property) const;
    void SetTextureScale(const std::string& property, const Vec2& scale) { _scales[property] = scale; }
    // (1, 1) when the property was never set.
    Vec2 GetTextureScale(const std::string& property) const;

    void SetFloat(const std::string& property, float v) { _floats[property] = v; }
    float GetFloat(const std::string& property, float fallback = 0) const;

    // Texture by name; the renderer resolves it (procedural or from content).
    void SetTexture(const std::string& property, std::string texture) { _textures[property] = std::move(texture); }
    std::string GetTexture(const std::string& property) const;

    const std::map<std::string, Color>& Colors() const { return _colors; }

private:
    std::string _name;
    std::map<std::string, Color> _colors;
    std::map<std::string, Vec2> _offsets;
    std::map<std::string, Vec2> _scales;
    std::map<std::string, float> _floats;
    std::map<std::string, std::string> _textures;
};

}  // namespace engine
