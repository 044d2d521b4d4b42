// The weapons' pictures: every kind and colour the table puts on the ground has a HUD
// picture and every kind a kill-feed picture, in each match scene, and those pictures
// exist and draw; each is drawn from its own weapon's mesh, in its colour (the feed's
// light), and no two kinds look alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Content.h"
#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/HUD.h"
#include "game/weapons/Armoury.h"
#include "game/weapons/WeaponPictures.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// The fields a scene gives the first component of `type`, or null; a copy of a
// template is looked for in that template.
const json* FieldsIn(const engine::ContentLibrary& content, const engine::ObjectRecipe& o, const std::string& type) {
    // A copy's template is searched before its own parts, so when both carry the type the
    // template's fields are the ones returned. An unknown template name, or a template without the
    // type, falls through to the object itself.
    if (!o.templateName.empty())
        if (const auto* t = content.FindTemplate(o.templateName))
            if (const json* f = FieldsIn(content, t->recipe, type)) return f;
    // Own components come before children, which makes the search depth first. The pointer
    // returned points into the recipe that was searched, so that recipe has to outlive it.
    for (const engine::ComponentRecipe& c : o.components)
        if (c.type == type) return &c.fields;
    for (const engine::ObjectRecipe& child : o.children)
        if (const json* f = FieldsIn(content, child, type)) return f;
    return nullptr;
}

// A component of type T on a bare object, given a scene's picture fields.
template <class T>
T* Read(testing_support::TestWorld& tw, const json& fields) {
    json pictures = json::object();
    // Just the picture keys are handed on, so the reader meets none of the scene's other fields. A
    // key the scene lacks stays absent instead of becoming a null value.
    for (const char* key : {"Sprites", "Default"})
        if (fields.contains(key)) pictures[key] = fields[key];
    engine::SceneObject* o = tw.Create(T::kTypeName);
    T* c = o->AddComponent<T>();
    engine::FieldReader reader(pictures, *o, nullptr, nullptr, T::kTypeName);
    c->Read(reader);
    return c;
}

// Opaque pixels and their mean colour.
struct Coverage {
    int opaque = 0;
    engine::Vec3 mean{0};
};
// Alpha above 200 of 255 counts as opaque, which leaves soft edge pixels out of both the count and
// the mean. One white and one black pixel give a count of 2 and a mean of 0.5 in every channel.
Coverage Cover(const engine::RgbaImage& p) {
    Coverage c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (const std::uint8_t* q = p.At(x, y); q[3] > 200) {
                ++c.opaque;
                c.mean += engine::Vec3(q[0], q[1], q[2]) / 255.0f;
            }
    // Without an opaque pixel the mean stays black instead of dividing by zero.
    if (c.opaque) c.mean /= static_cast<float>(c.opaque);
    return c;
}

TEST(WeaponPictures, EveryKindAndColourOfTheTableHasAPictureInTheHudAndEveryKindInTheKillFeed) {
    const ArmouryTable table = ReadArmoury(testing_support::ContentDir());
    testing_support::TestWorld tw;
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(tw.world());
    for (const char* scene : {"Arena", "VuzoruVaredoRozo"}) {
        SCOPED_TRACE(scene);
        // The recipe is held for the whole pass because the field pointers found below may point
        // into it.
        const auto recipe = tw->Content()->LoadScene(scene);
        const json *hudFields = nullptr, *feedFields = nullptr;
        for (const engine::ObjectRecipe& o : recipe->objects) {
            // The first root that yields a match settles the fields; later roots are skipped for
            // that component.
            if (!hudFields) hudFields = FieldsIn(*tw->Content(), o, "HUD");
            if (!feedFields) feedFields = FieldsIn(*tw->Content(), o, "UI.DeathBar.DeathBarController");
        }
        ASSERT_NE(hudFields, nullptr);
        ASSERT_NE(feedFields, nullptr);
        const HUD* hud = Read<HUD>(tw, *hudFields);
        const UI::DeathBar::DeathBarController* feed = Read<UI::DeathBar::DeathBarController>(tw, *feedFields);
        // The fallback is a picture name like the others, so it too has to be in the atlas.
        ASSERT_TRUE(atlas.Has(hud->Default)) << hud->Default;
        ASSERT_TRUE(atlas.Has(feed->_default)) << feed->_default;
        for (const ArmouryRow& row : table.rows) {
            SCOPED_TRACE(row.Name());
            const std::string& onHud = hud->GetSpr(row.weap, row.color);
            const std::string& inFeed = feed->GetSprite(row.weap);
            // Comparing names catches an entry missing from the scene's list, which merely finding
            // some picture would not: the feed's fallback exists in the atlas as well.
            EXPECT_EQ(onHud, WeaponPicture(row.weap, row.color));
            EXPECT_EQ(inFeed, FeedPicture(row.weap));
            for (const std::string& name : {onHud, inFeed}) {
                const engine::RgbaImage* picture = atlas.Picture(name);
                ASSERT_NE(picture, nullptr) << name;
                // More than a twentieth has to be opaque, so a blank or nearly blank picture
                // fails. At 100 by 40 pixels that means over 200 of them.
                EXPECT_GT(Cover(*picture).opaque, picture->width * picture->height / 20) << name;
            }
        }
    }
}

TEST(WeaponPictures, EachIsDrawnInItsWeaponsColourAndTheFeedsAreLight) {
    const ArmouryTable table = ReadArmoury(testing_support::ContentDir());
    testing_support::TestWorld tw;
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(tw.world());
    for (const ArmouryRow& row : table.rows) {
        SCOPED_TRACE(row.Name());
        const engine::RgbaImage* hud = atlas.Picture(WeaponPicture(row.weap, row.color));
        const engine::RgbaImage* feed = atlas.Picture(FeedPicture(row.weap));
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(feed, nullptr);
        EXPECT_EQ(hud->width, kWeaponPictureWidth);
        EXPECT_EQ(hud->height, kWeaponPictureHeight);
        EXPECT_EQ(feed->width, kFeedPictureWidth);
        EXPECT_EQ(feed->height, kFeedPictureHeight);
        // The mean colour points the way the palette's does (shading and tones scale
        // it, the outline adds black, a highlight a little white).
        const engine::Color& paint = table.palette.at(row.color);
        const engine::Vec3 want(paint.r, paint.g, paint.b);
        const engine::Vec3 got = Cover(*hud).mean;
        // The dot product of two unit vectors is the cosine of the angle between them, so
        // brightness drops out: (0.2, 0.4, 0.2) matches (0.4, 0.8, 0.4) perfectly. A limit of 0.98
        // allows about 11 degrees. A picture with no opaque pixel has a zero mean, which
        // normalises to NaN and fails.
        EXPECT_GT(glm::dot(glm::normalize(got), glm::normalize(want)), 0.98f) << got.x << ", " << got.y << ", " << got.z;
        // The feed's: grey, whatever the colour, and light where it is not outline.
        const engine::Vec3 grey = Cover(*feed).mean;
        // The widest gap between two channels of the mean stays under 0.06, about 15 steps of 255.
        EXPECT_LT(std::max({grey.x, grey.y, grey.z}) - std::min({grey.x, grey.y, grey.z}), 0.06f);
        std::vector<float> brightness;
        // Red alone serves as brightness here, since the check above has held the mean close to
        // grey.
        for (int y = 0; y < feed->height; ++y)
            for (int x = 0; x < feed->width; ++x)
                if (const std::uint8_t* q = feed->At(x, y); q[3] > 200) brightness.push_back(q[0] / 255.0f);
        std::sort(brightness.begin(), brightness.end());
        // In ascending order this is the upper quartile: of 1000 samples, number 750 must exceed
        // 0.7. The dark outline may fill the lower part without failing the picture, which a mean
        // would not allow.
        EXPECT_GT(brightness[brightness.size() * 3 / 4], 0.7f);
    }
}

TEST(WeaponPictures, NoTwoKindsLookAlike) {
    const ArmouryTable table = ReadArmoury(testing_support::ContentDir());
    testing_support::TestWorld tw;
    engine::SpriteAtlas& atlas = engine::SpriteAtlas::Of(tw.world());
    // The feed pictures: one colour for all, so only the shapes differ.
    std::vector<std::vector<bool>> masks;
    // Masks are stored in table order, so an index into them also names the row in the failure
    // message.
    for (const ArmouryRow& row : table.rows) {
        const engine::RgbaImage* p = atlas.Picture(FeedPicture(row.weap));
        ASSERT_NE(p, nullptr) << row.Name();
        std::vector<bool> mask;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) mask.push_back(p->At(x, y)[3] > 128);
        masks.push_back(std::move(mask));
    }
    // Starting b after a compares each pair once and no picture with itself.
    for (std::size_t a = 0; a < masks.size(); ++a)
        for (std::size_t b = a + 1; b < masks.size(); ++b) {
            int both = 0, either = 0;
            // Both masks are walked with one index, which relies on the feed pictures sharing one
            // size; the test before this one checks that size.
            for (std::size_t i = 0; i < masks[a].size(); ++i) {
                both += masks[a][i] && masks[b][i];
                either += masks[a][i] || masks[b][i];
            }
            // Shared pixels over covered pixels: 1 is the same silhouette, 0 no overlap. With 900
            // shared of 1000 covered the ratio is 0.9 and the pair fails; 700 of 1000 passes.
            EXPECT_LT(static_cast<float>(both) / static_cast<float>(either), 0.8f)
                << table.rows[a].Name() << " and " << table.rows[b].Name() << " have nearly one silhouette";
        }
}

TEST(WeaponPictures, TheKillFeedShowsTheFirstPictureOfTheKindWhateverTheColour) {
    // No content is loaded, so the picture names below are compared as plain text and need not
    // exist in an atlas.
    testing_support::TestWorld tw{{.withContent = false}};
    auto* feed = Read<UI::DeathBar::DeathBarController>(
        tw, json::parse(R"({"Default": "feed/unknown", "Sprites": [
            {"Weap": "AK74", "Color": "Green", "Spr": "feed/AK74"},
            {"Weap": "AK74", "Color": "Blue", "Spr": "feed/AK74-blue"},
            {"Weap": "Glock", "Spr": "feed/Glock"}]})"));
    struct Case {
        WeaponName weap;
        WeaponColor colour;
        const char* picture;
    };
    // None has no entry of its own and Blue has a later one, yet both take the first AK74 entry.
    // The Glock's entry carries no colour and still serves Yellow, and the unlisted RPG falls back
    // to Default.
    const Case cases[] = {{WeaponName::AK74, WeaponColor::None, "feed/AK74"},
                          {WeaponName::AK74, WeaponColor::Blue, "feed/AK74"},
                          {WeaponName::Glock, WeaponColor::Yellow, "feed/Glock"},
                          {WeaponName::RPG, WeaponColor::Yellow, "feed/unknown"}};
    for (const Case& c : cases) feed->ShowBar("killer", "victim", c.weap, c.colour, false, false);
    // Asserted, not merely expected, because the loop below indexes the lines by case.
    ASSERT_EQ(feed->Lines().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(feed->Lines()[i].picture, cases[i].picture) << i;
}

}  // namespace
