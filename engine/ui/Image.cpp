/*
 * Turns an image's settings into what has to be drawn: a shape, the part of the box covered and a
 * radial sweep. SetSprite resolves a name to a shape once, when it is set, and Geometry combines
 * that shape with the fill settings on each call. InSweep reuses Geometry on a unit box, so a
 * point test follows the same start angle and direction as the drawing.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/SpriteAtlas.h"

namespace engine {

namespace {
struct UnknownSprites {
    std::vector<std::string> names;
};
constexpr std::pair<std::string_view, FillMethod> kFillMethods[] = {
    {"None", FillMethod::None}, {"Horizontal", FillMethod::Horizontal},
    {"Vertical", FillMethod::Vertical}, {"Radial", FillMethod::Radial}};
}  // namespace

bool ParseEnum(std::string_view name, FillMethod& out) {
    for (const auto& [n, v] : kFillMethods)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

std::vector<std::string_view> EnumNames(FillMethod) {
    std::vector<std::string_view> out;
    for (const auto& [n, v] : kFillMethods) out.push_back(n);
    return out;
}

void Image::Read(FieldReader& r) {
    r.Field("Color", color);
    std::string sprite;
    if (r.Field("Sprite", sprite)) SetSprite(std::move(sprite));
    r.Field("FillMethod", fillMethod);
    // Starts from the current value and goes through the setter, so content gets the same clamping
    // as code.
    float amount = _fillAmount;
    if (r.Field("FillAmount", amount)) SetFillAmount(amount);
    r.Field("FillOrigin", fillOrigin);
    r.Field("FillClockwise", fillClockwise);
    r.Field("RaycastTarget", raycastTarget);
    r.Field("PreserveAspect", preserveAspect);
}

void Image::SetSprite(std::string name) {
    static constexpr std::pair<std::string_view, SpriteShape> kShapes[] = {
        {"", SpriteShape::Solid}, {"solid", SpriteShape::Solid}, {"circle", SpriteShape::Circle},
        {"ring", SpriteShape::Ring}, {"rounded", SpriteShape::Rounded}};
    _shape = SpriteShape::Solid;
    bool known = false;
    for (const auto& [n, shape] : kShapes)
        if (n == name) {
            _shape = shape;
            known = true;
        }
    // The atlas is asked only after the built-in names, so a picture called "circle" would never
    // replace the procedural shape.
    if (!known && !name.empty() && SpriteAtlas::Of(GetWorld()).Has(name)) {
        _shape = SpriteShape::Picture;
        known = true;
    }
    if (!known) {
        auto& reported = GetWorld().Local<UnknownSprites>().names;  // once per name and world
        if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
            reported.push_back(name);
            Log::Message(Str("UI: no sprite named '", name, "'; drawn as a plain box"));
        }
    }
    // An unknown name is kept too, so Sprite() returns what was asked for although the shape is
    // Solid.
    _sprite = std::move(name);
}

void Image::SetFillAmount(float amount) {
    // NaN is the only value unequal to itself, and std::clamp would pass it through.
    _fillAmount = amount == amount ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

ImageGeometry Image::Geometry(const Rect& box) const {
    ImageGeometry g;
    g.rect = box;
    g.shape = _shape;
    g.clockwise = fillClockwise;
    const float f = _fillAmount;
    switch (fillMethod) {
        case FillMethod::None: break;
        case FillMethod::Horizontal:
            g.rect.width = box.width * f;
            // Filling from the far side moves the near edge: x 100, width 200, amount 0.25 gives x
            // 250, width 50 and uvMin.x 0.75. Any origin other than 1 fills from the near side.
            if (fillOrigin == 1) {
                g.rect.x = box.x + box.width * (1 - f);
                g.uvMin.x = 1 - f;
            } else {
                g.uvMax.x = f;
            }
            break;
        case FillMethod::Vertical:
            g.rect.height = box.height * f;
            if (fillOrigin == 1) {
                g.rect.y = box.y + box.height * (1 - f);
                g.uvMin.y = 1 - f;
            } else {
                g.uvMax.y = f;
            }
            break;
        case FillMethod::Radial: {
            constexpr float kPi = std::numbers::pi_v<float>;
            static constexpr float kStart[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
            // The rect and uv span stay whole; a radial fill is expressed by the angles alone.
            g.sweep = f;
            g.startAngle = kStart[std::clamp(fillOrigin, 0, 3)];
            break;
        }
    }
    return g;
}

// Fills that are not radial leave the sweep at 1, so every point passes.
bool Image::InSweep(Vec2 uv) const {
    const ImageGeometry g = Geometry({0, 0, 1, 1});
    if (g.sweep >= 1) return true;
    const Vec2 q = uv - Vec2(0.5f);
    // The centre has no direction, so it counts as inside as soon as anything is shown.
    if (q == Vec2(0)) return g.sweep > 0;
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    const float a = std::atan2(q.y, q.x);
    // Measures how far the point lies from the start, in the fill direction. Clockwise from the
    // bottom (-pi/2), a point at the left (pi) gives -3pi/2, wrapped below to pi/2: a quarter
    // turn, inside when the sweep is at least 0.25.
    float rel = std::fmod(g.clockwise ? g.startAngle - a : a - g.startAngle, kTurn);
    if (rel < 0) rel += kTurn;
    return rel <= g.sweep * kTurn;
}

}  // namespace engine
