// Image fills: the amount kept within 0..1, the part of the box each fill shows, and
// the radial sweep's coverage (the renderer's shader follows the same rule).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/Image.h"
#include "tests/support/TestWorld.h"

namespace engine_tests {
namespace {

using engine::FillMethod;
using engine::Image;
using engine::Rect;
using engine::Vec2;

// Feeds one image fill settings and sprite names and compares what it reports back with worked
// values. Amounts go in through SetFillAmount, and the other fill settings are plain fields that
// Geometry and InSweep read when called. GoogleTest builds a new fixture for each test, but the
// cases inside a test share the one image, so a case must set whatever its result depends on and
// an earlier case has changed.
class UiImage : public ::testing::Test {
protected:
    // Has to stay above `image`: members initialise in declaration order, and the image is created
    // in this world.
    testing_support::TestWorld tw{{.withContent = false}};
    Image* image = tw.Create("Image")->AddComponent<Image>();
};

TEST_F(UiImage, FillAmountIsClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is the odd one: each ordered comparison with it is false, so a plain min/max clamp can
    // let it through. It has to end as 0, and EXPECT_EQ would catch a kept NaN because NaN equals
    // nothing.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {0, 0},   {1, 1},     {-0.5f, 0},
                                             {1.5f, 1},    {inf, 1}, {-inf, 0}, {nan, 0}};
    for (const auto& [given, kept] : cases) {
        SCOPED_TRACE(given);
        image->SetFillAmount(given);
        EXPECT_EQ(image->FillAmount(), kept);
    }
}

TEST_F(UiImage, FillsCutTheBoxFromTheirOrigin) {
    const Rect box{100, 200, 80, 40};
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        Rect rect;
        Vec2 uvMin, uvMax;
    };
    // With y growing upwards, a fill from the far side moves the box's start as well as its size.
    // From the right at 0.25 the width is 80 * 0.25 = 20, so x = 100 + 80 - 20 = 160 and u starts
    // at 0.75. From the top at 0.75 the height is 30, so y = 200 + 40 - 30 = 210 and v starts at
    // 0.25.
    const Case cases[] = {
        {"none ignores the amount", FillMethod::None, 0, 0.25f, box, {0, 0}, {1, 1}},
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.25f, {100, 200, 20, 40}, {0, 0}, {0.25f, 1}},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, {160, 200, 20, 40}, {0.75f, 0}, {1, 1}},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.75f, {100, 200, 80, 30}, {0, 0}, {1, 0.75f}},
        {"vertical from the top", FillMethod::Vertical, 1, 0.75f, {100, 210, 80, 30}, {0, 0.25f}, {1, 1}},
        {"radial keeps the box", FillMethod::Radial, 2, 0.5f, box, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->SetFillAmount(c.amount);
        const engine::ImageGeometry g = image->Geometry(box);
        // Exact comparison works here because 0.25, 0.5 and 0.75 have exact float forms.
        EXPECT_EQ(g.rect, c.rect);
        EXPECT_EQ(g.uvMin, c.uvMin);
        EXPECT_EQ(g.uvMax, c.uvMax);
        EXPECT_FALSE(g.Empty());
    }
    image->fillMethod = FillMethod::Horizontal;
    image->SetFillAmount(0);
    EXPECT_TRUE(image->Geometry(box).Empty());
    image->fillMethod = FillMethod::Radial;
    // The amount is still 0 from above. Radial otherwise returns the whole box, so this checks
    // that zero is empty there too.
    EXPECT_TRUE(image->Geometry(box).Empty());
}

TEST_F(UiImage, RadialSweepStartsAtItsOriginAndTurnsItsWay) {
    // Points of the box by their direction from the centre.
    const Vec2 upRight{0.9f, 0.9f}, upLeft{0.1f, 0.9f}, downRight{0.9f, 0.1f}, downLeft{0.1f, 0.1f};
    struct Case {
        const char* name;
        int origin;
        bool clockwise;
        float amount;
        bool ur, ul, dr, dl;
    };
    // Origins run 0 bottom, 1 right, 2 top, 3 left. The points lie on the diagonals, 45 degrees
    // from the nearest quarter boundary, so rounding at a sweep's edge cannot flip a result. Three
    // quarters counter-clockwise from the right passes up-right, up-left and down-left, and leaves
    // out down-right.
    const Case cases[] = {
        {"quarter from the top, clockwise", 2, true, 0.25f, true, false, false, false},
        {"quarter from the top, counter-clockwise", 2, false, 0.25f, false, true, false, false},
        {"half from the top, clockwise", 2, true, 0.5f, true, false, true, false},
        {"half from the bottom, clockwise", 0, true, 0.5f, false, true, false, true},
        {"three quarters from the right, counter", 1, false, 0.75f, true, true, false, true},
        {"a full turn", 3, true, 1, true, true, true, true},
        {"nothing", 2, true, 0, false, false, false, false},
    };
    image->fillMethod = FillMethod::Radial;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->SetFillAmount(c.amount);
        EXPECT_EQ(image->InSweep(upRight), c.ur);
        EXPECT_EQ(image->InSweep(upLeft), c.ul);
        EXPECT_EQ(image->InSweep(downRight), c.dr);
        EXPECT_EQ(image->InSweep(downLeft), c.dl);
    }
}

TEST_F(UiImage, SpritesNameShapes) {
    const std::pair<const char*, engine::SpriteShape> cases[] = {
        {"", engine::SpriteShape::Solid},       {"solid", engine::SpriteShape::Solid},
        {"circle", engine::SpriteShape::Circle}, {"ring", engine::SpriteShape::Ring},
        {"rounded", engine::SpriteShape::Rounded}, {"AK47", engine::SpriteShape::Solid},
    };
    for (const auto& [name, shape] : cases) {
        image->SetSprite(name);
        EXPECT_EQ(image->Shape(), shape) << name;
        // The name is kept as given even when it matches no shape: "AK47" draws as Solid but still
        // reads back as "AK47".
        EXPECT_EQ(image->Sprite(), name);
    }
}

}  // namespace
}  // namespace engine_tests
