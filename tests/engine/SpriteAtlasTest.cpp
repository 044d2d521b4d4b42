// The sprite atlas: pictures drawn only when first asked for and only once, packed
// without overlapping and copied whole (also across the atlas growing taller or wider),
// a picture replaced by one of its size keeping its place, names an image may take,
// and the pictures that cannot be placed.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteAtlas.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::RgbaImage;
using engine::SpriteAtlas;

// A picture whose every pixel says where it is and whose it is: (x, y, id, 255).
RgbaImage Marked(int w, int h, std::uint8_t id) {
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = id;
            p[3] = 255;
        }
    return image;
}

TEST(SpriteAtlas, APictureIsDrawnOnlyWhenFirstAskedForAndOnce) {
    SpriteAtlas atlas;
    int draws = 0;
    atlas.Add("one", [&] {
        ++draws;
        return Marked(8, 4, 1);
    });
    EXPECT_TRUE(atlas.Has("one"));
    EXPECT_FALSE(atlas.Has("two"));
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(atlas.Version(), 0u);
    EXPECT_TRUE(atlas.Pixels().Empty());
    ASSERT_NE(atlas.Find("one"), nullptr);
    ASSERT_NE(atlas.Find("one"), nullptr);
    ASSERT_NE(atlas.Picture("one"), nullptr);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(atlas.Version(), 1u);
    EXPECT_EQ(atlas.Find("two"), nullptr);

    // Replaced: drawn again when next asked for.
    atlas.Add("one", [&] {
        ++draws;
        return Marked(8, 4, 9);
    });
    const SpriteAtlas::Region* r = atlas.Find("one");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(atlas.Pixels().At(r->x, r->y)[2], 9);
}

TEST(SpriteAtlas, PicturesArePackedApartAndCopiedWholeAsTheAtlasGrows) {
    SpriteAtlas atlas;
    // Enough of them, of mixed sizes, to fill several rows and make the atlas grow.
    std::map<std::string, std::pair<int, int>> sizes;
    for (int i = 0; i < 40; ++i) {
        const int w = 60 + (i * 37) % 150, h = 20 + (i * 53) % 90;
        std::string name = "p";  // appended: GCC 12 warns falsely about "p" + to_string(i)
        name += std::to_string(i);
        sizes[name] = {w, h};
        atlas.Add(name, [w, h, i] { return Marked(w, h, static_cast<std::uint8_t>(i)); });
    }
    std::vector<std::pair<std::string, SpriteAtlas::Region>> placed;
    int firstHeight = 0;
    for (const auto& [name, size] : sizes) {
        const SpriteAtlas::Region* r = atlas.Find(name);
        ASSERT_NE(r, nullptr) << name;
        if (firstHeight == 0) firstHeight = atlas.Pixels().height;
        EXPECT_EQ(r->width, size.first);
        EXPECT_EQ(r->height, size.second);
        EXPECT_GE(r->x, 0);
        EXPECT_GE(r->y, 0);
        EXPECT_LE(r->x + r->width, atlas.Pixels().width);
        EXPECT_LE(r->y + r->height, atlas.Pixels().height);
        for (const auto& [other, o] : placed) {
            const bool apart = r->x + r->width <= o.x || o.x + o.width <= r->x || r->y + r->height <= o.y ||
                               o.y + o.height <= r->y;
            EXPECT_TRUE(apart) << name << " overlaps " << other;
        }
        placed.emplace_back(name, *r);
    }
    EXPECT_GT(atlas.Pixels().height, firstHeight) << "the atlas never grew: the case does not test growing";
    // Every picture where its region says, pixel for pixel, after all the growing.
    for (const auto& [name, r] : placed) {
        const std::uint8_t id = static_cast<std::uint8_t>(std::stoi(name.substr(1)));
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const std::uint8_t* p = atlas.Pixels().At(r.x + x, r.y + y);
                ASSERT_TRUE(p[0] == static_cast<std::uint8_t>(x) && p[1] == static_cast<std::uint8_t>(y) && p[2] == id &&
                            p[3] == 255)
                    << name << " at " << x << ", " << y;
            }
    }
}

// Every pixel of a Marked picture where its region says.
::testing::AssertionResult Intact(const SpriteAtlas& atlas, const SpriteAtlas::Region& r, std::uint8_t id) {
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::uint8_t* p = atlas.Pixels().At(r.x + x, r.y + y);
            if (p[0] != static_cast<std::uint8_t>(x) || p[1] != static_cast<std::uint8_t>(y) || p[2] != id ||
                p[3] != 255)
                return ::testing::AssertionFailure() << "picture " << int(id) << " differs at " << x << ", " << y;
        }
    return ::testing::AssertionSuccess();
}

TEST(SpriteAtlas, AWiderPictureWidensTheAtlasAndWhatWasThereStays) {
    struct Case {
        int width;          // of the wide picture
        int atlasWidth;     // the atlas's after it
    };
    // The first just fits the first width with its padding; the rest widen it by steps.
    const Case cases[] = {{1020, 1024}, {1021, 1280}, {1024, 1280}, {2048, 2304}, {4092, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SpriteAtlas atlas;
        atlas.Add("small", [] { return Marked(40, 30, 1); });
        atlas.Add("wide", [w = c.width] { return Marked(w, 12, 2); });
        atlas.Add("after", [] { return Marked(50, 20, 3); });
        const SpriteAtlas::Region small = *atlas.Find("small");
        ASSERT_NE(atlas.Find("wide"), nullptr);
        const SpriteAtlas::Region wide = *atlas.Find("wide");
        ASSERT_NE(atlas.Find("after"), nullptr);
        const SpriteAtlas::Region after = *atlas.Find("after");
        EXPECT_EQ(atlas.Pixels().width, c.atlasWidth);
        EXPECT_LE(wide.x + wide.width, atlas.Pixels().width);
        EXPECT_TRUE(Intact(atlas, small, 1));
        EXPECT_TRUE(Intact(atlas, wide, 2));
        EXPECT_TRUE(Intact(atlas, after, 3));
    }
}

TEST(SpriteAtlas, WhenRowsRunOutABigPictureGoesBesideTheLastRow) {
    SpriteAtlas atlas;
    atlas.Add("tall", [] { return Marked(1000, 3000, 1); });
    atlas.Add("beside", [] { return Marked(1000, 2000, 2); });  // a row under "tall" would pass 4096
    atlas.Add("small", [] { return Marked(40, 40, 3); });
    atlas.Add("huge", [] { return Marked(3000, 1500, 4); });  // neither beside nor under
    const SpriteAtlas::Region tall = *atlas.Find("tall");
    ASSERT_NE(atlas.Find("beside"), nullptr);
    const SpriteAtlas::Region beside = *atlas.Find("beside");
    EXPECT_GE(beside.x, tall.x + tall.width);
    EXPECT_EQ(beside.y, tall.y);
    EXPECT_EQ(atlas.Pixels().width, 2048);
    ASSERT_NE(atlas.Find("small"), nullptr);
    engine::LogCapture log;
    EXPECT_EQ(atlas.Find("huge"), nullptr);
    EXPECT_TRUE(log.Contains("sprite atlas is full", engine::LogLevel::Error));
    EXPECT_LE(atlas.Pixels().height, 4096);
    EXPECT_TRUE(Intact(atlas, tall, 1));
    EXPECT_TRUE(Intact(atlas, beside, 2));
    EXPECT_TRUE(Intact(atlas, *atlas.Find("small"), 3));
}

TEST(SpriteAtlas, APictureReplacedByOneOfItsSizeKeepsItsPlace) {
    // A map drawn again for every match must not take a new place each time.
    SpriteAtlas atlas;
    atlas.Add("map", [] { return Marked(300, 200, 1); });
    atlas.Add("badge", [] { return Marked(30, 30, 2); });
    const SpriteAtlas::Region first = *atlas.Find("map");
    const SpriteAtlas::Region badge = *atlas.Find("badge");
    const int height = atlas.Pixels().height;
    for (std::uint8_t match = 3; match < 12; ++match) {
        atlas.Add("map", [match] { return Marked(300, 200, match); });
        const SpriteAtlas::Region* again = atlas.Find("map");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->x, first.x);
        EXPECT_EQ(again->y, first.y);
        EXPECT_TRUE(Intact(atlas, *again, match));
    }
    EXPECT_EQ(atlas.Pixels().height, height);
    EXPECT_TRUE(Intact(atlas, badge, 2));
    // Another size needs another place; the next same-sized one keeps that.
    atlas.Add("map", [] { return Marked(300, 210, 20); });
    const SpriteAtlas::Region taller = *atlas.Find("map");
    EXPECT_TRUE(taller.x != first.x || taller.y != first.y);
    EXPECT_TRUE(Intact(atlas, taller, 20));
    EXPECT_TRUE(Intact(atlas, badge, 2));
    // Forgotten: asked for, it is gone.
    atlas.Remove("map");
    EXPECT_FALSE(atlas.Has("map"));
    EXPECT_EQ(atlas.Find("map"), nullptr);
}

TEST(SpriteAtlas, APictureThatDrawsNothingOrDoesNotFitIsNotPlaced) {
    SpriteAtlas atlas;
    atlas.Add("blank", [] { return RgbaImage(); });
    atlas.Add("wide", [] { return Marked(5000, 4, 1); });
    engine::LogCapture log;
    EXPECT_EQ(atlas.Find("blank"), nullptr);
    EXPECT_EQ(atlas.Find("wide"), nullptr);
    EXPECT_TRUE(log.Contains("wider than the sprite atlas", engine::LogLevel::Error));
    EXPECT_EQ(atlas.Version(), 0u);
}

TEST(SpriteAtlas, AnImageNamingAPictureShowsItAndLogsNothing) {
    testing_support::TestWorld tw{{.withContent = false}};
    SpriteAtlas::Of(tw.world()).Add("badge", [] { return Marked(4, 4, 1); });
    engine::LogCapture log;
    engine::Image* image = tw.Create("Image")->AddComponent<engine::Image>();
    image->SetSprite("badge");
    EXPECT_EQ(image->Shape(), engine::SpriteShape::Picture);
    image->SetSprite("no such badge");
    EXPECT_EQ(image->Shape(), engine::SpriteShape::Solid);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("no sprite named 'no such badge'"), std::string::npos);
    // Each World has its own.
    testing_support::TestWorld other{{.withContent = false}};
    EXPECT_FALSE(SpriteAtlas::Of(other.world()).Has("badge"));
}

}  // namespace
}  // namespace engine_tests
