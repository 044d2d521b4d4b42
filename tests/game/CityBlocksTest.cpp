// The CityBlocks scene builder: blocks on a grid with streets between them, one box
// building per lot inside its setback; the same seed gives the same city and another
// seed another; bad parameters fail the scene naming the file and the parameter; and
// the buildings are real geometry next to hand-placed objects in one scene.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/world/CityBlocks.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ObjectRecipe;
using engine::Vec3;
using nlohmann::json;

// The entry is taken by value, so the builder key goes into a copy and the caller's json stays as
// it was. The builder runs inside ParseScene, so the returned recipe already holds blocks and
// buildings. The bad-parameter cases rely on the name "city.json" and on the city being object 0.
engine::SceneRecipe CityScene(testing_support::TestWorld& tw, json entry) {
    entry["builder"] = city::kCityBlocksBuilder;
    const json scene = {{"scene", "City"}, {"objects", json::array({entry})}};
    return tw->Content()->ParseScene(scene, "city.json");
}

// Joins the JSON text of the roots in their order, so one string comparison covers them all and
// swapping two different roots shows up too.
std::string Dump(const engine::SceneRecipe& s) {
    std::string out;
    for (const ObjectRecipe& o : s.objects) out += engine::RecipeToJson(o).dump();
    return out;
}

TEST(CityBlocks, TheSameSeedBuildsTheSameCityAndAnotherSeedAnother) {
    testing_support::TestWorld tw;
    for (int seed : {1, 2, 1234, 987654321}) {
        SCOPED_TRACE(seed);
        const auto a = CityScene(tw, {{"seed", seed}});
        const auto b = CityScene(tw, {{"seed", seed}});
        const auto other = CityScene(tw, {{"seed", seed + 1}});
        EXPECT_EQ(Dump(a), Dump(b));
        EXPECT_EQ(a.contentHash, b.contentHash);
        EXPECT_NE(Dump(a), Dump(other));
        EXPECT_NE(a.contentHash, other.contentHash);
    }
}

// params goes to the builder; the other fields are the values the checks measure with, written out
// even where params leaves a value to the builder. The Defaults row passes an empty object and
// still expects 4 x 4 blocks of 40 m, so a changed builder default must be changed here too.
struct Layout {
    const char* name;
    json params;
    int blocksX, blocksZ;
    float blockSize, street;
    int lots;
    float setback;
    float minHeight, maxHeight;
    float emptyLots;
};

class CityLayouts : public ::testing::TestWithParam<Layout> {};

// Every building stands on the ground inside its own lot, inset by the setback, so
// the streets and the setbacks stay open; block centres sit on the grid's pitch.
TEST_P(CityLayouts, BuildingsStandInsideTheirLotsAndLeaveTheStreetsOpen) {
    const Layout& c = GetParam();
    testing_support::TestWorld tw;
    json params = c.params;
    // A fixed seed makes the draw of empty lots repeatable; the strict bounds at the end of the
    // test depend on that draw.
    params["seed"] = 77;
    const auto scene = CityScene(tw, params);
    ASSERT_EQ(scene.objects.size(), 1u);
    const ObjectRecipe& cityRoot = scene.objects[0];
    // A block without buildings still has its object: AllYards expects 2 * 3 = 6 children here.
    ASSERT_EQ(cityRoot.children.size(), static_cast<std::size_t>(c.blocksX * c.blocksZ));

    const float pitch = c.blockSize + c.street;
    const float lot = c.blockSize / static_cast<float>(c.lots);
    const float eps = 0.011f;  // positions and sizes are rounded to centimetres
    std::set<std::pair<float, float>> centres;
    int buildings = 0;
    for (const ObjectRecipe& block : cityRoot.children) {
        SCOPED_TRACE(block.name);
        // Centred grid: every centre is a whole number of pitches from the first.
        const float gx = (block.position.x + 0.5f * pitch * static_cast<float>(c.blocksX - 1)) / pitch;
        const float gz = (block.position.z + 0.5f * pitch * static_cast<float>(c.blocksZ - 1)) / pitch;
        // With four blocks at a pitch of 40 + 12 = 52 the first centre is at -78 and comes out as
        // 0, the next one, at -26, as 1.
        EXPECT_NEAR(gx, std::round(gx), 1e-3f);
        EXPECT_NEAR(gz, std::round(gz), 1e-3f);
        EXPECT_TRUE(centres.insert({block.position.x, block.position.z}).second) << "two blocks in one place";
        std::set<std::pair<int, int>> usedLots;
        for (const ObjectRecipe& b : block.children) {
            SCOPED_TRACE(b.name);
            ++buildings;
            EXPECT_NEAR(b.position.y, b.scale.y / 2, eps) << "standing on the ground";
            EXPECT_GE(b.scale.y, c.minHeight - eps);
            EXPECT_LE(b.scale.y, c.maxHeight + eps);
            // Moves the origin from the block's centre to its corner and counts lots from there:
            // with 20 m lots x = -10 gives 0.5 and lot 0, x = 10 gives 1.5 and lot 1. floor has to
            // come before the cast, which alone would turn -0.5 into 0 and pass a building outside
            // the block as one on lot 0.
            const int lx = static_cast<int>(std::floor((b.position.x + c.blockSize / 2) / lot));
            const int lz = static_cast<int>(std::floor((b.position.z + c.blockSize / 2) / lot));
            ASSERT_GE(lx, 0);
            ASSERT_LT(lx, c.lots);
            ASSERT_GE(lz, 0);
            ASSERT_LT(lz, c.lots);
            EXPECT_TRUE(usedLots.insert({lx, lz}).second) << "two buildings on one lot";
            const float lotX = -c.blockSize / 2 + lot * static_cast<float>(lx);
            const float lotZ = -c.blockSize / 2 + lot * static_cast<float>(lz);
            // In the default layout lot 0 runs from -20 to 0, so the walls must keep between -18.5
            // and -1.5.
            EXPECT_GE(b.position.x - b.scale.x / 2, lotX + c.setback - eps);
            EXPECT_LE(b.position.x + b.scale.x / 2, lotX + lot - c.setback + eps);
            EXPECT_GE(b.position.z - b.scale.z / 2, lotZ + c.setback - eps);
            EXPECT_LE(b.position.z + b.scale.z / 2, lotZ + lot - c.setback + eps);
            // The order counts as well as the number: collider first, then renderer. The fatal
            // check keeps the two index reads below in range.
            ASSERT_EQ(b.components.size(), 2u);
            EXPECT_EQ(b.components[0].type, "BoxCollider");
            EXPECT_EQ(b.components[1].type, "MeshRenderer");
        }
    }
    const int lots = c.blocksX * c.blocksZ * c.lots * c.lots;
    // Shares of exactly 0 and 1 leave nothing to chance and give an exact count; a share between
    // them only has to give a mix of built and empty lots.
    if (c.emptyLots == 0) {
        EXPECT_EQ(buildings, lots);
    } else if (c.emptyLots == 1) {
        EXPECT_EQ(buildings, 0);
    } else {
        EXPECT_GT(buildings, 0);
        EXPECT_LT(buildings, lots);
    }
}

// TightSetback sits at the edge of what the builder accepts: lots of 10 / 2 = 5 m less 2 m on both
// sides leave 1 m, while SetbackEatsTheLot below leaves half a metre and must fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, CityLayouts,
    ::testing::Values(
        Layout{"Defaults", json::object(), 4, 4, 40, 12, 2, 1.5f, 6, 30, 0.1f},
        Layout{"OneBlockOneLot", {{"BlocksX", 1}, {"BlocksZ", 1}, {"LotsPerSide", 1}, {"EmptyLots", 0}},
               1, 1, 40, 12, 1, 1.5f, 6, 30, 0},
        Layout{"LongNarrowGridNoStreets",
               {{"BlocksX", 9}, {"BlocksZ", 2}, {"StreetWidth", 0}, {"BlockSize", 24}, {"LotsPerSide", 4},
                {"Setback", 0.5}, {"Height", {3, 3}}, {"EmptyLots", 0}},
               9, 2, 24, 0, 4, 0.5f, 3, 3, 0},
        Layout{"AllYards", {{"BlocksX", 2}, {"BlocksZ", 3}, {"EmptyLots", 1}}, 2, 3, 40, 12, 2, 1.5f, 6, 30, 1},
        Layout{"TightSetback", {{"BlockSize", 10}, {"LotsPerSide", 2}, {"Setback", 2}, {"EmptyLots", 0.5}},
               4, 4, 10, 12, 2, 2, 6, 30, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCity {
    const char* name;
    json params;
    const char* mention;  // after "city.json: objects[0] (CityBlocks)"
};

class BadCities : public ::testing::TestWithParam<BadCity> {};

TEST_P(BadCities, FailTheSceneNamingTheFileAndTheParameter) {
    const BadCity& c = GetParam();
    testing_support::TestWorld tw;
    json params = c.params;
    // One case tests the seed itself, so a seed already given is left alone.
    if (!params.contains("seed")) params["seed"] = 1;
    try {
        CityScene(tw, params);
        // Reached only if nothing was thrown. An exception of a type other than ContentError
        // passes the catch below and is reported by gtest as a failure.
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        const std::string what = e.what();
        // rfind with position 0 tries the start of the string only, so this is a prefix test; the
        // message may go on after the mention.
        EXPECT_EQ(what.rfind(std::string("city.json: objects[0] (CityBlocks)") + c.mention, 0), 0u) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCities,
    ::testing::Values(BadCity{"NoBlocks", {{"BlocksX", 0}}, ".BlocksX: must be 1..64"},
                      BadCity{"FractionOfABlock", {{"BlocksZ", 2.5}}, ".BlocksZ: expected an integer"},
                      BadCity{"NegativeBlockSize", {{"BlockSize", -5}}, ".BlockSize: must be 4..1000"},
                      BadCity{"AbsurdStreet", {{"StreetWidth", 1e308}}, ".StreetWidth: out of range"},
                      BadCity{"HeightsUpsideDown", {{"Height", {30, 6}}}, ".Height: expected [lowest, highest]"},
                      BadCity{"HeightNotAPair", {{"Height", 12}}, ".Height: expected an array of two numbers"},
                      BadCity{"NoColours", {{"Colors", json::array()}}, ".Colors: expected at least one colour"},
                      BadCity{"ShortColour", {{"Colors", {{1, 0.5, 0}, {1, 2}}}}, ".Colors[1]: expected [r, g, b]"},
                      BadCity{"SetbackEatsTheLot", {{"BlockSize", 10}, {"LotsPerSide", 4}, {"Setback", 1}},
                              ".Setback: leaves less than a metre"},
                      BadCity{"NameWithASlash", {{"Name", "Down/Town"}}, ".Name: expected a plain object name"},
                      BadCity{"Misspelt", {{"StreetWidht", 10}}, ".StreetWidht: unknown parameter"},
                      BadCity{"LayerOutOfRange", {{"Layer", 40}}, ".Layer: must be 0..31"},
                      BadCity{"SeedNotAWholeNumber", {{"seed", 1.5}}, ".seed: expected a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene that puts the generated city next to hand-placed objects: the buildings
// are solid where the recipes say, the streets are open down to the hand-placed
// ground, and the crate is where the file puts it.
TEST(CityBlocks, ASceneMixesTheBuiltCityWithHandPlacedObjects) {
    testing_support::TestWorldOptions options;
    options.withPhysics = true;
    testing_support::TestWorld tw(options);
    // The seed stands at scene level here; the city entry has none of its own.
    tw->Content()->AddScene(tw->Content()->ParseScene(json::parse(R"({"scene": "Town", "seed": 5, "objects": [
        {"template": "Ground"},
        {"builder": "CityBlocks", "BlocksX": 3, "BlocksZ": 2, "EmptyLots": 0, "Center": [10, 0, -20]},
        {"template": "Crate", "name": "Crate1", "position": [10, 0.7, -20]}]})"), "town.json"));
    engine::LogCapture log;
    ASSERT_TRUE(tw->LoadSceneNow("Town"));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    tw.Frame();

    engine::SceneObject* crate = tw->Find("Crate1");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetTransform().Position(), Vec3(10, 0.7f, -20));

    const auto recipe = tw->Content()->LoadScene("Town");
    const ObjectRecipe& cityRoot = recipe->objects.at(1);
    ASSERT_EQ(cityRoot.name, "City");
    engine::PhysicsWorld& physics = *tw.physics();
    int checked = 0;
    for (const ObjectRecipe& block : cityRoot.children)
        for (const ObjectRecipe& b : block.children) {
            SCOPED_TRACE(block.name + "/" + b.name);
            // Adding positions gives the scene position only while the root and the blocks are
            // neither rotated nor scaled.
            const Vec3 top = cityRoot.position + block.position + b.position + Vec3(0, b.scale.y / 2, 0);
            const auto hit = physics.Raycast(top + Vec3(0, 50, 0), {0, -1, 0});
            ASSERT_TRUE(hit.has_value());
            EXPECT_NEAR(hit->point.y, top.y, 0.02f) << "the roof";
            EXPECT_EQ(&hit->collider->Object(), tw->Find("City/" + block.name + "/" + b.name));
            ++checked;
        }
    // Four buildings per block come from the default two lots per side with EmptyLots at 0. The
    // count also catches loops that ran over nothing.
    EXPECT_EQ(checked, 3 * 2 * 4);
    // Midway between the first two blocks along x: a street, open to the ground.
    const float street = cityRoot.children[0].position.x + 20 + 6;
    // 20 is half a default block and 6 half a default street. Three blocks stand at -52, 0 and 52
    // from the root, so from the first one the ray falls at -26. With two rows, the root's own z
    // lies in the street between them, so the ray comes down on a crossing.
    const auto down = physics.Raycast(Vec3(cityRoot.position.x + street, 100, cityRoot.position.z), {0, -1, 0});
    ASSERT_TRUE(down.has_value());
    EXPECT_NEAR(down->point.y, 0, 0.02f);
    EXPECT_EQ(down->collider->Object().Name(), "Ground");
}

}  // namespace
