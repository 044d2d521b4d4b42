/*
 * Registers a drawing function in the sprite atlas for each weapon look found in the content
 * templates. Installing first adds the two default pictures, then walks the templates, reads kind,
 * colour, mesh and paint from each recipe, and adds a HUD picture per kind and colour and a feed
 * picture per kind. The functions hold what they need to draw later, so no pixels are made during
 * the walk.
 */
#include "game/weapons/WeaponPictures.h"

#include <set>

#include "engine/core/ContentLibrary.h"
#include "engine/core/ContentValues.h"
#include "engine/core/World.h"
#include "engine/render/MeshPicture.h"
#include "engine/render/MeshRecipe.h"
#include "engine/ui/SpriteAtlas.h"

namespace {

// The kill feed's silhouettes: near white, the metal a light grey.
constexpr engine::Color kFeedPaint{0.93f, 0.94f, 0.96f, 1};
constexpr engine::Color kDefaultPaint{0.55f, 0.57f, 0.6f, 1};

struct WeaponLook {
    WeaponName weap;
    WeaponColor color;
    std::string mesh;
    engine::Color paint;
};

// The kind, colour and mesh of a weapon template, read from its root's recipe.
bool LookOf(const engine::ObjectRecipe& r, WeaponLook& out) {
    // The first component of each type counts; later ones of the same type are ignored.
    const engine::ComponentRecipe *weapon = nullptr, *renderer = nullptr;
    for (const engine::ComponentRecipe& c : r.components) {
        if (c.type == "WeaponController" && !weapon) weapon = &c;
        if (c.type == "MeshRenderer" && !renderer) renderer = &c;
    }
    // The recipe's fields are const here, so a key has to be known to exist before [] may read it,
    // and get<std::string>() throws on a value that is not a string.
    if (!weapon || !renderer || !renderer->fields.contains("Mesh") || !renderer->fields["Mesh"].is_string()) return false;
    // Starts from the defaults because ParseEnum writes nothing for a name it doesn't know: such a
    // weapon stays NFP90 or None. The paint stays white unless the renderer sets a colour.
    out = WeaponLook{WeaponName::NFP90, WeaponColor::None, renderer->fields["Mesh"].get<std::string>(), {1, 1, 1, 1}};
    // Unset fields read as the component's defaults, as they would when built.
    if (weapon->fields.contains("Weap") && weapon->fields["Weap"].is_string())
        ParseEnum(weapon->fields["Weap"].get<std::string>(), out.weap);
    if (weapon->fields.contains("Color") && weapon->fields["Color"].is_string())
        ParseEnum(weapon->fields["Color"].get<std::string>(), out.color);
    if (renderer->fields.contains("Color")) engine::ConvertValue(renderer->fields["Color"], out.paint);
    return true;
}

engine::PictureStyle Style(engine::Color paint, bool feed) {
    engine::PictureStyle style;
    style.paint = paint;
    // On the feed's dark plate the dark parts would vanish: the silhouette stays light.
    if (feed) style.toneContrast = 0.5f;
    return style;
}

engine::SpriteAtlas::Draw MeshDrawing(const engine::ContentLibrary* content, std::string mesh, engine::Color paint,
                                      bool feed) {
    // The mesh name is owned by the function, since the caller's WeaponLook is gone by the time it
    // runs. The content library is held as a bare pointer and must outlive the atlas entry.
    return [content, mesh = std::move(mesh), paint, feed] {
        engine::MeshRecipe recipe;
        // A mesh that can't be found at drawing time gives an empty image.
        if (!engine::FindContentMesh(*content, mesh, recipe)) return engine::RgbaImage();
        return engine::DrawMeshPicture(recipe, Style(paint, feed), feed ? kFeedPictureWidth : kWeaponPictureWidth,
                                       feed ? kFeedPictureHeight : kWeaponPictureHeight);
    };
}

engine::SpriteAtlas::Draw DefaultDrawing(engine::Color paint, bool feed) {
    return [paint, feed] {
        return engine::DrawPrimitivePicture("gun", Style(paint, feed), feed ? kFeedPictureWidth : kWeaponPictureWidth,
                                            feed ? kFeedPictureHeight : kWeaponPictureHeight);
    };
}

}  // namespace

// This name is the atlas key, so lookups must build it here too. It has two slashes, which keeps
// it apart from kDefaultWeaponPicture.
std::string WeaponPicture(WeaponName weap, WeaponColor color) {
    return std::string("weapon/") + ToString(weap) + "/" + ToString(color);
}

std::string FeedPicture(WeaponName weap) { return std::string("feed/") + ToString(weap); }

void InstallWeaponPictures(engine::World& world) {
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(world);
    const engine::ContentLibrary* content = world.Content();
    atlas.Add(kDefaultWeaponPicture, DefaultDrawing(kDefaultPaint, false));
    atlas.Add(kDefaultFeedPicture, DefaultDrawing(kFeedPaint, true));
    std::set<WeaponName> feed;  // the first template of a kind (in name order) draws its feed picture
    for (const std::string& name : content->TemplateNames()) {
        WeaponLook look;
        // Tested before anything is recorded, so a template without a usable mesh doesn't use up
        // its kind's feed picture.
        if (!LookOf(content->FindTemplate(name)->recipe, look) || !content->FindMesh(look.mesh)) continue;
        const std::string picture = WeaponPicture(look.weap, look.color);
        // Of several templates with the same kind and colour, the first one keeps the picture.
        if (!atlas.Has(picture))
            atlas.Add(picture, MeshDrawing(content, look.mesh, look.paint, false));
        // insert().second is true only for a new kind: green and blue AK74 templates give two HUD
        // pictures but one "feed/AK74", drawn in the feed's paint and not the template's own.
        if (feed.insert(look.weap).second) atlas.Add(FeedPicture(look.weap), MeshDrawing(content, look.mesh, kFeedPaint, true));
    }
}
