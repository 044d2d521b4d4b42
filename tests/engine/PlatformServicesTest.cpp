// The headless platform services: the device's id kept in the preference store, named
// resources from the content folder, and the settable UTC clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/World.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Resources.h"
#include "engine/platform/UtcClock.h"
#include "engine/startup/Startup.h"

namespace {

namespace fs = std::filesystem;

// Starts worlds through StartWorld with only the folders a test needs and checks what three
// services give back. The device id test runs two worlds in turn over one preference folder, and
// the resource test fills a content folder before its world starts. The clock test moves a world's
// UtcClock by hand and reads the outcome through the free function UtcNow. A TempFolder is
// declared before the worlds that use it, so it is destroyed after them.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string. On failure path stays empty, which the tests assert against before they use it.
        std::string pattern = (fs::temp_directory_path() / "platform_services_test_XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor ends the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// An empty prefs runs the world without a preference store. The caller owns the world, and letting
// it go ends that run.
std::unique_ptr<engine::World> Start(const std::string& prefs, const std::string& content = {}) {
    engine::StartOptions o;
    o.preferencesFolder = prefs;
    o.world.contentDir = content;
    return engine::StartWorld(o);
}

TEST(DeviceId, IsMadeOnceAndKeptAcrossRunsInTheStore) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::string first;
    {
        // The block ends this world before the folder is read again, as a first run would have
        // ended.
        auto world = Start(folder.path.string());
        first = engine::DeviceUniqueIdentifier(*world);
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
        EXPECT_EQ(engine::DeviceUniqueIdentifier(*world), first);
    }
    // Saved at once: a second run (even after a crash, the store's file is on disk) reads it.
    engine::PreferenceStore onDisk(folder.path.string());
    EXPECT_EQ(onDisk.GetString(engine::kDeviceIdKey), first);
    auto again = Start(folder.path.string());
    EXPECT_EQ(engine::DeviceUniqueIdentifier(*again), first);
}

TEST(DeviceId, WithoutAStoreEachWorldHasItsOwnForTheRun) {
    auto a = Start("");
    auto b = Start("");
    // Both worlds are alive at once, so an id cached for the whole process would make them equal.
    const std::string idA = engine::DeviceUniqueIdentifier(*a);
    EXPECT_EQ(engine::DeviceUniqueIdentifier(*a), idA);
    EXPECT_NE(engine::DeviceUniqueIdentifier(*b), idA);
}

TEST(Resources, ReadsPlainNamesFromTheContentFolderOnlyAndNeverQuotesAFile) {
    TempFolder content;
    ASSERT_FALSE(content.path.empty());
    fs::create_directories(content.path / "resources");
    fs::create_directories(content.path / "templates");
    std::ofstream(content.path / "resources" / "Good.json") << R"({"a": 1})";
    // The stray word after the string breaks the JSON, and the marker beside it would show up in
    // any error that quoted the input.
    std::ofstream(content.path / "resources" / "Broken.json") << R"({"ApiKey": "SECRET-in-file" oops})";
    // A valid file one level above resources: "../outside" would load if names were joined to the
    // path unchecked, so its refusal must come from the name itself.
    std::ofstream(content.path / "outside.json") << R"({"b": 2})";
    auto world = Start("", content.path.string());

    auto good = engine::Resources::Load(*world, "Good");
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["a"], 1);

    const struct {
        const char* name;
        const char* said;  // in the error
    } refused[] = {
        {"Missing", "cannot be opened"},
        {"Broken", "not valid JSON"},
        {"../outside", "not a plain name"},
        {"..", "not a plain name"},
        {"a/b", "not a plain name"},
        {"", "not a plain name"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(engine::Resources::Load(*world, r.name, &error)) << r.name;
        EXPECT_NE(error.find(r.said), std::string::npos) << error;
        EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
    }

    engine::Resources::Add(*world, "Good", nlohmann::json{{"a", 2}});
    EXPECT_EQ((*engine::Resources::Load(*world, "Good"))["a"], 2) << "an added resource hides the file";
    // Remove drops only the added entry, so the value goes from 2 back to the file's 1.
    engine::Resources::Remove(*world, "Good");
    EXPECT_EQ((*engine::Resources::Load(*world, "Good"))["a"], 1);
}

TEST(UtcClock, HeldStillMovedByHandAndReleasedToTheSystemClock) {
    auto world = Start("");
    auto* clock = world->GetService<engine::UtcClock>();
    ASSERT_NE(clock, nullptr);
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1704067200));
    clock->Set(t0);
    EXPECT_EQ(engine::UtcNow(), t0);
    clock->Advance(2.5);
    // Advance takes seconds, so 2.5 gives 2500 ms. The exact comparison also shows that no real
    // time leaks in while the clock is held.
    EXPECT_EQ(engine::UtcNow() - t0, std::chrono::milliseconds(2500));
    clock->Release();
    const auto now = std::chrono::system_clock::now();
    // The two readings are taken at different moments, so they are compared with a tolerance.
    EXPECT_LT(std::chrono::abs(engine::UtcNow() - now), std::chrono::seconds(5));
}

}  // namespace
