// The capture folders sit beside the data folder, and capturing does nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/analytics/RecordManager.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(RecordManager, TheFoldersAreRecordsBesideTheDataFolder) {
    struct Case {
        std::string data, leaf, expected;
    };
    // The last two rows give the first row's folder in another spelling: a trailing slash or a "."
    // segment must not change the result, so "/x/app/data/" still yields "/x/app/Records/Video".
    for (const Case& c : {Case{"/x/app/data", "Video", "/x/app/Records/Video"},
                          Case{"/x/app/data", "ScreenShots", "/x/app/Records/ScreenShots"},
                          Case{"/x/app/data/", "Video", "/x/app/Records/Video"},
                          Case{"/x/./app/data", "Video", "/x/app/Records/Video"}})
        EXPECT_EQ(Nuvex::RecordManager::FolderBeside(c.data, c.leaf), c.expected) << c.data;
}

TEST(RecordManager, TheGamesFoldersFollowItsDataFolder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned; after that, old
    // serves only to tell unset from set.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/share", 1);
    EXPECT_EQ(Nuvex::RecordManager::VideoFolder(), "/tmp/share/Records/Video");
    EXPECT_EQ(Nuvex::RecordManager::ImageFolder(), "/tmp/share/Records/ScreenShots");
    // A variable that was unset is removed again, since putting back the empty string would leave
    // it set for later tests.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(RecordManager, StartingAVideoRecordsNothing) {
    testing_support::TestWorld tw({.withContent = false});
    Nuvex::RecordManager records;
    // Both events raise this one counter, so zero at the end proves that neither fired.
    int raised = 0;
    records.OnBeforeStartVideoEvent.push_back([&raised] { ++raised; });
    records.OnDelayEvent.push_back([&raised](int) { ++raised; });
    engine::Routine r = records.StartVideo(3, 10);
    (void)r;
    records.ScreenShot();
    EXPECT_FALSE(records.IsVideoRecording());
    // Stopping with no recording under way must leave the state unchanged.
    records.StopVideo();
    EXPECT_FALSE(records.IsVideoRecording());
    EXPECT_EQ(raised, 0);
}

}  // namespace
