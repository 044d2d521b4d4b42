// Top-down map pictures: drawn straight down with north up and east right, each thing
// on the pixels its x and z give, what is hidden by layer, by test or by height left
// out; registered in the atlas pixel for pixel; the frame's own camera, target and
// viewport untouched by the drawing; and an atlas with the weapon pictures in it takes a
// 1024 and a 2048 map, then fails cleanly when full.
#include <epoxy/gl.h>

#include "engine/render/MapPicture.h"
#include "engine/ui/SpriteAtlas.h"
#include "tests/render/RenderTestSupport.h"

namespace render_tests {
namespace {

using engine::RgbaImage;
using engine::SpriteAtlas;

constexpr int kLayerOfFigures = 8;
const Vec3 kCentre{6, 0, -4};   // off the origin: the centring counts
constexpr float kSpan = 80;      // metres across
constexpr int kPixels = 256;

// A 60 m floor (its edge inside the picture), a red box north-east and a blue one
// west, and what a map must not show: a figure whose root is on a hidden layer, a box
// a test leaves out and a plane above the ceiling. A camera and a sun for the frame.
void BuildTown(testing_support::TestWorld& tw) {
    AddCamera(tw, {0, 30, -60}, {30, 0, 0});
    AddSun(tw, {40, -30, 0}, engine::ShadowMode::Soft);
    AddMesh(tw, "Floor", "box", {0, -0.5f, 0}, {60, 1, 60}, {0.5f, 0.5f, 0.5f, 1});
    AddMesh(tw, "RedBox", "box", {22, 2, 18}, {8, 4, 8}, {0.8f, 0.15f, 0.1f, 1});
    AddMesh(tw, "BlueBox", "box", {-20, 2, -4}, {8, 4, 6}, {0.1f, 0.25f, 0.9f, 1});
    engine::SceneObject* figure = tw.Create("Figure");
    figure->SetLayer(kLayerOfFigures);
    figure->GetTransform().SetPosition({6, 0, -20});
    engine::MeshRenderer* body =
        AddMesh(tw, "Body", "box", {6, 1, -20}, {6, 2, 6}, {0.1f, 0.8f, 0.2f, 1});  // on layer 0, under the figure
    body->GetTransform().SetParent(&figure->GetTransform());
    AddMesh(tw, "Pickup", "box", {20, 1, -20}, {6, 2, 6}, {0.9f, 0.85f, 0.1f, 1});
    AddMesh(tw, "Plane", "box", {-15, 100, 20}, {14, 2, 14}, {0.9f, 0.1f, 0.9f, 1});
}

engine::MapPictureOptions TownOptions() {
    engine::MapPictureOptions o;
    o.hiddenLayers = 1u << kLayerOfFigures;
    o.include = [](const engine::MeshRenderer& mr) { return mr.Object().Name() != "Pickup"; };
    return o;
}

// The picture's pixel over world (x, z): column from the west edge, row from the north.
Color MapAt(const RgbaImage& p, float x, float z, int radius = 2) {
    const int col = static_cast<int>((x - kCentre.x) / kSpan * kPixels + kPixels / 2.0f);
    const int row = static_cast<int>(kPixels / 2.0f - (z - kCentre.z) / kSpan * kPixels);
    Color sum{0, 0, 0, 0};
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int cx = std::clamp(col + dx, 0, p.width - 1), cy = std::clamp(row + dy, 0, p.height - 1);
            const std::uint8_t* q = p.At(cx, cy);
            sum.r += q[0] / 255.0f;
            sum.g += q[1] / 255.0f;
            sum.b += q[2] / 255.0f;
            sum.a += q[3] / 255.0f;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

bool Near(const Color& a, const Color& b, float eps) {
    return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps;
}

template <class T>
class MapPicture : public T {};
using Contexts = ::testing::Types<GlTest, GlesTest>;
TYPED_TEST_SUITE(MapPicture, Contexts);

TYPED_TEST(MapPicture, ThingsLieWhereTheirXAndZSayNorthUpAndEastRight) {
    BuildTown(*this->tw);
    std::string error;
    const engine::MapPictureOptions options = TownOptions();
    ASSERT_TRUE(engine::AddTopDownPicture(this->tw->world(), *this->renderer, "minimap/test", kCentre, kSpan, kPixels,
                                          error, options))
        << error;
    SpriteAtlas& atlas = SpriteAtlas::Of(this->tw->world());
    const RgbaImage* picture = atlas.Picture("minimap/test");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, kPixels);
    ASSERT_EQ(picture->height, kPixels);

    const Color floor = MapAt(*picture, 0, 10);
    EXPECT_TRUE(Grey(floor)) << Describe(floor);
    struct Probe {
        const char* what;
        float x, z;
        bool (*expect)(const Color&);
    };
    const Probe probes[] = {
        {"red box, north-east", 22, 18, Red},
        {"blue box, west", -20, -4, Blue},
        // Mirrored either way, each box would land where the floor is.
        {"where a box mirrored north-south would be", 22, -26, Grey},
        {"where a box mirrored east-west would be", -10, 18, Grey},
    };
    for (const Probe& p : probes) {
        const Color c = MapAt(*picture, p.x, p.z);
        EXPECT_TRUE(p.expect(c)) << p.what << ": " << Describe(c);
    }
    // Left out: the hidden figure, the box the test refuses, the plane overhead. The
    // floor shows there as it does elsewhere.
    for (const Vec3& gone : {Vec3(6, 0, -20), Vec3(20, 0, -20), Vec3(-15, 0, 20)}) {
        const Color c = MapAt(*picture, gone.x, gone.z);
        EXPECT_TRUE(Grey(c)) << gone.x << ", " << gone.z << ": " << Describe(c);
    }
    // Past the floor's edge (30 m out) lies the darker background, plain, at both far corners.
    const Color corner = MapAt(*picture, kCentre.x - 39, kCentre.z + 39, 1);
    EXPECT_LT(Brightness(corner), Brightness(floor) - 0.15f) << Describe(corner);
    EXPECT_TRUE(Near(corner, MapAt(*picture, kCentre.x + 39, kCentre.z - 39, 1), 0.02f));
    // The red box's edges: its west side at x = 18, 12.8 pixels from the centre's column.
    EXPECT_TRUE(Red(MapAt(*picture, 19, 18, 0)));
    EXPECT_TRUE(Grey(MapAt(*picture, 17, 18, 0))) << Describe(MapAt(*picture, 17, 18, 0));

    // In the atlas pixel for pixel, opaque.
    const SpriteAtlas::Region* r = atlas.Find("minimap/test");
    ASSERT_NE(r, nullptr);
    for (int y = 0; y < kPixels; y += 7)
        for (int x = 0; x < kPixels; x += 5) {
            ASSERT_EQ(std::memcmp(atlas.Pixels().At(r->x + x, r->y + y), picture->At(x, y), 4), 0) << x << ", " << y;
            ASSERT_EQ(picture->At(x, y)[3], 255);
        }
}

TEST_F(GlTest, TheFramesOwnCameraTargetAndViewportAreLeftAsTheyWere) {
    BuildTown(*tw);
    const engine::Image before = Frame();
    const engine::CameraView lastView = View();
    const engine::RenderStats stats = renderer->Stats();
    // Something else bound, as a frame in the window leaves it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(3, 4, 50, 40);

    std::string error;
    const RgbaImage picture =
        engine::DrawTopDownPicture(*renderer, kCentre, kSpan, kPixels, TownOptions(), error);
    ASSERT_FALSE(picture.Empty()) << error;

    GLint framebuffer = -1, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 40);
    EXPECT_EQ(View().position, lastView.position);
    EXPECT_EQ(View().width, kWidth);
    EXPECT_EQ(View().orthographicSize, 0);
    EXPECT_EQ(renderer->Stats().drawCalls, stats.drawCalls);
    EXPECT_EQ(renderer->Stats().instances, stats.instances);

    // The next frame draws into its own target through its own camera, the hidden
    // things back in it, the same picture as before.
    const engine::Image after = Frame();
    ASSERT_EQ(after.width, kWidth);
    ASSERT_EQ(after.height, kHeight);
    EXPECT_TRUE(Red(At(after, {22, 4, 18}))) << Describe(At(after, {22, 4, 18}));
    EXPECT_TRUE(Near(At(after, {6, 2, -20}), At(before, {6, 2, -20}), 0.02f)) << "the figure, drawn by the frame";
    EXPECT_EQ(renderer->Stats().instances, stats.instances);
}

TEST_F(GlTest, AViewDrawnApartLeavesOutWhatItsOptionsSay) {
    BuildTown(*tw);
    engine::SceneObject* sparks = tw->Create("Sparks");
    sparks->GetTransform().SetPosition({-10, 2, -25});
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    ps->rate = 0;
    ps->speed = 0;
    ps->lifetime = 5;
    ps->size = 3;
    ps->color = {1, 0.1f, 0.9f, 1};
    ps->Emit(20);
    Frame();  // the particles live from here

    engine::CameraView down;
    down.position = {0, 50, 0};
    down.rotation = engine::QuatFromEuler({90, 0, 0});
    down.orthographicSize = 40;
    down.nearClip = 0.1f;
    down.farClip = 80;
    engine::RenderTarget map(160, 160);
    ASSERT_TRUE(map.Valid());
    // Pixels of world (x, z) in the 80 m square around the origin.
    auto at = [](const engine::Image& img, float x, float z) {
        return img.Mean(static_cast<int>((x / 80 + 0.5f) * 160), static_cast<int>((z / 80 + 0.5f) * 160), 1);
    };
    auto magenta = [](const Color& c) { return c.r > c.g + 0.3f && c.b > c.g + 0.3f; };
    auto green = [](const Color& c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; };
    const Color plain{0.9f, 0.5f, 0.1f, 1};
    struct Case {
        const char* what;
        bool effects, sky, hideFigures;
        bool sparksShow, figureShows, plainCorner;
    };
    const Case cases[] = {
        {"everything", true, true, false, true, true, false},
        {"no effects", false, true, false, false, true, false},
        {"a plain background", true, false, false, true, true, true},
        {"figures hidden", true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::ViewRenderOptions o;
        o.effects = c.effects;
        o.sky = c.sky;
        o.background = plain;
        o.shadows = false;
        if (c.hideFigures) o.hiddenLayers = 1u << kLayerOfFigures;
        const engine::RenderStats drawn = renderer->RenderViewTo(map, down, o);
        EXPECT_GT(drawn.instances, 0);
        const engine::Image img = map.Read();
        EXPECT_EQ(magenta(at(img, -10, -25)), c.sparksShow) << Describe(at(img, -10, -25));
        EXPECT_EQ(green(at(img, 6, -20)), c.figureShows) << Describe(at(img, 6, -20));
        EXPECT_EQ(Near(at(img, -38, 38), plain, 0.01f), c.plainCorner) << Describe(at(img, -38, 38));
        EXPECT_TRUE(Red(at(img, 22, 18))) << "north-east, from 50 m up";
    }
}

TEST_F(GlTest, TheMapLookAndTheShadowsAreTheCallersToChoose) {
    BuildTown(*tw);
    struct Case {
        const char* what;
        float lighten, flatten;
        bool shadows;
    };
    const Case cases[] = {{"as drawn", 0, 0, false}, {"lightened", 0.3f, 0, false}, {"flattened", 0, 0.8f, false},
                          {"shadowed", 0, 0, true}};
    std::vector<RgbaImage> pictures;
    for (const Case& c : cases) {
        engine::MapPictureOptions o = TownOptions();
        o.lighten = c.lighten;
        o.flatten = c.flatten;
        o.shadows = c.shadows;
        std::string error;
        pictures.push_back(engine::DrawTopDownPicture(*renderer, kCentre, kSpan, kPixels, o, error));
        ASSERT_FALSE(pictures.back().Empty()) << c.what << ": " << error;
    }
    const Color red = MapAt(pictures[0], 22, 18), floor = MapAt(pictures[0], 0, 10);
    EXPECT_GT(Brightness(MapAt(pictures[1], 22, 18)), Brightness(red) + 0.1f);
    EXPECT_GT(Brightness(MapAt(pictures[1], 0, 10)), Brightness(floor) + 0.1f);
    EXPECT_LT(Spread(MapAt(pictures[2], 22, 18)), 0.5f * Spread(red));
    // The sun stands south-east, 40 degrees up: the red box's shadow falls north of it,
    // on floor that is lit without shadows.
    const Color open = MapAt(pictures[0], 21, 24.5f), shaded = MapAt(pictures[3], 21, 24.5f);
    EXPECT_LT(Brightness(shaded), 0.8f * Brightness(open)) << Describe(shaded) << " vs " << Describe(open);
    EXPECT_NEAR(Brightness(MapAt(pictures[3], -5, 20)), Brightness(MapAt(pictures[0], -5, 20)), 0.03f);
}

TEST_F(GlTest, TheAtlasTakesTheCitysMapBesideTheWeaponPicturesAndFailsCleanlyWhenFull) {
    // The game's world registers the weapons' pictures; placed, as the HUD would have them.
    SpriteAtlas& atlas = SpriteAtlas::Of(tw->world());
    const std::vector<std::string> weapons = atlas.Names();
    ASSERT_GT(weapons.size(), 20u);
    for (const std::string& name : weapons) ASSERT_NE(atlas.Find(name), nullptr) << name;
    const std::vector<SpriteAtlas::Region> weaponRegions = [&] {
        std::vector<SpriteAtlas::Region> out;
        for (const std::string& name : weapons) out.push_back(*atlas.Find(name));
        return out;
    }();
    const RgbaImage firstWeapon = *atlas.Picture(weapons.front());

    BuildTown(*tw);
    std::string error;
    for (int pixels : {1024, 2048}) {
        SCOPED_TRACE(pixels);
        const std::string name = "map" + std::to_string(pixels);
        ASSERT_TRUE(engine::AddTopDownPicture(tw->world(), *renderer, name, kCentre, kSpan, pixels, error)) << error;
        const SpriteAtlas::Region* r = atlas.Find(name);
        ASSERT_NE(r, nullptr);
        EXPECT_LE(r->x + r->width, atlas.Pixels().width);
        EXPECT_LE(r->y + r->height, atlas.Pixels().height);
    }
    EXPECT_LE(atlas.Pixels().width, 4096);
    EXPECT_LE(atlas.Pixels().height, 4096);

    // A second 2048 map has no room: refused, logged, its name gone, the rest as it was.
    const std::uint64_t version = atlas.Version();
    engine::LogCapture log;
    EXPECT_FALSE(engine::AddTopDownPicture(tw->world(), *renderer, "map/extra", kCentre, kSpan, 2048, error));
    EXPECT_NE(error.find("no room"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("sprite atlas is full", engine::LogLevel::Error));
    EXPECT_FALSE(atlas.Has("map/extra"));
    EXPECT_EQ(atlas.Version(), version);
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const SpriteAtlas::Region* r = atlas.Find(weapons[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->x, weaponRegions[i].x);
        EXPECT_EQ(r->y, weaponRegions[i].y);
    }
    const SpriteAtlas::Region& w = weaponRegions.front();
    for (int y = 0; y < w.height; ++y)
        ASSERT_EQ(std::memcmp(atlas.Pixels().At(w.x, w.y + y), firstWeapon.At(0, y), static_cast<std::size_t>(w.width) * 4),
                  0)
            << "row " << y;

    // Sizes it cannot draw are refused before anything is drawn.
    for (int pixels : {8, 5000}) {
        EXPECT_FALSE(engine::AddTopDownPicture(tw->world(), *renderer, "map/odd", kCentre, kSpan, pixels, error));
        EXPECT_FALSE(atlas.Has("map/odd"));
    }
}

}  // namespace
}  // namespace render_tests
