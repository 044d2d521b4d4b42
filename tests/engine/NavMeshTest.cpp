// The navigation mesh built from hand-made scenes: what counts as static geometry,
// paths around obstacles, the walkability ray, random points and the roof links.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/NavTestSupport.h"

namespace {

using engine::NavArea;
using engine::NavPathStatus;
using engine::Vec3;
using nav_test::Box;
using nav_test::Ground;
using nav_test::Nav;

float PathLength(const std::vector<Vec3>& corners) {
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::length(corners[i] - corners[i - 1]);
    return length;
}

TEST(NavMesh, PathGoesAroundAWallAndTheRayStopsAtIt) {
    auto w = nav_test::NavWorld();
    Ground(*w);
    // An obstacle: nothing walks on it, so no links lead over it.
    Box(*w, "Wall", Vec3(0, 0, 0), Vec3(2, 3, 30))->AddComponent<engine::NavMeshModifier>()->SetArea(NavArea::Obstacle);
    ASSERT_TRUE(Nav(*w).BuildContentScene());

    std::vector<Vec3> corners;
    ASSERT_EQ(Nav(*w).FindPath(Vec3(-10, 0, 0), Vec3(10, 0, 0), corners), NavPathStatus::Complete);
    ASSERT_GE(corners.size(), 3u);  // it has to turn round an end of the wall
    EXPECT_NEAR(corners.front().x, -10, 0.3f);
    EXPECT_NEAR(corners.back().x, 10, 0.3f);
    EXPECT_GT(PathLength(corners), 30.f);  // round a 30 m wall, not through it
    for (const Vec3& c : corners) EXPECT_TRUE(std::fabs(c.x) > 1.3f || std::fabs(c.z) > 15.3f) << c.x << " " << c.z;

    const engine::NavRayHit blocked = Nav(*w).Raycast(Vec3(-10, 0, 0), Vec3(10, 0, 0));
    EXPECT_TRUE(blocked.hit);
    // The wall's face less the agent radius, rounded out to whole cells.
    EXPECT_GT(blocked.point.x, -2.1f);
    EXPECT_LT(blocked.point.x, -1.3f);
    EXPECT_NEAR(std::fabs(blocked.normal.x), 1, 0.01f);
    const engine::NavRayHit open = Nav(*w).Raycast(Vec3(-10, 0, 20), Vec3(10, 0, 20));
    EXPECT_FALSE(open.hit);
}

TEST(NavMesh, NoPathToAPlaceOffTheMeshAndAPartialOneToAnUnjoinedIsland) {
    auto w = nav_test::NavWorld(nav_test::NoRoofLinks());
    Ground(*w);
    Box(*w, "Tower", Vec3(15, 0, 15), Vec3(8, 10, 8));
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    std::vector<Vec3> corners;
    EXPECT_EQ(Nav(*w).FindPath(Vec3(0, 0, 0), Vec3(0, 0, 200), corners), NavPathStatus::None);
    EXPECT_TRUE(corners.empty());
    // The tower's roof is an island of its own without links.
    EXPECT_EQ(Nav(*w).FindPath(Vec3(0, 0, 0), Vec3(15, 10, 15), corners), NavPathStatus::Partial);
    EXPECT_LT(corners.back().y, 1.f);
    EXPECT_GT(Nav(*w).Islands().unreachable, 0u);
}

// What a box standing on the ground gives, by its modifier or body.
struct StaticCase {
    const char* name;
    int modifier;  // -1: none; else a NavArea
    bool rigidbody;
    bool kinematic;
    bool walkableOnTop;     // the roof becomes mesh
    bool groundUnderneath;  // the ground it stands on stays mesh
};

class NavStatic : public testing::TestWithParam<StaticCase> {};

TEST_P(NavStatic, ABoxCountsAsItsModifierAndBodySay) {
    const StaticCase& c = GetParam();
    auto w = nav_test::NavWorld();
    Ground(*w);
    engine::SceneObject* box = Box(*w, "Box", Vec3(0, 0, 0), Vec3(6, 1.5f, 6));
    if (c.modifier >= 0) box->AddComponent<engine::NavMeshModifier>()->SetArea(static_cast<NavArea>(c.modifier));
    if (c.rigidbody) box->AddComponent<engine::Rigidbody>()->SetKinematic(c.kinematic);
    ASSERT_TRUE(Nav(*w).BuildContentScene());

    // The search box finds polygons by their bounds: a mesh point counts only when it
    // is right there.
    auto meshAt = [&](const Vec3& p) {
        const auto hit = Nav(*w).NearestPoint(p, Vec3(0.5f, 0.3f, 0.5f));
        return hit && glm::length(*hit - p) < 0.3f;
    };
    EXPECT_EQ(meshAt(Vec3(0, 1.5f, 0)), c.walkableOnTop);
    EXPECT_EQ(meshAt(Vec3(0, 0, 0)), c.groundUnderneath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavStatic,
    testing::Values(StaticCase{"NoModifierIsWalkable", -1, false, false, true, false},
                    StaticCase{"Walkable", static_cast<int>(NavArea::Walkable), false, false, true, false},
                    StaticCase{"ObstacleBlocksAndIsNotWalkedOn", static_cast<int>(NavArea::Obstacle), false, false,
                               false, false},
                    StaticCase{"IgnoredIsLeftOut", static_cast<int>(NavArea::Ignored), false, false, false, true},
                    StaticCase{"ADynamicBodyMoves", -1, true, false, false, true},
                    StaticCase{"AKinematicBodyMovesToo", -1, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavMesh, AModifierOnAParentCoversItsChildren) {
    auto w = nav_test::NavWorld();
    Ground(*w);
    engine::SceneObject* parent = w->CreateObject("Building");
    parent->AddComponent<engine::NavMeshModifier>()->SetArea(NavArea::Ignored);
    Box(*w, "Part", Vec3(0, 0, 0), Vec3(6, 1.5f, 6))->GetTransform().SetParent(&parent->GetTransform());
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    const auto under = Nav(*w).NearestPoint(Vec3(0, 0, 0), Vec3(0.5f, 0.3f, 0.5f));
    ASSERT_TRUE(under.has_value());
    EXPECT_LT(glm::length(*under), 0.3f);
}

TEST(NavMesh, NothingStaticGivesNoMeshAndQueriesFindNothing) {
    auto w = nav_test::NavWorld();
    EXPECT_FALSE(Nav(*w).BuildContentScene());
    engine::Random random(3);
    std::vector<Vec3> corners;
    EXPECT_FALSE(Nav(*w).NearestPoint(Vec3(0)).has_value());
    EXPECT_FALSE(Nav(*w).RandomPoint(random).has_value());
    EXPECT_EQ(Nav(*w).FindPath(Vec3(0), Vec3(1, 0, 0), corners), NavPathStatus::None);
    EXPECT_TRUE(Nav(*w).Raycast(Vec3(0), Vec3(1, 0, 0)).hit);
}

TEST(NavMesh, RoofLinksJoinEveryRoofToTheGroundBothWays) {
    auto w = nav_test::NavWorld();
    Ground(*w);
    Box(*w, "Low", Vec3(-12, 0, -12), Vec3(10, 4, 10));
    Box(*w, "High", Vec3(12, 0, 12), Vec3(12, 25, 8));
    Box(*w, "Step", Vec3(12, 0, -12), Vec3(6, 0.4f, 6));  // walked onto: no links
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    EXPECT_GT(Nav(*w).LastBuild().links, 0);
    const engine::NavIslandReport islands = Nav(*w).Islands();
    EXPECT_GT(islands.polygons, islands.groundPolygons);  // the roofs are islands of their own
    EXPECT_EQ(islands.unreachable, 0u);

    std::vector<Vec3> corners;
    for (const Vec3& roof : {Vec3(-12, 4, -12), Vec3(12, 25, 12)}) {
        EXPECT_EQ(Nav(*w).FindPath(roof, Vec3(0, 0, 25), corners), NavPathStatus::Complete) << roof.y;
        EXPECT_NEAR(corners.front().y, roof.y, 0.3f);
        EXPECT_EQ(Nav(*w).FindPath(Vec3(0, 0, 25), roof, corners), NavPathStatus::Complete) << roof.y;
        EXPECT_NEAR(corners.back().y, roof.y, 0.3f);
    }
}

// A building in parts, as the city makes them: a body on the pillars of an arcade and
// a thin roof slab on it. Its roof links start on the slab and end on the ground, not
// at the body's own top and bottom (the first in the slab, the second in mid-air).
TEST(NavMesh, ABuildingInPartsLinksItsRoofSlabToTheGroundBesideIt) {
    auto w = nav_test::NavWorld();
    Ground(*w);
    Box(*w, "Body", Vec3(0, 3.5f, 0), Vec3(11, 3.5f, 11));
    Box(*w, "Roof", Vec3(0, 7, 0), Vec3(11, 0.1f, 11));
    for (const float x : {-5.2f, 5.2f})
        for (const float z : {-5.2f, 5.2f}) Box(*w, "Pillar", Vec3(x, 0, z), Vec3(0.6f, 3.5f, 0.6f));
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    EXPECT_EQ(Nav(*w).Islands().unreachable, 0u);
    std::vector<Vec3> corners;
    EXPECT_EQ(Nav(*w).FindPath(Vec3(0, 7.1f, 0), Vec3(0, 0, 25), corners), NavPathStatus::Complete);
    EXPECT_EQ(Nav(*w).FindPath(Vec3(0, 0, 25), Vec3(0, 7.1f, 0), corners), NavPathStatus::Complete);
    EXPECT_NEAR(corners.back().y, 7.1f, 0.3f);
}

TEST(NavMesh, RandomPointsFollowTheStreamAndGroundOnlyLeavesRoofsOut) {
    auto w = nav_test::NavWorld();
    Ground(*w, 30);
    Box(*w, "Roof", Vec3(0, 0, 0), Vec3(16, 5, 16));
    ASSERT_TRUE(Nav(*w).BuildContentScene());

    auto draw = [&](std::uint64_t seed, bool groundOnly) {
        engine::Random random(seed);
        std::vector<Vec3> points;
        for (int i = 0; i < 300; ++i) points.push_back(*Nav(*w).RandomPoint(random, groundOnly));
        return points;
    };
    const std::vector<Vec3> all = draw(7, false);
    EXPECT_EQ(all, draw(7, false));
    EXPECT_NE(all, draw(8, false));
    int onRoof = 0;
    for (const Vec3& p : all) onRoof += p.y > 4;
    EXPECT_GT(onRoof, 10);  // the roof holds about a third of the walkable area
    for (const Vec3& p : draw(7, true)) EXPECT_LT(p.y, 1.f);
}

}  // namespace

namespace {

TEST(NavMesh, AMapOfThousandsOfTilesFitsThePolygonReferences) {
    // 75 x 75 tiles: more tiles leave fewer reference bits for each tile's polygons.
    engine::NavSettings s;
    s.useCache = false;
    s.build.cellSize = 1;
    s.build.tileSize = 8;
    auto w = nav_test::NavWorld(s);
    Ground(*w, 600);
    ASSERT_TRUE(Nav(*w).BuildContentScene());
    EXPECT_GT(Nav(*w).LastBuild().tiles, 5000u);
    std::vector<Vec3> corners;
    EXPECT_EQ(Nav(*w).FindPath(Vec3(-280, 0, -280), Vec3(280, 0, 280), corners), NavPathStatus::Complete);
    EXPECT_NEAR(corners.back().x, 280, 1.f);
}

}  // namespace
