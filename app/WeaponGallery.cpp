/*
 * Builds a scene in memory that shows the armoury's weapons in a grid, each with a label and its
 * two pictures, and separately writes the sprite atlas to a PNG. AddWeaponGallery reads the
 * armoury table, works out the size of the view at the weapons' distance, and describes camera,
 * light, backdrop, weapons and canvas as JSON for the content library to parse. Weapons stand in
 * world space while labels and pictures are placed in screen fractions, so both are derived from
 * the same cell edges to line up. The scene is only registered here; loading it is up to the
 * caller.
 */
#include "app/WeaponGallery.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Content.h"
#include "engine/core/World.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/weapons/Armoury.h"
#include "game/weapons/WeaponPictures.h"

namespace {

using nlohmann::json;

constexpr int kColumns = 4;
constexpr float kDistance = 8;      // metres from the camera to the weapons' plane
constexpr float kFieldOfView = 30;  // degrees, vertical

// The box a recipe's parts fill, in the mesh's y and z (x is across the weapon).
void Bounds(const engine::MeshRecipe& recipe, engine::Vec2& lo, engine::Vec2& hi) {
    // Starts inside out, so the first corner replaces both limits. A recipe without parts keeps hi
    // below lo, and the caller raises such an extent to 0.01.
    lo = engine::Vec2(1e9f);
    hi = engine::Vec2(-1e9f);
    for (const engine::MeshPart& p : recipe.parts) {
        const engine::Quat q = engine::QuatFromEuler(p.rotation);
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of the number picks a side on one axis: corner 5, binary 101, is +x, -y,
            // +z.
            const engine::Vec3 c((corner & 1 ? 0.5f : -0.5f) * p.size.x, (corner & 2 ? 0.5f : -0.5f) * p.size.y,
                                 (corner & 4 ? 0.5f : -0.5f) * p.size.z);
            const engine::Vec3 at = p.position + q * c;
            // The result's x holds the mesh's y and its y holds the mesh's z, which every use of
            // lo and hi has to respect.
            lo = glm::min(lo, engine::Vec2(at.y, at.z));
            hi = glm::max(hi, engine::Vec2(at.y, at.z));
        }
    }
}

json Rect(float x0, float y0, float x1, float y1) {
    // With a zero SizeDelta the widget fills exactly the area between its anchors, at whatever
    // window size.
    return {{"type", "RectTransform"}, {"AnchorMin", {x0, y0}}, {"AnchorMax", {x1, y1}}, {"SizeDelta", {0, 0}}};
}

json Widget(const std::string& name, json rect, json component) {
    return {{"name", name}, {"components", json::array({std::move(rect), std::move(component)})}};
}

std::string Numbers(const ArmouryRow& row) {
    // snprintf cuts off a text that does not fit, so a long line is shortened and never runs past
    // the buffer.
    char buffer[96];
    const ArmouryShot& s = row.shot;
    // A laser is described by damage per second and tank, the others by rate of fire and magazine;
    // a missile also gets its blast radius.
    if (s.kind == ShotKind::Laser)
        std::snprintf(buffer, sizeof buffer, "%d dmg/s, %.1f s tank", s.damage, static_cast<double>(s.tankSize));
    else if (s.kind == ShotKind::Missile)
        std::snprintf(buffer, sizeof buffer, "%d dmg in %.1f m, %.0f/min, %d rds", s.damage,
                      static_cast<double>(s.radius), static_cast<double>(row.fireSpeed), row.magCount);
    else
        std::snprintf(buffer, sizeof buffer, "%d dmg, %.0f/min, %d rds", s.damage, static_cast<double>(row.fireSpeed),
                      row.magCount);
    return buffer;
}

}  // namespace

bool AddWeaponGallery(engine::World& world, float aspect, std::string& error) {
    ArmouryTable table;
    try {
        // A broken table is thrown as a ContentError, which is turned into the error text and
        // false.
        table = ReadArmoury(world.Content()->Root());
    } catch (const engine::ContentError& e) {
        error = e.what();
        return false;
    }
    // Rounds up: nine weapons give (9 + 3) / 4 = 3 rows. The minimum of one keeps cellH from
    // dividing by zero for an empty table.
    const int rows = std::max(1, (static_cast<int>(table.rows.size()) + kColumns - 1) / kColumns);
    // The height seen at the weapons' plane: 2 * 8 * tan(15 degrees) is about 4.29 m, or about 7.6
    // m wide at 16:9.
    const float viewHeight = 2 * kDistance * std::tan(kFieldOfView * 0.5f * 3.14159265f / 180);
    const float viewWidth = viewHeight * aspect;
    const float cellW = 1.0f / kColumns, cellH = 1.0f / static_cast<float>(rows);

    json objects = json::array();
    // The camera stands on the x axis and looks back along it, so world z runs to the right of the
    // screen and y runs up.
    objects.push_back({{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"position", {kDistance, 0, 0}},
                       {"rotation", {0, -90, 0}},
                       {"components", {{{"type", "Camera"}, {"FieldOfView", kFieldOfView}, {"FarClip", 40}}}}});
    // From above the camera, without shadows: they would fall across the pictures.
    objects.push_back({{"name", "Sun"}, {"rotation", {40, -70, 0}}, {"components", {{{"type", "Light"}, {"Shadows", "none"}}}}});
    // Sits behind the weapons, where the view is slightly larger than at their plane; the factor
    // 1.4 lets it reach past the screen's edges.
    objects.push_back({{"name", "Backdrop"},
                       {"position", {-0.6, 0, 0}},
                       {"scale", {0.1, viewHeight * 1.4f, viewWidth * 1.4f}},
                       {"components", {{{"type", "MeshRenderer"}, {"Mesh", "box"}, {"Color", {0.3, 0.32, 0.36}}}}}});

    json cells = json::array();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const ArmouryRow& row = table.rows[i];
        const int column = static_cast<int>(i) % kColumns, line = static_cast<int>(i) / kColumns;
        // The cell in screen fractions, y up: a label, the weapon, its two pictures.
        const float x0 = cellW * static_cast<float>(column), x1 = x0 + cellW;
        const float y1 = 1 - cellH * static_cast<float>(line), y0 = y1 - cellH;
        const float labelTop = y1, labelBottom = y1 - cellH * 0.2f;
        // The cell is shared out from the top: 20% for the label, 42% for the weapon and the
        // remaining 38% for the pictures.
        const float showBottom = y1 - cellH * 0.62f;

        // The weapon fitted into its band, the band's centre on the view's plane.
        engine::Vec2 lo, hi;
        Bounds(row.mesh, lo, hi);
        const float bandW = cellW * viewWidth * 0.86f, bandH = (labelBottom - showBottom) * viewHeight * 0.9f;
        // The tighter direction decides, so the weapon fits without distortion: a band of 1.6 by
        // 0.5 m and a weapon of 0.8 by 0.2 m give min(2, 2.5) = 2. The floor of 0.01 avoids
        // dividing by zero.
        const float s = std::min(bandW / std::max(hi.y - lo.y, 0.01f), bandH / std::max(hi.x - lo.x, 0.01f));
        // Turns a screen fraction into metres from the view's centre: the first column's middle,
        // 0.125, lies 0.375 of the view's width to the left.
        const float centreZ = ((x0 + x1) / 2 - 0.5f) * viewWidth;
        const float centreY = ((labelBottom + showBottom) / 2 - 0.5f) * viewHeight;
        const engine::Vec2 mid = (lo + hi) * 0.5f;
        // The mesh's middle need not be at its origin; once scaled it lies s * mid away, so that
        // much is subtracted to centre it in the band.
        objects.push_back({{"template", row.Name()},
                           {"name", "Show" + row.Name()},
                           {"position", {0, centreY - s * mid.x, centreZ - s * mid.y}},
                           {"scale", {s, s, s}}});

        const float px = cellW * 0.04f, split = (x0 + x1) / 2, py0 = y0 + cellH * 0.04f;
        cells.push_back(Widget(row.Name() + "Label", Rect(x0, labelBottom, x1, labelTop),
                               {{"type", "Text"},
                                {"Text", row.Name() + " (" + row.weaponClass + ", " + ToString(row.color) + ")\n" + Numbers(row)},
                                {"FontSize", 15},
                                {"Alignment", "MiddleCenter"},
                                {"Color", {1, 1, 1, 1}}}));
        // As the HUD's pick button and the kill feed show them: on their plates.
        cells.push_back(Widget(row.Name() + "HudPlate", Rect(x0 + px, py0, split - px / 2, showBottom),
                               {{"type", "Image"}, {"Sprite", "rounded"}, {"Color", {0.06, 0.07, 0.09, 0.6}}}));
        // Has the same rectangle as its plate and is added after it, so it follows the plate in
        // the canvas's child order.
        cells.push_back(Widget(row.Name() + "Hud", Rect(x0 + px, py0, split - px / 2, showBottom),
                               {{"type", "Image"}, {"Sprite", WeaponPicture(row.weap, row.color)}, {"PreserveAspect", true}}));
        cells.push_back(Widget(row.Name() + "FeedPlate", Rect(split + px / 2, py0, x1 - px, showBottom),
                               {{"type", "Image"}, {"Color", {0, 0, 0, 0.55}}}));
        // Inset by 6% of the cell's height above and below, so a strip of the plate stays visible
        // around the picture.
        cells.push_back(Widget(row.Name() + "Feed", Rect(split + px / 2, py0 + cellH * 0.06f, x1 - px, showBottom - cellH * 0.06f),
                               {{"type", "Image"}, {"Sprite", FeedPicture(row.weap)}, {"PreserveAspect", true}}));
    }
    // Added after the loop, when the list holds the widgets of all the cells.
    objects.push_back({{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", cells}});
    // The description goes through the normal scene parser, so a mistake in it comes back as an
    // error text like one in the armoury.
    try {
        world.Content()->AddScene(
            world.Content()->ParseScene({{"scene", kWeaponGalleryScene}, {"objects", objects}}, "(weapon gallery)"));
    } catch (const engine::ContentError& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool WriteSpriteAtlas(engine::World& world, const std::string& file, std::string& error) {
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(world);
    // A picture that cannot be found is only reported on stderr; the rest of the atlas is still
    // written.
    for (const std::string& name : atlas.Names())
        if (!atlas.Find(name)) std::fprintf(stderr, "The picture '%s' drew nothing.\n", name.c_str());
    const engine::RgbaImage& pixels = atlas.Pixels();
    // An atlas without pixels is refused here, with its own message, before the PNG writer is
    // called.
    if (pixels.Empty()) {
        error = "the sprite atlas has no pictures";
        return false;
    }
    if (!stbi_write_png(file.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4)) {
        error = "cannot write '" + file + "'";
        return false;
    }
    return true;
}
