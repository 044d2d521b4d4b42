// An image widget: a colour over its box, in a procedural shape or a picture of the
// World's sprite atlas (SpriteAtlas.h) tinted by the colour, optionally filled only in
// part (health bars, cool-down dials).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

// Shapes the renderer draws without a texture, named by these sprites; Picture is a
// sprite of the atlas.
enum class SpriteShape : std::uint8_t { Solid, Circle, Ring, Rounded, Picture };

enum class FillMethod : std::uint8_t {
    None,        // the whole shape
    Horizontal,  // fillOrigin 0: from the left, 1: from the right
    Vertical,    // fillOrigin 0: from the bottom, 1: from the top
    Radial,      // a sweep about the centre; fillOrigin 0 bottom, 1 right, 2 top, 3 left
};
bool ParseEnum(std::string_view name, FillMethod& out);
std::vector<std::string_view> EnumNames(FillMethod);

// What to draw for an image in a box: the part of the box that is covered and which
// span of the whole shape it shows, plus the radial sweep (a full turn when none).
struct ImageGeometry {
    Rect rect;                 // pixels: the box, cut down by a horizontal or vertical fill
    Vec2 uvMin{0}, uvMax{1};   // the same cut as fractions of the whole box
    float sweep = 1;           // radial: fraction of a turn shown, 0..1
    float startAngle = 0;      // radians, counter-clockwise from +x (right)
    bool clockwise = true;
    SpriteShape shape = SpriteShape::Solid;
    bool Empty() const { return rect.Empty() || sweep <= 0; }
};

class Image : public Component {
public:
    COMPONENT_TYPE("Image")
    void Read(FieldReader& r) override;

    Color color{1, 1, 1, 1};
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;  // radial only
    bool raycastTarget = true;  // catches pointers over it (shields what is under it)
    // A picture keeps its proportions: drawn as large as fits, centred in the box.
    bool preserveAspect = false;

    // "" and "solid": a plain box; "circle", "ring", "rounded": procedural shapes;
    // a name of the World's sprite atlas: that picture (a radial fill does not cut it).
    // Other names draw as a plain box (logged once per name): there are no image files.
    const std::string& Sprite() const { return _sprite; }
    void SetSprite(std::string name);
    SpriteShape Shape() const { return _shape; }

    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);  // clamped to 0..1; NaN reads as 0

    ImageGeometry Geometry(const Rect& box) const;
    // Whether the point at `uv` (fractions of the box) is inside the radial sweep.
    bool InSweep(Vec2 uv) const;

private:
    std::string _sprite;
    SpriteShape _shape = SpriteShape::Solid;
    float _fillAmount = 1;
};

}  // namespace engine
