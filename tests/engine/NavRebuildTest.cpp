// Rebuilding only the tiles a change of static geometry touches: walls put up and
// taken down, crates, roofs and their links, the agents on replaced tiles, areas that
// touch nothing, the disk cache, and the result against a whole build of the changed
// scene.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <vector>

#include <unistd.h>

#include "engine/core/Random.h"
#include "engine/nav/NavCache.h"
#include "engine/nav/NavMeshAgent.h"
#include "tests/engine/NavTestSupport.h"

namespace engine {
void PrintTo(const NavTileCoord& t, std::ostream* os) { *os << "(" << t.x << ", " << t.z << ")"; }
void PrintTo(const NavTileInfo& t, std::ostream* os) {
    *os << "(" << t.at.x << ", " << t.at.z << ") stamp " << t.stamp << ": " << t.polygons << " polygons, content "
        << std::hex << t.content << ", flags " << t.flags << std::dec;
}
}  // namespace engine

namespace {

using engine::NavBounds;
using engine::NavMeshAgent;
using engine::NavPathStatus;
using engine::NavStaticBounds;
using engine::NavTileCoord;
using engine::NavTileInfo;
using engine::SceneObject;
using engine::Vec3;
using engine::World;
using nav_test::Box;
using nav_test::Nav;
using nav_test::Obstacle;

// Tiles of 9.6 m (32 cells of 0.3 m) laid from the ground's corner at -30: tile i spans
// -30 + 9.6 i to -20.4 + 9.6 i along x (and z). Everything below is placed by that grid.
engine::NavSettings SmallTiles() {
    engine::NavSettings s = nav_test::NoCache();
    s.build.tileSize = 32;
    return s;
}

// The yard: a 60 m ground cut in two by a thick wall along x with one corridor through
// it (x 1.1..6.1, z -8..0, inside tile (3, 2)); north of it a tower (x 3.2..9.2, z
// 10.2..16.2) whose east roof link starts in tile x 3 and lands in tile x 4, and a shed
// in the north-west; a crate in the middle of tile (1, 1), and a post just beyond the
// east edge of tile (5, 5), inside its border.
void Yard(World& w) {
    nav_test::Ground(w);
    Obstacle(w, "West", Vec3(-14.45f, 0, -4), Vec3(31.1f, 3, 8));
    Obstacle(w, "East", Vec3(18.05f, 0, -4), Vec3(23.9f, 3, 8));
    Box(w, "Tower", Vec3(6.2f, 0, 13.2f), Vec3(6, 6, 6));
    Box(w, "Shed", Vec3(-24.5f, 0, 14.5f), Vec3(5, 4, 5));
    Obstacle(w, "Crate", Vec3(-15.6f, 0, -15.6f), Vec3(1, 1, 1));
    Obstacle(w, "Post", Vec3(28.1f, 0, 22.8f), Vec3(0.6f, 2, 1.5f));  // x 27.8..28.4
}

std::unique_ptr<World> YardWorld(engine::NavSettings settings = SmallTiles()) {
    auto w = nav_test::NavWorld(std::move(settings));
    Yard(*w);
    EXPECT_TRUE(Nav(*w).BuildContentScene());
    return w;
}

const Vec3 kSouth(3.6f, 0, -20), kNorth(3.6f, 0, 5);

// Across the corridor, sealing it: x 0.8..6.4, z -4.5..-3.5.
SceneObject* CorridorWall(World& w) { return Obstacle(w, "Wall", Vec3(3.6f, 0, -4), Vec3(5.6f, 3, 1)); }

NavPathStatus PathStatus(World& w, const Vec3& from, const Vec3& to, std::vector<Vec3>* out = nullptr) {
    std::vector<Vec3> corners;
    const NavPathStatus status = Nav(w).FindPath(from, to, corners);
    if (out) *out = corners;
    return status;
}

// What a tile is, leaving out which slot and salt the mesh gave it.
struct Shape {
    NavTileCoord at;
    std::uint64_t content, flags;
    int polygons;
    friend bool operator==(const Shape&, const Shape&) = default;
};
std::vector<Shape> Shapes(const std::vector<NavTileInfo>& tiles) {
    std::vector<Shape> out;
    for (const NavTileInfo& t : tiles) out.push_back({t.at, t.content, t.flags, t.polygons});
    return out;
}
void PrintTo(const Shape& s, std::ostream* os) {
    *os << "(" << s.at.x << ", " << s.at.z << "): " << s.polygons << " polygons, content " << std::hex << s.content
        << ", flags " << s.flags << std::dec;
}

const NavTileInfo* TileAt(const std::vector<NavTileInfo>& tiles, const NavTileCoord& at) {
    for (const NavTileInfo& t : tiles)
        if (t.at == at) return &t;
    return nullptr;
}

bool Contains(const std::vector<NavTileCoord>& tiles, const NavTileCoord& at) {
    return std::find(tiles.begin(), tiles.end(), at) != tiles.end();
}

// Every tile not in `rebuilt` is the very tile it was: same slot and salt, same bytes.
void ExpectUntouchedBut(const std::vector<NavTileInfo>& before, const std::vector<NavTileInfo>& after,
                        const std::vector<NavTileCoord>& rebuilt, bool sameFlags) {
    for (const NavTileInfo& b : before) {
        if (Contains(rebuilt, b.at)) continue;
        const NavTileInfo* a = TileAt(after, b.at);
        ASSERT_NE(a, nullptr) << b.at.x << "," << b.at.z;
        EXPECT_EQ(a->stamp, b.stamp) << b.at.x << "," << b.at.z;
        EXPECT_EQ(a->content, b.content) << b.at.x << "," << b.at.z;
        if (sameFlags) {
            EXPECT_EQ(a->flags, b.flags) << b.at.x << "," << b.at.z;
        }
    }
}

TEST(NavRebuild, AWallAcrossTheCorridorBlocksItOnceItsTileIsRebuiltAndTakenDownOpensIt) {
    auto w = YardWorld();
    ASSERT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);
    const std::vector<NavTileInfo> before = Nav(*w).Tiles();

    SceneObject* wall = CorridorWall(*w);
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);  // not until told
    const NavBounds area = NavStaticBounds(*wall);
    const engine::NavRebuildReport& r = Nav(*w).RebuildArea(area);
    EXPECT_EQ(r.tiles, (std::vector<NavTileCoord>{{3, 2}}));
    std::vector<Vec3> corners;
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth, &corners), NavPathStatus::Partial);
    EXPECT_LT(corners.back().z, -4.5f);  // as far as the wall's south face
    const std::vector<NavTileInfo> blocked = Nav(*w).Tiles();
    // The south half is an island of its own now: its tiles' flags change, nothing else.
    ExpectUntouchedBut(before, blocked, r.tiles, false);
    ASSERT_NE(TileAt(blocked, {3, 2}), nullptr);
    EXPECT_NE(TileAt(blocked, {3, 2})->stamp, TileAt(before, {3, 2})->stamp);
    EXPECT_NE(TileAt(blocked, {3, 2})->content, TileAt(before, {3, 2})->content);
    engine::Random random(5);
    for (int i = 0; i < 200; ++i) {
        const auto p = Nav(*w).RandomPoint(random, true);
        ASSERT_TRUE(p.has_value());
        EXPECT_GT(p->z, -4.f);
    }

    wall->SetActive(false);
    EXPECT_EQ(Nav(*w).RebuildArea(area).tiles, (std::vector<NavTileCoord>{{3, 2}}));
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);
    // The yard's own mesh again, tile for tile.
    EXPECT_EQ(Shapes(Nav(*w).Tiles()), Shapes(before));
}

// A change made after the first build: the areas to rebuild and the tiles that must be
// rebuilt for them.
struct Change {
    const char* name;
    std::vector<NavBounds> (*apply)(World& w);
    std::vector<NavTileCoord> rebuilt;  // grid order
};

std::vector<NavBounds> AddCorridorWall(World& w) { return {NavStaticBounds(*CorridorWall(w))}; }
std::vector<NavBounds> AddWallAcrossATileEdge(World& w) {  // x -15..-6 across the edge at -10.8
    return {NavStaticBounds(*Obstacle(w, "Wall", Vec3(-10.5f, 0, 20.5f), Vec3(9, 3, 1)))};
}
std::vector<NavBounds> AddBoxInTheNeighboursBorder(World& w) {  // x -10..-9: 0.8 m from tile 1's edge
    return {NavStaticBounds(*Obstacle(w, "Box", Vec3(-9.5f, 0, 22), Vec3(1, 2, 1)))};
}
std::vector<NavBounds> AddBoxBeyondTheNeighboursBorder(World& w) {  // x -8.8..-7.8: 2 m from it
    return {NavStaticBounds(*Obstacle(w, "Box", Vec3(-8.3f, 0, 22), Vec3(1, 2, 1)))};
}
std::vector<NavBounds> AddCrateUnderTheTowersLink(World& w) {  // x 10.3..11.5, a step onto the landing
    return {NavStaticBounds(*Box(w, "Step", Vec3(10.9f, 0, 13.2f), Vec3(1.2f, 0.5f, 1.2f)))};
}
std::vector<NavBounds> AddRoof(World& w) {  // x and z -25..-19, with links of its own
    return {NavStaticBounds(*Box(w, "Hut", Vec3(-22, 0, -22), Vec3(6, 4, 6)))};
}
std::vector<NavBounds> TakeTheShedDown(World& w) {
    SceneObject* shed = w.Find("Shed");
    const NavBounds was = NavStaticBounds(*shed);
    w.Destroy(shed);  // counts as gone while it waits for the end of the frame
    return {was, NavStaticBounds(*shed)};
}
std::vector<NavBounds> MoveTheCrateAcrossTheYard(World& w) {  // tile (1, 1) to tile (5, 5)
    SceneObject* crate = w.Find("Crate");
    const NavBounds was = NavStaticBounds(*crate);
    crate->GetTransform().SetPosition(Vec3(22.8f, 0.5f, 22.8f));
    return {was, NavStaticBounds(*crate)};
}

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class NavRebuildChange : public testing::TestWithParam<Change> {};

TEST_P(NavRebuildChange, RebuildsTheTilesItTouchesIntoTheWholeBuildsMesh) {
    const Change& c = GetParam();
    auto w = YardWorld();
    const std::vector<NavTileInfo> before = Nav(*w).Tiles();
    const std::vector<NavBounds> areas = c.apply(*w);
    const engine::NavRebuildReport& r = Nav(*w).RebuildAreas(areas);
    EXPECT_EQ(r.tiles, c.rebuilt);
    const std::vector<NavTileInfo> after = Nav(*w).Tiles();
    ExpectUntouchedBut(before, after, r.tiles, false);
    for (const NavTileCoord& t : r.tiles) {
        const NavTileInfo *b = TileAt(before, t), *a = TileAt(after, t);
        if (a && b) {
            EXPECT_NE(a->stamp, b->stamp) << t.x << "," << t.z;
        }
    }

    // The same change made before a whole build.
    auto whole = nav_test::NavWorld(SmallTiles());
    Yard(*whole);
    c.apply(*whole);
    ASSERT_TRUE(Nav(*whole).BuildContentScene());
    EXPECT_EQ(Shapes(after), Shapes(Nav(*whole).Tiles()));
    EXPECT_EQ(Nav(*w).Islands().unreachable, Nav(*whole).Islands().unreachable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavRebuildChange,
    testing::Values(Change{"WallAcrossTheCorridor", AddCorridorWall, {{3, 2}}},
                    Change{"WallAcrossATileEdge", AddWallAcrossATileEdge, {{1, 5}, {2, 5}}},
                    Change{"BoxInTheNeighboursBorder", AddBoxInTheNeighboursBorder, {{1, 5}, {2, 5}}},
                    Change{"BoxBeyondTheNeighboursBorder", AddBoxBeyondTheNeighboursBorder, {{2, 5}}},
                    // The link starts on the tower in tile (3, 4): only its end is near.
                    Change{"CrateUnderARoofLinksEnd", AddCrateUnderTheTowersLink, {{3, 4}, {4, 4}}},
                    Change{"NewRoof", AddRoof, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
                    Change{"ShedTakenDown", TakeTheShedDown, {{0, 4}, {1, 4}, {0, 5}, {1, 5}}},
                    Change{"CrateMovedAcrossTheYard", MoveTheCrateAcrossTheYard, {{1, 1}, {5, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Areas that hold no part of the mesh's grid change nothing; one over all of it
// rebuilds every tile into what it was.
struct Area {
    const char* name;
    NavBounds area;
    bool everyTile;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void PrintTo(const Area& a, std::ostream* os) { *os << a.name; }

class NavRebuildArea : public testing::TestWithParam<Area> {};

TEST_P(NavRebuildArea, LeavesTheMeshAsItWas) {
    auto w = YardWorld();
    const std::vector<NavTileInfo> before = Nav(*w).Tiles();
    const engine::NavRebuildReport& r = Nav(*w).RebuildArea(GetParam().area);
    EXPECT_EQ(r.tiles.size(), GetParam().everyTile ? 7u * 7u : 0u);
    EXPECT_EQ(Shapes(Nav(*w).Tiles()), Shapes(before));
    if (!GetParam().everyTile) {
        EXPECT_EQ(Nav(*w).Tiles(), before);  // not even replaced by the same bytes
    }
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavRebuildArea,
    testing::Values(Area{"BesideTheGrid", {Vec3(100, 0, 100), Vec3(110, 3, 110)}, false},
                    // The last tile ends at 37.2; its border reaches 1.5 m (and a cell) beyond.
                    Area{"BeyondTheLastTilesBorder", {Vec3(39.1f, 0, 39.1f), Vec3(42, 3, 42)}, false},
                    Area{"Empty", NavBounds{}, false},
                    Area{"NotANumber", {Vec3(kNaN), Vec3(kNaN)}, false},
                    Area{"OverEverything", {Vec3(-1e30f), Vec3(1e30f)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavRebuild, WithoutAMeshNothingHappens) {
    auto w = nav_test::NavWorld(SmallTiles());
    Yard(*w);
    EXPECT_TRUE(Nav(*w).RebuildArea({Vec3(-5), Vec3(5)}).tiles.empty());
    EXPECT_FALSE(Nav(*w).HasMesh());
}

NavMeshAgent* Agent(World& w, const Vec3& at) {
    SceneObject* o = w.CreateObject("Agent");
    o->GetTransform().SetPosition(at);
    return o->AddComponent<NavMeshAgent>();
}

Vec3 Pos(const NavMeshAgent* a) { return a->Object().GetTransform().Position(); }

void Frames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.StepFixed();
}

TEST(NavRebuild, AnAgentWhereACrateLandsIsSnappedBesideItAndStillArrives) {
    auto w = YardWorld();
    NavMeshAgent* walker = Agent(*w, Vec3(3.6f, 0, -16));
    ASSERT_TRUE(walker->SetDestination(kNorth));
    NavMeshAgent* far = Agent(*w, Vec3(-20, 0, 25));  // tiles (1, 5) and (2, 5): untouched
    ASSERT_TRUE(far->SetDestination(Vec3(-6, 0, 25)));
    Frames(*w, 40);
    const Vec3 at = Pos(walker), farAt = Pos(far);
    ASSERT_LT(at.z, -8.f);  // still south of the corridor

    SceneObject* crate = Obstacle(*w, "Crate", Vec3(at.x, 0, at.z), Vec3(1.6f, 1, 1.6f));
    const engine::NavRebuildReport& r = Nav(*w).RebuildArea(NavStaticBounds(*crate));
    EXPECT_EQ(r.agentsMoved, 1u);
    EXPECT_EQ(r.agentsReplanned, 1u);
    EXPECT_EQ(r.agentsOff, 0u);
    EXPECT_TRUE(walker->OnMesh());
    EXPECT_TRUE(std::fabs(Pos(walker).x - at.x) > 0.8f || std::fabs(Pos(walker).z - at.z) > 0.8f)
        << "inside the crate at " << Pos(walker).x << " " << Pos(walker).z;
    EXPECT_LT(glm::length(Pos(walker) - at), 2.f);
    EXPECT_EQ(Pos(far), farAt);
    for (int i = 0; i < 60 * 20 && !walker->ReachedDestination(); ++i) {
        w->StepFixed();
        const Vec3 p = Pos(walker);
        EXPECT_FALSE(std::fabs(p.x - at.x) < 0.8f && std::fabs(p.z - at.z) < 0.8f)
            << "inside the crate at " << p.x << " " << p.z;
    }
    EXPECT_TRUE(walker->ReachedDestination());
    Frames(*w, 60 * 3);
    EXPECT_TRUE(far->ReachedDestination());
}

TEST(NavRebuild, AnAgentHeldAtAWallWalksOnOnceItIsTakenDown) {
    auto w = YardWorld();
    SceneObject* wall = CorridorWall(*w);
    const NavBounds area = NavStaticBounds(*wall);
    Nav(*w).RebuildArea(area);
    NavMeshAgent* a = Agent(*w, kSouth);
    ASSERT_TRUE(a->SetDestination(kNorth));
    Frames(*w, 60 * 8);
    EXPECT_EQ(a->PathStatus(), NavPathStatus::Partial);
    EXPECT_LT(Pos(a).z, -4.5f);
    EXPECT_FALSE(a->ReachedDestination());

    wall->SetActive(false);
    EXPECT_EQ(Nav(*w).RebuildArea(area).agentsReplanned, 1u);
    for (int i = 0; i < 60 * 8 && !a->ReachedDestination(); ++i) w->StepFixed();
    EXPECT_TRUE(a->ReachedDestination());
    EXPECT_EQ(a->PathStatus(), NavPathStatus::Complete);
}

TEST(NavRebuild, AnAgentOnARoofThatGoesLeavesTheMeshAndJoinsItBelow) {
    auto w = YardWorld();
    NavMeshAgent* a = Agent(*w, Vec3(6.2f, 6, 13.2f));
    ASSERT_TRUE(a->OnMesh());
    SceneObject* tower = w->Find("Tower");
    const NavBounds was = NavStaticBounds(*tower);
    tower->SetActive(false);
    const engine::NavRebuildReport& r = Nav(*w).RebuildArea(was);
    EXPECT_EQ(r.agentsOff, 1u);  // the ground is 6 m down: no mesh near
    EXPECT_FALSE(a->OnMesh());
    EXPECT_EQ(Nav(*w).AgentCount(), 1u);
    w->StepFixed();
    EXPECT_FALSE(a->OnMesh());
    a->Object().GetTransform().SetPosition(Vec3(6.2f, 0.5f, 13.2f));  // it fell
    w->StepFixed();
    EXPECT_TRUE(a->OnMesh());
    EXPECT_NEAR(Pos(a).y, 0, 0.3f);
}

TEST(NavRebuild, AChangeGameCodeReportsIsRebuiltAtTheNextUpdates) {
    auto w = YardWorld();
    SceneObject* wall = CorridorWall(*w);
    const NavBounds area = NavStaticBounds(*wall);
    Nav(*w).StaticGeometryChanged({}, area);
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);
    w->StepFixed();
    EXPECT_EQ(Nav(*w).LastRebuild().tiles, (std::vector<NavTileCoord>{{3, 2}}));
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Partial);

    // Two changes in one frame: the wall destroyed (still there until the frame ends)
    // and the crate moved from one corner to the other. Planned together, rebuilt a
    // tile a frame in grid order.
    w->Destroy(wall);
    Nav(*w).StaticGeometryChanged(area, {});
    SceneObject* crate = w->Find("Crate");
    const NavBounds was = NavStaticBounds(*crate);
    crate->GetTransform().SetPosition(Vec3(22.8f, 0.5f, 22.8f));
    Nav(*w).StaticGeometryChanged(was, NavStaticBounds(*crate));
    w->StepFixed();
    EXPECT_EQ(Nav(*w).LastRebuild().tiles, (std::vector<NavTileCoord>{{1, 1}}));
    EXPECT_EQ(Nav(*w).TilesWaiting(), 2u);
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Partial);
    w->StepFixed();
    EXPECT_EQ(Nav(*w).LastRebuild().tiles, (std::vector<NavTileCoord>{{3, 2}}));
    EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Complete);
    w->StepFixed();
    EXPECT_EQ(Nav(*w).LastRebuild().tiles, (std::vector<NavTileCoord>{{5, 5}}));
    EXPECT_EQ(Nav(*w).TilesWaiting(), 0u);
    // Nothing waits any more: the next frame rebuilds nothing.
    const std::vector<NavTileInfo> settled = Nav(*w).Tiles();
    w->StepFixed();
    EXPECT_EQ(Nav(*w).Tiles(), settled);

    // With room for more tiles an Update, the same changes take one frame.
    engine::NavSettings roomy = SmallTiles();
    roomy.rebuildTilesPerUpdate = 4;
    auto fast = YardWorld(roomy);
    SceneObject* moved = fast->Find("Crate");
    const NavBounds from = NavStaticBounds(*moved);
    moved->GetTransform().SetPosition(Vec3(22.8f, 0.5f, 22.8f));
    Nav(*fast).StaticGeometryChanged(from, NavStaticBounds(*moved));
    fast->StepFixed();
    EXPECT_EQ(Nav(*fast).LastRebuild().tiles, (std::vector<NavTileCoord>{{1, 1}, {5, 5}}));
    EXPECT_EQ(Shapes(Nav(*fast).Tiles()), Shapes(settled));
}

// The tiles (slots and salts included) and the agents' places after a run of changes,
// rebuilds and walking.
struct RunResult {
    std::vector<NavTileInfo> tiles;
    std::vector<Vec3> agents;
    friend bool operator==(const RunResult&, const RunResult&) = default;
};

RunResult RebuildRun() {
    auto w = YardWorld();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        agents.push_back(Agent(*w, Vec3(-2.f + 2 * i, 0, -14)));
        agents.back()->SetDestination(Vec3(-4.f + 3 * i, 0, 6));
    }
    Frames(*w, 30);
    SceneObject* wall = CorridorWall(*w);
    const NavBounds area = NavStaticBounds(*wall);
    Nav(*w).RebuildArea(area);
    Frames(*w, 30);
    SceneObject* crate = w->Find("Crate");
    const NavBounds was = NavStaticBounds(*crate);
    crate->GetTransform().SetPosition(Vec3(3.6f, 0.5f, -12));
    Nav(*w).StaticGeometryChanged(was, NavStaticBounds(*crate));
    Frames(*w, 30);
    w->Destroy(wall);
    Nav(*w).StaticGeometryChanged(area, {});
    Frames(*w, 60 * 4);
    RunResult out{Nav(*w).Tiles(), {}};
    for (NavMeshAgent* a : agents) out.agents.push_back(Pos(a));
    return out;
}

TEST(NavRebuild, TheSameRebuildsGiveTheSameMeshAndWalks) {
    const RunResult first = RebuildRun();
    EXPECT_EQ(first, RebuildRun());
}

TEST(NavRebuild, TheDiskCacheKeepsTheSceneFilesMesh) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("nav_rebuild_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    engine::NavSettings s = SmallTiles();
    s.useCache = true;
    s.cacheFolder = folder.string();
    {
        auto w = nav_test::NavWorld(s);
        Yard(*w);
        ASSERT_TRUE(Nav(*w).Build(w->ContentScene().Roots(), "Yard"));
        const std::string file = engine::NavCache(folder.string()).PathFor("Yard");
        ASSERT_TRUE(fs::exists(file));
        const auto written = fs::last_write_time(file);
        const auto size = fs::file_size(file);
        Nav(*w).RebuildArea(NavStaticBounds(*CorridorWall(*w)));
        EXPECT_EQ(PathStatus(*w, kSouth, kNorth), NavPathStatus::Partial);
        EXPECT_EQ(fs::last_write_time(file), written);
        EXPECT_EQ(fs::file_size(file), size);
    }
    auto again = nav_test::NavWorld(s);
    Yard(*again);
    ASSERT_TRUE(Nav(*again).Build(again->ContentScene().Roots(), "Yard"));
    EXPECT_TRUE(Nav(*again).LastBuild().fromCache);
    EXPECT_EQ(PathStatus(*again, kSouth, kNorth), NavPathStatus::Complete);
    fs::remove_all(folder);
}

}  // namespace
