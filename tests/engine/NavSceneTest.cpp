// The navigation mesh of loaded scenes: built on the loading thread at every load, a
// city of blocks whose every roof reaches the streets, and the match map, where no
// spawn socket may drop a character somewhere the zone's centre cannot be walked to.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoad.h"
#include "game/world/CityBlocks.h"
#include "tests/engine/NavTestSupport.h"

namespace {

using engine::NavPathStatus;
using engine::Vec3;
using nlohmann::json;

// Registers the NavCity scene with the world's content library without loading it, so a test must
// still start a load by name. The world has to be made with content (the true passed to NavWorld),
// because the scene names a Ground template that it does not define itself.
void AddCityScene(engine::World& w) {
    const json scene = {
        {"scene", "NavCity"},
        {"objects",
         json::array({json{{"template", "Ground"}},
                      json{{"builder", city::kCityBlocksBuilder},
                           {"seed", 77},
                           {"BlocksX", 4},
                           {"BlocksZ", 3},
                           {"BlockSize", 36},
                           {"StreetWidth", 12},
                           {"Height", json::array({4, 30})}}})}};
    engine::ContentLibrary& library = *w.Content();
    library.AddScene(library.ParseScene(scene, "(nav test scene)"));
}

// Drives a load by stepping the world until it is done, for at most 600 steps. It returns the load
// even when that limit runs out, so callers check for the Activated stage themselves.
std::shared_ptr<engine::SceneLoad> Load(engine::World& w, const std::string& name) {
    auto load = w.LoadSceneAsync(name);
    for (int i = 0; i < 600 && !load->Done(); ++i) w.StepFixed();
    return load;
}

TEST(NavScene, ALoadBuildsTheMeshOnItsWorkerAndEveryRoofOfTheCityReachesTheStreets) {
    auto w = nav_test::NavWorld(nav_test::NoCache(), true);
    AddCityScene(*w);
    engine::NavigationService& nav = nav_test::Nav(*w);
    auto load = w->LoadSceneAsync("NavCity");
    bool sawServiceWork = false;
    for (int i = 0; i < 600 && !load->Done(); ++i) {
        // Sampled before each step and accumulated, since the stage is passed through and no
        // longer shows once the load is done.
        sawServiceWork |= load->CurrentStage() == engine::SceneLoad::Stage::ServiceWork;
        EXPECT_FALSE(nav.HasMesh());  // installed at the switch, not before
        w->StepFixed();
    }
    // Fails both when the 600 steps ran out and when the load ended in another stage.
    ASSERT_EQ(load->CurrentStage(), engine::SceneLoad::Stage::Activated);
    EXPECT_TRUE(sawServiceWork);
    ASSERT_TRUE(nav.HasMesh());
    EXPECT_EQ(nav.LastBuild().scene, "NavCity");
    EXPECT_GT(nav.LastBuild().tiles, 1u);
    EXPECT_FALSE(nav.LastBuild().fromCache);
    EXPECT_GT(nav.LastBuild().links, 0);

    const engine::NavIslandReport islands = nav.Islands();
    // Some polygons must lie off the ground, or the zero unreachable count below would say nothing
    // about roofs.
    EXPECT_GT(islands.polygons, islands.groundPolygons);
    EXPECT_EQ(islands.unreachable, 0u);

    // Anywhere on the mesh, roofs included, walks to the middle of the map.
    const auto centre = nav.NearestPoint(Vec3(0, 0, 0), Vec3(10, 2, 10));
    ASSERT_TRUE(centre.has_value());
    // A fixed seed, so a failing point comes up again on the next run.
    engine::Random random(5);
    std::vector<Vec3> corners;
    int roofs = 0;
    for (int i = 0; i < 200; ++i) {
        const Vec3 p = *nav.RandomPoint(random);
        // Adds 1 for a point above 3, which is under the smaller Height number of 4 given to the
        // builder.
        roofs += p.y > 3;
        EXPECT_EQ(nav.FindPath(p, *centre, corners), NavPathStatus::Complete) << p.x << " " << p.y << " " << p.z;
    }
    // Without this, 200 points at street level would pass and prove nothing about roofs.
    EXPECT_GT(roofs, 0);
}

TEST(NavScene, ASceneWithoutStaticGeometryDropsTheOldMesh) {
    auto w = nav_test::NavWorld(nav_test::NoCache(), true);
    AddCityScene(*w);
    engine::ContentLibrary& library = *w->Content();
    library.AddScene(library.ParseScene(json{{"scene", "Void"}, {"objects", json::array({json{{"name", "Nothing"}}})}},
                                        "(nav test scene)"));
    ASSERT_EQ(Load(*w, "NavCity")->CurrentStage(), engine::SceneLoad::Stage::Activated);
    // Shows there was a mesh to drop, so the last check cannot pass merely because none was ever
    // built.
    ASSERT_TRUE(nav_test::Nav(*w).HasMesh());
    ASSERT_EQ(Load(*w, "Void")->CurrentStage(), engine::SceneLoad::Stage::Activated);
    EXPECT_FALSE(nav_test::Nav(*w).HasMesh());
}

TEST(NavScene, AReplacedLoadNeverInstallsItsMesh) {
    auto w = nav_test::NavWorld(nav_test::NoCache(), true);
    AddCityScene(*w);
    engine::ContentLibrary& library = *w->Content();
    library.AddScene(library.ParseScene(json{{"scene", "Void"}, {"objects", json::array({json{{"name", "Nothing"}}})}},
                                        "(nav test scene)"));
    auto city = w->LoadSceneAsync("NavCity");
    // Waits for the stage rather than for Done, to catch the city load in the middle of its
    // service work.
    for (int i = 0; i < 600 && city->CurrentStage() != engine::SceneLoad::Stage::ServiceWork; ++i) w->StepFixed();
    ASSERT_EQ(city->CurrentStage(), engine::SceneLoad::Stage::ServiceWork);
    // Starting the second load is what cancels the first; the test keeps its pointer to the city
    // load to ask it afterwards.
    auto empty = Load(*w, "Void");
    EXPECT_TRUE(city->Cancelled());
    EXPECT_EQ(empty->CurrentStage(), engine::SceneLoad::Stage::Activated);
    // Extra steps leave time for a late city result to turn up. Void has no static geometry, so a
    // mesh here could only be the city's.
    for (int i = 0; i < 10; ++i) w->StepFixed();
    EXPECT_FALSE(nav_test::Nav(*w).HasMesh());
}

TEST(NavScene, NoSpawnSocketOfTheMatchMapLandsWhereTheZoneCentreIsOutOfReach) {
    auto w = nav_test::NavWorld(nav_test::NoCache(), true);
    ASSERT_EQ(Load(*w, "VuzoruVaredoRozo")->CurrentStage(), engine::SceneLoad::Stage::Activated);
    engine::NavigationService& nav = nav_test::Nav(*w);
    ASSERT_TRUE(nav.HasMesh());
    engine::SceneObject* sockets = w->Find("SpawnSockets");
    engine::SceneObject* zone = w->Find("RedZone");
    ASSERT_NE(sockets, nullptr);
    ASSERT_NE(zone, nullptr);
    const Vec3 z = zone->GetTransform().Position();
    // The zone's own height is dropped: the search starts at y 0 with a tall vertical extent of
    // 50.
    const auto centre = nav.NearestPoint(Vec3(z.x, 0, z.z), Vec3(10, 50, 10));
    ASSERT_TRUE(centre.has_value());
    // With no sockets the loop below would pass without checking anything.
    ASSERT_FALSE(sockets->GetTransform().Children().empty());
    std::vector<Vec3> corners;
    for (engine::Transform* socket : sockets->GetTransform().Children()) {
        // The vertical search extent is the socket's height plus 5, so 45 for a socket at y 40: it
        // grows with the drop, while 1.5 sideways keeps the landing close to the socket's own
        // column.
        const Vec3 s = socket->Position();
        // A character comes straight down onto the first surface below the socket:
        // of the mesh under it, the nearest to the socket is the highest.
        const auto landing = nav.NearestPoint(Vec3(s.x, s.y, s.z), Vec3(1.5f, s.y + 5, 1.5f));
        // Stops the test here, as landing is dereferenced next; the path check after it only
        // records a failure, so one run names each socket that lands out of reach.
        ASSERT_TRUE(landing.has_value()) << socket->Object().Name() << ": nothing to land on";
        EXPECT_EQ(nav.FindPath(*landing, *centre, corners), NavPathStatus::Complete)
            << socket->Object().Name() << " lands at " << landing->x << " " << landing->y << " " << landing->z;
    }
}

}  // namespace
