// The disk cache of built meshes: a hit gives the same mesh, and a missing, stale or
// damaged file is rebuilt with a log line, never trusted and never a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavCache.h"
#include "tests/engine/NavTestSupport.h"

namespace {

using engine::Vec3;
namespace fs = std::filesystem;

class NavCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time out of each other's files.
        folder = fs::temp_directory_path() /
                 ("nav_cache_test_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind under the same name would turn the first build into a hit.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    engine::NavSettings Settings() const {
        engine::NavSettings s;
        s.cacheFolder = folder.string();
        return s;
    }
    // A fresh world with the little town, built through the cache.
    std::unique_ptr<engine::World> Town(float towerHeight = 6) {
        // Every call makes a new world but uses the same folder and the name "Town", so a hit can
        // only come from the file on disk. Just the tower's height changes the geometry.
        auto w = nav_test::NavWorld(Settings());
        nav_test::Ground(*w);
        nav_test::Box(*w, "Tower", Vec3(8, 0, 8), Vec3(6, towerHeight, 6));
        EXPECT_TRUE(nav_test::Nav(*w).Build(w->ContentScene().Roots(), "Town"));
        return w;
    }
    // The path comes from NavCache itself, so the tests damage the very file that the next build
    // reads.
    std::string File() const { return engine::NavCache(folder.string()).PathFor("Town"); }

    fs::path folder;
};

TEST_F(NavCacheTest, TheSecondBuildReadsTheFirstOnesMesh) {
    auto first = Town();
    EXPECT_FALSE(nav_test::Nav(*first).LastBuild().fromCache);
    ASSERT_TRUE(fs::exists(File()));
    auto second = Town();
    EXPECT_TRUE(nav_test::Nav(*second).LastBuild().fromCache);
    EXPECT_EQ(nav_test::Nav(*first).DebugTriangles(), nav_test::Nav(*second).DebugTriangles());
    // Without links the tower's roof would be unreachable, so zero shows that they were stored
    // with the mesh.
    EXPECT_EQ(nav_test::Nav(*second).Islands().unreachable, 0u);  // the links came along
}

struct Damage {
    const char* name;
    void (*apply)(const std::string& path);
    const char* logged;  // the reason in the log line
};

void Truncate(const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }
// Changes one byte two thirds of the way in and keeps the size: in a file of 1000 bytes, the one
// at 666. The mask is not zero, so the byte always differs. The second seek is needed because
// reading moved the position on, and a file stream needs one between a read and a write.
void FlipAByte(const std::string& p) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(fs::file_size(p) * 2 / 3));
    char c = 0;
    f.read(&c, 1);
    f.seekp(static_cast<std::streamoff>(fs::file_size(p) * 2 / 3));
    c = static_cast<char>(c ^ 0x5a);
    f.write(&c, 1);
}
void Garbage(const std::string& p) { std::ofstream(p, std::ios::trunc) << "not a mesh at all"; }
// Opening with trunc is enough: the file is left with no bytes.
void Empty(const std::string& p) { std::ofstream(p, std::ios::trunc); }
void Remove(const std::string& p) { fs::remove(p); }

class NavCacheDamage : public NavCacheTest, public testing::WithParamInterface<Damage> {};

TEST_P(NavCacheDamage, IsRebuiltWithALogLineAndStoredAgain) {
    // This first build also writes the file that is damaged next. The triangles are held by value,
    // since the temporary world is gone after this line.
    const auto reference = nav_test::Nav(*Town()).DebugTriangles();
    GetParam().apply(File());
    {
        engine::LogCapture log;
        auto w = Town();
        EXPECT_FALSE(nav_test::Nav(*w).LastBuild().fromCache);
        EXPECT_EQ(nav_test::Nav(*w).DebugTriangles(), reference);
        EXPECT_TRUE(log.Contains("navigation mesh for Town: built", engine::LogLevel::Message));
        EXPECT_TRUE(log.Contains(GetParam().logged, engine::LogLevel::Message)) << GetParam().logged;
    }
    // A hit now shows that the rebuild replaced the damaged file.
    EXPECT_TRUE(nav_test::Nav(*Town()).LastBuild().fromCache);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavCacheDamage,
                         testing::Values(Damage{"Missing", Remove, "cache missing"},
                                         Damage{"Truncated", Truncate, "cache damaged"},
                                         Damage{"OneByteFlipped", FlipAByte, "cache damaged"},
                                         Damage{"Garbage", Garbage, "cache not a mesh file"},
                                         Damage{"Empty", Empty, "cache not a mesh file"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavCacheTest, AChangedGeometryIsStale) {
    // The first town only fills the cache. The second has the same name and so the same file, but
    // a tower of 9 instead of 6.
    Town(6);
    engine::LogCapture log;
    auto w = Town(9);
    EXPECT_FALSE(nav_test::Nav(*w).LastBuild().fromCache);
    EXPECT_TRUE(log.Contains("cache stale", engine::LogLevel::Message));
    // The taller tower's roof, not the old one's.
    const auto roof = nav_test::Nav(*w).NearestPoint(Vec3(8, 9, 8), Vec3(1, 0.5f, 1));
    // The search reaches only a little up and down from y = 9, so a roof at 6 would not be found.
    ASSERT_TRUE(roof.has_value());
    EXPECT_NEAR(roof->y, 9, 0.3f);
}

TEST_F(NavCacheTest, AnUnwritableFolderStillGivesAMesh) {
    fs::create_directories(folder);
    // A plain file in the folder's place makes storing fail even for root, whom file permissions
    // would not stop.
    std::ofstream(folder / "navmesh") << "a file where the folder should be";
    engine::LogCapture log;
    auto w = Town();
    EXPECT_TRUE(nav_test::Nav(*w).HasMesh());
    EXPECT_TRUE(log.Contains("not stored", engine::LogLevel::Message));
}

TEST(NavCacheFolder, FollowsXdgCacheHomeElseHome) {
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    // The values are copied because setenv may invalidate what getenv returned. The pointers still
    // tell an unset variable from an empty one.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(engine::CacheFolder(), "/tmp/xdg-cache/battle");
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);  // the XDG rule: only absolute paths count
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(engine::CacheFolder(), "/home/someone/.cache/battle");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(engine::CacheFolder(), "/home/someone/.cache/battle");
    // XDG_CACHE_HOME was unset just above, so it needs restoring only if it had a value. HOME
    // still holds the test's value and must be put back or removed.
    if (oldXdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

}  // namespace
