// The renderer on hand-built scenes, read back from a framebuffer: things appear where
// CameraMath says (on desktop GL and GLES alike, so the shared shader bodies compile
// both ways), shadows darken what they should and only that, see-through colours blend,
// the zone's striped wall shows from inside and scrolls with its texture offset, a
// texture scale repeats the texture that many times (the offset moving it after the
// scale), one mesh with many colours is one draw call, hidden things are culled,
// unknown meshes fall back to a box, and after-3D passes run once a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "tests/render/RenderTestSupport.h"

namespace render_tests {
namespace {

using engine::ShadowMode;

// A grey floor, a red box right and a blue ball left of the view axis, a low sun.
void BuildPlaza(testing_support::TestWorld& tw) {
    AddCamera(tw, {0, 2.5f, -2}, {8, 0, 0});
    AddSun(tw, {50, -30, 0}, ShadowMode::Soft);
    AddMesh(tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(tw, "RedBox", "box", {2.5f, 0.75f, 8}, Vec3(1.5f), {0.8f, 0.15f, 0.1f, 1});
    AddMesh(tw, "BlueBall", "sphere", {-2.5f, 0.75f, 8}, Vec3(1.5f), {0.1f, 0.25f, 0.9f, 1});
}

template <class T>
class Probes : public T {};
using Contexts = ::testing::Types<GlTest, GlesTest>;
TYPED_TEST_SUITE(Probes, Contexts);

TYPED_TEST(Probes, ThingsAppearWhereTheCameraPutsThem) {
    BuildPlaza(*this->tw);
    const engine::Image img = this->Frame();
    ASSERT_EQ(img.width, kWidth);
    const engine::CameraView& v = this->View();

    struct Probe {
        const char* what;
        Vec3 world;
        bool (*expect)(const Color&);
    };
    const Probe probes[] = {
        {"floor in front", {0, 0, 4}, Grey},
        {"red box", {2.5f, 0.75f, 8}, Red},
        {"blue ball", {-2.5f, 0.75f, 8}, Blue},
    };
    for (const Probe& p : probes) {
        const Color c = this->At(img, p.world);
        EXPECT_TRUE(p.expect(c)) << p.what << " is " << Describe(c);
    }
    // Lit from above: a floor drawn inside out (its underside) would be dark.
    EXPECT_GT(Brightness(this->At(img, {0, 0, 4})), 0.45f) << Describe(this->At(img, {0, 0, 4}));
    // Right is right: the red box lands right of centre, the ball left.
    EXPECT_GT(engine::WorldToScreen(v, {2.5f, 0.75f, 8}).x, kWidth / 2.0f);
    // Up is up: the top rows look above the horizon, the bottom rows at the floor.
    EXPECT_TRUE(Sky(img.Mean(kWidth / 2, kHeight - 4, 2))) << Describe(img.Mean(kWidth / 2, kHeight - 4, 2));
    EXPECT_TRUE(Grey(img.Mean(kWidth / 2, 4, 2))) << Describe(img.Mean(kWidth / 2, 4, 2));
    // The sky darkens toward the zenith.
    EXPECT_LT(img.At(kWidth / 2, kHeight - 1).r, img.At(kWidth / 2, kHeight / 2 + 40).r);
}

TYPED_TEST(Probes, ASlabReachingPastTheShadowsIsDrawnWholeInBothItsParts) {
    // 140 m of slab from 30 m ahead: drawn up to the shadows' 70 m reach and beyond it
    // through two clip matrices and two shares of the window's depth.
    AddCamera(*this->tw, {0, 2.5f, -2}, {8, 0, 0});
    AddSun(*this->tw, {60, 90, 0}, ShadowMode::Soft);
    AddMesh(*this->tw, "Slab", "box", {0, -0.1f, 100}, {8, 0.2f, 140}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(*this->tw, "Post", "box", {0, 2, 90}, {2, 4, 2}, {0.8f, 0.15f, 0.1f, 1});
    // Just under the slab's top, so hidden by it if the depths of the parts agree.
    AddMesh(*this->tw, "Buried", "box", {-2, -0.15f, 110}, {3, 0.2f, 3}, {0.8f, 0.15f, 0.1f, 1});
    const engine::Image img = this->Frame();
    EXPECT_EQ(this->renderer->Stats().instances, 4);
    const int x = static_cast<int>(engine::WorldToScreen(this->View(), {-2, 0, 70}).x);
    const int from = static_cast<int>(engine::WorldToScreen(this->View(), {-2, 0, 40}).y);
    const int to = static_cast<int>(engine::WorldToScreen(this->View(), {-2, 0, 100}).y);  // before the fog
    for (int y = from; y <= to; ++y) EXPECT_TRUE(Grey(img.At(x, y))) << "row " << y << ": " << Describe(img.At(x, y));
    // A post wholly beyond the reach (drawn through the whole view's matrix) stands on
    // the slab's far part, in front of it in depth.
    for (float y : {0.5f, 2.0f})
        EXPECT_TRUE(Red(this->At(img, {0, y, 89}))) << y << ": " << Describe(this->At(img, {0, y, 89}));
    EXPECT_TRUE(Grey(this->At(img, {-2, 0, 110}))) << Describe(this->At(img, {-2, 0, 110}));
}

TEST_F(GlTest, ShadowsDarkenWhatTheyCoverAndNothingElse) {
    struct Case {
        ShadowMode mode;
        bool dark;
    };
    const Case cases[] = {{ShadowMode::None, false}, {ShadowMode::Hard, true}, {ShadowMode::Soft, true}};
    // A post whose shadow falls to its right (+x), seen from in front.
    const Vec3 shaded{1.8f, 0, 10}, lit{-2, 0, 10};
    std::vector<Color> shadedColors, litColors;
    for (const Case& c : cases) {
        StartWorld({});
        AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
        AddSun(*tw, {60, 90, 0}, c.mode);
        AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
        AddMesh(*tw, "Post", "box", {0, 2, 10}, {1, 4, 1}, {0.5f, 0.5f, 0.5f, 1});
        const engine::Image img = Frame();
        shadedColors.push_back(At(img, shaded, 2));
        litColors.push_back(At(img, lit, 2));
    }
    const float open = Brightness(shadedColors[0]);
    for (std::size_t i = 1; i < std::size(cases); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].mode));
        EXPECT_LT(Brightness(shadedColors[i]), 0.75f * open)
            << Describe(shadedColors[i]) << " vs unshadowed " << Describe(shadedColors[0]);
        EXPECT_NEAR(Brightness(litColors[i]), Brightness(litColors[0]), 0.02f) << "shadow where there is none";
    }
}

TEST_F(GlTest, SeeThroughColoursBlendWithWhatIsBehind) {
    AddCamera(*tw, {0, 1, -3}, {0, 0, 0});
    AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(*tw, "Back", "box", {0, 1, 8}, {6, 2, 0.5f}, {0.1f, 0.2f, 0.9f, 1});
    engine::MeshRenderer* glass = AddMesh(*tw, "Glass", "box", {0, 1, 3}, {2, 1, 0.2f}, {0.9f, 0.1f, 0.1f, 0.5f});
    const Color c = At(Frame(), {0, 1, 3});
    EXPECT_GT(c.r, 0.25f) << Describe(c);
    EXPECT_GT(c.b, 0.2f) << "the glass hides what is behind it: " << Describe(c);
    // Fully transparent: not there at all.
    glass->OwnMaterial().SetColor("_BaseColor", {0.9f, 0.1f, 0.1f, 0});
    const Color gone = At(Frame(), {0, 1, 3});
    EXPECT_TRUE(Blue(gone)) << Describe(gone);
}

TEST_F(GlTest, TheZoneWallShowsFromInsideAndItsStripesScroll) {
    AddCamera(*tw, {0, 1.2f, -2}, {0, 0, 0});
    AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    // As the zone view sets it: radius 6, 2 m tall, turned so the tube's axis is up.
    engine::MeshRenderer* wall = AddMesh(*tw, "Wall", "zone", {0, 1, 0}, {12, 12, 2}, {1, 0.1f, 0.1f, 0.6f}, {-90, 0, 0});
    wall->OwnMaterial().SetTexture("_BaseMap", "zone_stripes");
    wall->castShadows = false;

    const engine::Image a = Frame();
    const Color front = At(a, {0, 1, 6});
    EXPECT_GT(front.r, front.g + 0.15f) << "no red wall ahead: " << Describe(front);
    // Above the wall's top edge (2 m) the view is clear.
    const Color over = At(a, {0, 2.6f, 6});
    EXPECT_LT(over.r, over.b) << Describe(over);

    wall->OwnMaterial().SetTextureOffset("_BaseMap", {0, 0.125f});
    const engine::Image b = Frame();
    // Along a row across the wall the stripes have moved.
    float moved = 0;
    const int y = static_cast<int>(engine::WorldToScreen(View(), {0, 1, 6}).y);
    for (int x = 100; x < kWidth - 100; x += 4) {
        const Color ca = a.At(x, y), cb = b.At(x, y);
        moved += std::abs(ca.r - cb.r) + std::abs(ca.g - cb.g) + std::abs(ca.b - cb.b);
    }
    EXPECT_GT(moved, 1.0f) << "the texture offset changed nothing";
}

// Where brightness flips between light and dark along the pixels from `from` to `to`
// (screen positions), as distances in pixels from `from`. The band between the two
// thresholds keeps a filtered edge from counting twice.
std::vector<float> BrightnessFlips(const engine::Image& img, const Vec3& from, const Vec3& to) {
    const engine::Vec2 a(from), b(to);
    const int n = static_cast<int>(glm::length(b - a));
    std::vector<float> values;
    for (int i = 0; i <= n; ++i) {
        const engine::Vec2 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(std::max(n, 1)));
        values.push_back(Brightness(img.At(static_cast<int>(p.x), static_cast<int>(p.y))));
    }
    std::vector<float> flips;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    if (values.empty() || *hi - *lo < 0.04f) return flips;
    const float mid = (*lo + *hi) / 2, band = (*hi - *lo) / 4;
    bool light = values[0] > mid;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (light ? values[i] < mid - band : values[i] > mid + band) {
            light = !light;
            flips.push_back(static_cast<float>(i));
        }
    return flips;
}

TEST_F(GlTest, ATextureScaleRepeatsTheTextureAndTheOffsetMovesItAfterTheScale) {
    // A 4 m checker board (8 x 8 cells a repeat), square to the view 4 m ahead; u runs
    // right and v up across it.
    AddCamera(*tw, {0, 1.5f, -1}, {0, 0, 0});
    engine::MeshRenderer* board = AddMesh(*tw, "Board", "plane", {0, 1.5f, 3}, {4, 1, 4}, {1, 1, 1, 1}, {-90, 0, 0});
    board->castShadows = false;
    engine::Material& m = board->OwnMaterial();
    m.SetTexture("_BaseMap", "checker");
    // Scan lines a little inside the board, off the cell edges of every scale below.
    auto across = [&](const engine::Image& img) {
        return BrightnessFlips(img, engine::WorldToScreen(View(), {-1.88f, 1.7f, 3}),
                               engine::WorldToScreen(View(), {1.88f, 1.7f, 3}));
    };
    auto up = [&](const engine::Image& img) {
        return BrightnessFlips(img, engine::WorldToScreen(View(), {0.2f, -0.38f, 3}),
                               engine::WorldToScreen(View(), {0.2f, 3.38f, 3}));
    };

    struct Case {
        engine::Vec2 scale;
        int acrossFlips, upFlips;  // cells across the board less one
    };
    const Case cases[] = {{{1, 1}, 7, 7}, {{2, 2}, 15, 15}, {{3, 1}, 23, 7}, {{1, 0.5f}, 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << " x " << c.scale.y);
        m.SetTextureScale("_BaseMap", c.scale);
        const engine::Image img = Frame();
        EXPECT_NEAR(static_cast<int>(across(img).size()), c.acrossFlips, 1);
        EXPECT_NEAR(static_cast<int>(up(img).size()), c.upFlips, 1);
    }

    // At scale 2, an offset of half a cell of the texture (1/16) moves the cells by half
    // of one on the board; applied before the scale it would move them a whole cell,
    // back onto the edges they had.
    m.SetTextureScale("_BaseMap", {2, 2});
    const std::vector<float> still = across(Frame());
    m.SetTextureOffset("_BaseMap", {1.0f / 16, 0});
    const std::vector<float> moved = across(Frame());
    ASSERT_EQ(still.size(), 15u);
    ASSERT_FALSE(moved.empty());
    const float cell = (still.back() - still.front()) / 14;
    float shift = 0;
    for (float x : moved) {
        float nearest = 1e9f;
        for (float y : still) nearest = std::min(nearest, std::abs(x - y));
        shift += nearest;
    }
    shift /= static_cast<float>(moved.size()) * cell;
    EXPECT_NEAR(shift, 0.5f, 0.2f) << "cells moved by " << shift << " of a cell";
}

TEST_F(GlTest, OneMeshInManyColoursIsOneDrawCallAndColoursStayPerInstance) {
    AddCamera(*tw, {0, 6, -8}, {35, 0, 0});
    AddSun(*tw, {50, -30, 0}, ShadowMode::None);
    const int before = [&] {
        AddMesh(*tw, "Only", "cylinder", {0, 0.5f, 0}, Vec3(1), {0.5f, 0.5f, 0.5f, 1});
        Frame();
        return renderer->Stats().drawCalls;
    }();
    EXPECT_EQ(renderer->Stats().instances, 1);

    StartWorld({});
    AddCamera(*tw, {0, 6, -8}, {35, 0, 0});
    AddSun(*tw, {50, -30, 0}, ShadowMode::None);
    struct Pillar {
        Vec3 at;
        Color color;
        bool (*expect)(const Color&);
    };
    std::vector<Pillar> pillars;
    for (int i = 0; i < 49; ++i) {
        const bool red = i % 2 == 0;
        pillars.push_back({{static_cast<float>(i % 7 - 3) * 1.5f, 0.5f, static_cast<float>(i / 7) * 1.5f},
                           red ? Color{0.85f, 0.1f, 0.1f, 1} : Color{0.1f, 0.2f, 0.9f, 1}, red ? Red : Blue});
        AddMesh(*tw, "Pillar", "cylinder", pillars.back().at, Vec3(1), pillars.back().color);
    }
    const engine::Image img = Frame();
    EXPECT_EQ(renderer->Stats().drawCalls, before);
    EXPECT_EQ(renderer->Stats().instances, 49);
    for (const Pillar& p : pillars) {
        const Color c = At(img, p.at + Vec3(0, 0.5f, 0));  // the top face
        EXPECT_TRUE(p.expect(c)) << "pillar at " << p.at.x << ", " << p.at.z << " is " << Describe(c);
    }
}

TEST_F(GlTest, ThingsOutOfViewAreNotDrawnButStillCastShadows) {
    AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
    AddSun(*tw, {60, 90, 0}, ShadowMode::Soft);
    AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(*tw, "Behind", "box", {0, 1, -10}, Vec3(1), {1, 0, 0, 1});
    AddMesh(*tw, "FarLeft", "box", {-40, 1, 5}, Vec3(1), {1, 0, 0, 1});
    // A plate high above the view whose shadow falls on the floor in view.
    AddMesh(*tw, "Plate", "box", {-10, 20, 10}, {4, 0.2f, 4}, {0.5f, 0.5f, 0.5f, 1});
    const engine::Image img = Frame();
    EXPECT_EQ(renderer->Stats().instances, 1) << "only the floor is in view";
    EXPECT_GT(renderer->Stats().shadowDrawCalls, 0);
    // The sun comes from -x, 60 degrees up: the shadow lands 20 / tan(60) ~ 11.5 m to the right.
    const Vec3 inShadow{1.5f, 0, 10}, inSun{-3, 0, 10};
    EXPECT_LT(Brightness(At(img, inShadow, 2)), 0.75f * Brightness(At(img, inSun, 2)));
}

TEST_F(GlTest, CastersOutOfViewCastOnlyWhereTheirShadowsCanFallInView) {
    // The sun comes from -x, 60 degrees up. Two plates 55 m up, far out of view left and
    // right: the left one's shadow falls 32 m to the right, into view; the right one's
    // away from it.
    AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
    AddSun(*tw, {60, 90, 0}, ShadowMode::Soft);
    AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1})->castShadows = false;
    AddMesh(*tw, "LeftPlate", "box", {-40, 55, 10}, {4, 0.2f, 4}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(*tw, "RightPlate", "box", {40, 55, 10}, {4, 0.2f, 4}, {0.5f, 0.5f, 0.5f, 1});
    const engine::Image img = Frame();
    EXPECT_EQ(renderer->Stats().instances, 1) << "only the floor is in view";
    EXPECT_EQ(renderer->Stats().shadowTriangles, 12) << "one plate casts";
    const Vec3 inShadow{-40 + 55 / std::tan(60 * 3.14159265f / 180), 0, 10};
    EXPECT_LT(Brightness(At(img, inShadow, 1)), 0.75f * Brightness(At(img, inShadow + Vec3(5, 0, 0), 1)));
}

TEST_F(GlTest, OnlyWhatTheShadowsReachIsDrawnWithShadowLookups) {
    // The shadows fade out by 70 m (the renderer's default); the camera looks down +z.
    // What reaches across that distance is drawn twice, clipped there.
    struct Case {
        const char* what;
        Vec3 at, scale;
        ShadowMode mode;
        int drawn, shadowed;
    };
    const Case cases[] = {
        {"a box near", {0, 1, 10}, Vec3(2), ShadowMode::Soft, 1, 1},
        {"a box near, hard shadows", {0, 1, 10}, Vec3(2), ShadowMode::Hard, 1, 1},
        {"a box near, no shadows", {0, 1, 10}, Vec3(2), ShadowMode::None, 1, 0},
        {"a box past the shadows' reach", {0, 1, 120}, Vec3(2), ShadowMode::Soft, 1, 0},
        {"a slab from near to far, its middle past the reach", {0, -0.1f, 100}, {8, 0.2f, 140}, ShadowMode::Soft, 2, 1},
        {"the same slab, no shadows", {0, -0.1f, 100}, {8, 0.2f, 140}, ShadowMode::None, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWorld({});
        AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
        AddSun(*tw, {60, 90, 0}, c.mode);
        AddMesh(*tw, "Thing", "box", c.at, c.scale, {0.5f, 0.5f, 0.5f, 1});
        Frame();
        EXPECT_EQ(renderer->Stats().instances, c.drawn);
        EXPECT_EQ(renderer->Stats().shadowedInstances, c.shadowed);
    }

    // The slab's near part still shows the shadow of a wall standing on it (8 m deep,
    // so that its shadow is pixels tall 40 m down a flat view); its two parts meet
    // without a gap, and beyond the reach it looks as it does without shadows.
    std::vector<engine::Image> pictures;
    for (ShadowMode mode : {ShadowMode::Soft, ShadowMode::None}) {
        StartWorld({});
        AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
        AddSun(*tw, {60, 90, 0}, mode);
        AddMesh(*tw, "Slab", "box", {0, -0.1f, 100}, {8, 0.2f, 140}, {0.5f, 0.5f, 0.5f, 1});
        AddMesh(*tw, "Wall", "box", {0, 2, 40}, {1, 4, 8}, {0.5f, 0.5f, 0.5f, 1});
        pictures.push_back(Frame());
    }
    const engine::Image& img = pictures[0];
    EXPECT_LT(Brightness(At(img, {1.8f, 0, 40}, 1)), 0.75f * Brightness(At(img, {-2, 0, 40}, 1)));
    const int x = static_cast<int>(engine::WorldToScreen(View(), {-2, 0, 70}).x);
    const int from = static_cast<int>(engine::WorldToScreen(View(), {-2, 0, 60}).y);
    const int to = static_cast<int>(engine::WorldToScreen(View(), {-2, 0, 85}).y);
    for (int y = from; y <= to; ++y)
        EXPECT_TRUE(Grey(img.At(x, y))) << "a gap at row " << y << ": " << Describe(img.At(x, y));
    for (float z : {80.0f, 110.0f}) {
        const Color with = At(img, {-2, 0, z}, 0), without = At(pictures[1], {-2, 0, z}, 0);
        EXPECT_NEAR(Brightness(with), Brightness(without), 0.01f)
            << z << " m: " << Describe(with) << " vs " << Describe(without);
    }
}

TEST_F(GlTest, RoundThingsSmallOnScreenOrInTheShadowMapAreDrawnWithFewerTriangles) {
    // A 1 m ball 3 m away is some 50 pixels across, 20 m away 8; a needle 5 cm thick
    // 60 m away is a quarter of a pixel thick.
    struct Case {
        float distance;
        Vec3 scale;
        bool visible;
    };
    const Case cases[] = {{3, Vec3(1), true}, {20, Vec3(1), true}, {60, {0.05f, 4, 0.05f}, false}};
    std::vector<std::int64_t> triangles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        StartWorld({});
        AddCamera(*tw, {0, 1, 0}, {0, 0, 0});
        AddSun(*tw, {50, -30, 0}, ShadowMode::None);
        AddMesh(*tw, "Ball", "sphere", {0, 1, c.distance}, c.scale, {0.1f, 0.2f, 0.9f, 1});
        const engine::Image img = Frame();
        ASSERT_EQ(renderer->Stats().instances, 1);
        if (c.visible) {
            EXPECT_TRUE(Blue(At(img, {0, 1, c.distance}, 0))) << Describe(At(img, {0, 1, c.distance}, 0));
        }
        triangles.push_back(renderer->Stats().triangles);
    }
    EXPECT_GT(triangles[0], 2 * triangles[1]);
    EXPECT_GT(2 * triangles[1], 3 * triangles[2]);

    // In the shadow map it is the size in shadow texels (some 5 cm here) that counts,
    // whatever the distance: a big ball casts with the low detail, a rod 10 cm thick
    // lying along the view with the tiny one, and its shadow still falls.
    std::vector<std::int64_t> shadowTriangles;
    std::vector<float> shade;
    for (const Vec3& size : {Vec3(4), Vec3(0.1f, 4, 0.1f)}) {
        SCOPED_TRACE(size.x);
        StartWorld({});
        AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
        AddSun(*tw, {90, 0, 0}, ShadowMode::Soft);
        AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1})->castShadows = false;
        AddMesh(*tw, "Thing", "sphere", {0, 2.5f, 10}, size, {0.5f, 0.5f, 0.5f, 1}, {90, 0, 0});
        const engine::Image img = Frame();
        shadowTriangles.push_back(renderer->Stats().shadowTriangles);
        shade.push_back(Brightness(At(img, {0, 0, 9}, 0)) / Brightness(At(img, {-3, 0, 9}, 2)));
    }
    EXPECT_GT(2 * shadowTriangles[0], 3 * shadowTriangles[1]);
    EXPECT_LT(shade[1], 0.75f) << "no shadow under the rod";
}

TEST_F(GlTest, AnUnknownMeshIsDrawnAsABoxAndReportedOnce) {
    AddCamera(*tw, {0, 1, -4}, {0, 0, 0});
    AddMesh(*tw, "Mystery", "humanoid", {0, 1, 2}, Vec3(1), {0.85f, 0.1f, 0.1f, 1});
    engine::LogCapture log;
    engine::Image img;
    for (int i = 0; i < 3; ++i) img = Frame();
    int reports = 0;
    for (const auto& line : log.Lines()) reports += line.text.find("humanoid") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(Red(At(img, {0, 1, 2}))) << Describe(At(img, {0, 1, 2}));
    EXPECT_TRUE(Red(At(img, {0.45f, 1.45f, 1.5f}, 0))) << "not box-shaped: the corner is missing";
}

TEST_F(GlTest, PresentedLateEachFrameIsPresentedWholeBeforeTheNextDrawsAndShadowsHold) {
    // Into the (hidden, 64 x 64) window this time: late presenting is for the window.
    renderer->SetTarget(nullptr);
    renderer->SetViewport(64, 64);
    AddCamera(*tw, {0, 2.5f, -2}, {8, 0, 0});
    AddSun(*tw, {60, 90, 0}, ShadowMode::Soft);
    AddMesh(*tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    engine::MeshRenderer* post = AddMesh(*tw, "Post", "box", {0, 2, 10}, {1, 4, 1}, {0.5f, 0.5f, 0.5f, 1});
    std::vector<engine::Image> presented;
    renderer->SetLatePresent([&] { presented.push_back(engine::ReadFramebuffer(64, 64)); });

    // Frame by frame the post turns red, then blue, and so on; each frame is presented
    // when the next one starts drawing, with all of its own picture.
    const Color red{0.85f, 0.1f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
    const Color colours[] = {red, blue, red, blue};
    for (int i = 0; i < 4; ++i) {
        post->OwnMaterial().SetColor("_BaseColor", colours[i]);
        tw->Frame();
        EXPECT_EQ(presented.size(), static_cast<std::size_t>(i));
    }
    renderer->PresentNow();
    renderer->PresentNow();  // nothing left to present
    ASSERT_EQ(presented.size(), 4u);
    const Vec3 postAt = engine::WorldToScreen(View(), {0, 2, 9.5f});
    const Vec3 shaded = engine::WorldToScreen(View(), {1.8f, 0, 10}), lit = engine::WorldToScreen(View(), {-2, 0, 10});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const engine::Image& img = presented[static_cast<std::size_t>(i)];
        const Color c = img.At(static_cast<int>(postAt.x), static_cast<int>(postAt.y));
        EXPECT_TRUE(i % 2 == 0 ? Red(c) : Blue(c)) << Describe(c);
        // The shadow map alternates between two textures; both frames show the shadow.
        EXPECT_LT(Brightness(img.At(static_cast<int>(shaded.x), static_cast<int>(shaded.y))),
                  0.75f * Brightness(img.At(static_cast<int>(lit.x), static_cast<int>(lit.y))));
    }
    renderer->SetLatePresent(nullptr);
}

TEST_F(GlTest, AfterThreeDPassesRunOnceAFrameOverTheFinishedPicture) {
    BuildPlaza(*tw);
    std::vector<engine::Vec2> sizes;
    int drawCallsSeen = 0;
    const int id = renderer->AddOverlayPass([&](const engine::OverlayContext& c) {
        sizes.emplace_back(c.view.width, c.view.height);
        drawCallsSeen = c.stats.drawCalls;
    });
    Frame();
    Frame();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], engine::Vec2(kWidth, kHeight));
    EXPECT_GT(drawCallsSeen, 2) << "ran before the scene was drawn";
    renderer->RemoveOverlayPass(id);
    Frame();
    EXPECT_EQ(sizes.size(), 2u);
}

}  // namespace
}  // namespace render_tests
