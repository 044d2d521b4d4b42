/*
 * Tests how the player record is loaded, saved and recovered, using a real preference store in a
 * temporary folder. Start plays one run on that folder: it makes a world, a store and a manager,
 * and the manager loads as its object becomes active. Ending one run and starting the next shows
 * what was kept. OnDisk reads through a second store and so sees what was really written, while
 * StoreRaw plants damaged records and Aside finds the copies the manager put away.
 */
#include "game/frontend/DataManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using DataModule::DataManager;
using DataModule::DataModel;
using engine::PreferenceStore;

// Appended to "Player001" in a new record's name, this gives the Player001542 written out in
// kDefaultRecord and in several tests, so they change together.
constexpr int kNick = 542;
// Compared byte for byte with the stored text, so the order of the keys and the lack of spaces
// matter as much as the values.
const char* const kDefaultRecord =
    R"({"NickName":"Player001542","UserLevel":1,"LevelExperience":0,)"
    R"("Stats":{"KilledEnemies":0,"BulletShooted":0,"BulletHited":0,"Deaths":0,"ReachedTops":[]},)"
    R"("Money":100,"PassedTutorial":false,"GameStreak":0})";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record as its fields, to compare two records whole.
nlohmann::json Fields(const DataModel& d) {
    // Stats is flattened into the top level, so this is not the stored layout. A DataModel field
    // left out here would go uncompared wherever Fields is used.
    return {{"NickName", d.NickName},
            {"UserLevel", d.UserLevel},
            {"LevelExperience", d.LevelExperience},
            {"KilledEnemies", d.Stats.KilledEnemies},
            {"BulletShooted", d.Stats.BulletShooted},
            {"BulletHited", d.Stats.BulletHited},
            {"Deaths", d.Stats.Deaths},
            {"ReachedTops", d.Stats.ReachedTops},
            {"Money", d.Money},
            {"PassedTutorial", d.PassedTutorial},
            {"GameStreak", d.GameStreak}};
}

// Values that are hard to store: quotes, backslashes, a newline and multi-byte characters in the
// name, the largest 32-bit integer as Money, a negative streak, and ReachedTops out of order so
// that sorting would show.
DataModel Sample() {
    DataModel d;
    d.NickName = "Ace \"the\" \\Kid\\ Жук 🐞\n";
    d.UserLevel = 7;
    d.LevelExperience = 321;
    d.Stats = {40, 2000, 900, 12, {3, 1, 17, 60}};
    d.Money = 2147483647;
    d.PassedTutorial = true;
    d.GameStreak = -3;
    return d;
}

// Each test gets its own data folder; a "run" of the game is a World with a preference
// store on it and the manager created on its game object, as the start-up scene does.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "data_manager_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The run goes first so that its store is gone before the folder is. With an error code, a
        // failed removal does not throw.
        run.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Ends any earlier run, starts a new one. `beforeLoad` runs on the manager before
    // it loads (to add listeners).
    DataManager* Start(const std::function<void(DataManager&)>& beforeLoad = {}) {
        // Without this reset, the old world would still be alive while make_unique built the new
        // one, with two stores on one folder.
        run.reset();
        run = std::make_unique<testing_support::TestWorld>(testing_support::TestWorldOptions{.withContent = false});
        (*run)->EmplaceService<PreferenceStore>(folder.string());
        DataManager::FixNickNumberForTests(run->world(), kNick);
        engine::SceneObject* core = run->Create("GameCore");
        // Inactive while the component is added, so the load waits for SetActive(true) and
        // beforeLoad can add listeners in between. On an active object the record is already
        // loaded when AddComponent returns.
        core->SetActive(false);
        auto* manager = core->AddComponent<DataManager>();
        if (beforeLoad) beforeLoad(*manager);
        core->SetActive(true);
        return manager;
    }
    PreferenceStore& Store() { return *(*run)->GetService<PreferenceStore>(); }
    // The stored record as a new store on the folder reads it from disk.
    std::string OnDisk() const { return PreferenceStore(folder.string()).GetString("UserData"); }
    // Writes `text` as the stored record, the way a damaged disk would leave it.
    void StoreRaw(const std::string& text) {
        // A live store could write its own record over the text. The text goes in through a proper
        // store, so prefs.json itself stays well-formed and only the record inside it is bad.
        run.reset();
        PreferenceStore store(folder.string());
        store.SetString("UserData", text);
        ASSERT_TRUE(store.Save());
    }
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("UserData.damaged-", 0) == 0) out.push_back(e.path());
        return out;
    }

    fs::path folder;
    std::unique_ptr<testing_support::TestWorld> run;
};

TEST_F(DataManagerTest, FirstRunSavesTheDefaultRecordAndTellsListenersOnce) {
    std::vector<int> calls;
    DataManager* dm = Start([&](DataManager& m) {
        m.AddOnLoadedListener([&] { calls.push_back(1); });
        m.AddOnLoadedListener([&] { calls.push_back(2); });
    });
    EXPECT_TRUE(dm->Loaded());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(dm->Data.NickName, "Player001542");
    EXPECT_EQ(Store().GetString("UserData"), kDefaultRecord);
    EXPECT_EQ(OnDisk(), kDefaultRecord);  // flushed at once, not at teardown
    run->Frames(3);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DataManagerTest, UnfixedNicknameIsDrawnWithoutTouchingTheMatchGenerator) {
    testing_support::TestWorld a({.withContent = false});
    // Both worlds have the default seed, so their first draws match unless loading the manager in
    // b took one from its generator. b gets no fixed nickname number, so one is really drawn.
    const std::uint64_t expected = a->GetRandom().NextU64();
    testing_support::TestWorld b({.withContent = false});
    b->EmplaceService<PreferenceStore>(folder.string());
    auto* dm = b.Create("GameCore")->AddComponent<DataManager>();
    const std::string prefix = "Player001";
    ASSERT_EQ(dm->Data.NickName.rfind(prefix, 0), 0u);
    const std::string digits = dm->Data.NickName.substr(prefix.size());
    ASSERT_FALSE(digits.empty());
    // The number is not padded: 7 gives Player0017, not Player001007.
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << digits;
    EXPECT_LE(std::stoi(digits), 999);
    EXPECT_EQ(b->GetRandom().NextU64(), expected);
}

TEST_F(DataManagerTest, WithoutAStoreASeedReplaysWithTheSameNickname) {
    auto nick = [](std::uint64_t seed) {
        testing_support::TestWorld tw({.seed = seed, .withContent = false});
        engine::LogCapture log;
        return tw.Create("GameCore")->AddComponent<DataManager>()->Data.NickName;
    };
    EXPECT_EQ(nick(3), nick(3));
    std::set<std::string> names;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) names.insert(nick(seed));
    EXPECT_GT(names.size(), 10u);  // still a spread of names over seeds
}

TEST_F(DataManagerTest, RecordRoundTripsFieldForFieldAndByteForByte) {
    DataManager* dm = Start();
    dm->Data = Sample();
    dm->SaveData();
    const std::string saved = OnDisk();
    // Compact JSON has no space before a quote. Sample's name does not upset this, as its inner
    // quotes are stored escaped and a backslash follows the space.
    EXPECT_EQ(saved.find(' ' + std::string("\"")), std::string::npos);
    EXPECT_NE(saved.find(R"("ReachedTops":[3,1,17,60])"), std::string::npos);

    dm = Start();
    EXPECT_EQ(Fields(dm->Data), Fields(Sample()));
    EXPECT_TRUE(Aside().empty());  // a clean record is never set aside
    dm->SaveData();
    EXPECT_EQ(OnDisk(), saved);
}

TEST_F(DataManagerTest, PassedTutorialIsOnDiskAtOnce) {
    DataManager* dm = Start();
    dm->PassedTutorial();
    EXPECT_TRUE(dm->Data.PassedTutorial);
    // Read by a second store while the game still runs.
    EXPECT_NE(OnDisk().find(R"("PassedTutorial":true)"), std::string::npos);
    EXPECT_TRUE(Start()->Data.PassedTutorial);
}

TEST_F(DataManagerTest, EmptyStoredRecordCountsAsNone) {
    StoreRaw("");
    DataManager* dm = Start();
    EXPECT_EQ(dm->Data.NickName, "Player001542");
    EXPECT_EQ(OnDisk(), kDefaultRecord);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(DataManagerTest, WithoutAStoreTheRecordIsInMemoryAndWarnedOnce) {
    testing_support::TestWorld tw({.withContent = false});
    DataManager::FixNickNumberForTests(tw.world(), kNick);
    engine::LogCapture log;
    auto* dm = tw.Create("A")->AddComponent<DataManager>();
    // A second manager in the same world, also without a store, must not repeat the warning.
    tw.Create("B")->AddComponent<DataManager>();
    EXPECT_TRUE(dm->Loaded());
    EXPECT_EQ(dm->Data.NickName, "Player001542");
    dm->PassedTutorial();  // harmless
    int warnings = 0;
    for (const auto& line : log.Lines()) warnings += line.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
}

// Damaged stored records, each saved over a good one, which the store's backup file
// then holds.
TEST_F(DataManagerTest, DamagedRecordsNeverCrashNorLoseTheLastGoodOne) {
    const std::string good = [] {
        nlohmann::json j = nlohmann::json::parse(kDefaultRecord);
        j["NickName"] = "Ace";
        j["Money"] = 777;
        j["Stats"]["ReachedTops"] = {5, 2};
        return j.dump();
    }();
    auto withDefaults = [](auto change) {
        DataModel d;
        d.NickName = "Player001542";
        change(d);
        return Fields(d);
    };
    const nlohmann::json goodFields = withDefaults([](DataModel& d) {
        d.NickName = "Ace";
        d.Money = 777;
        d.Stats.ReachedTops = {5, 2};
    });
    const nlohmann::json fresh = withDefaults([](DataModel&) {});
    std::string extra = good;
    extra.insert(extra.size() - 1, R"(,"Hat":"red")");
    // Valid JSON with a usable Money, but the name of 307200 characters makes the record count as
    // damaged: its case expects the backup, not Money 5.
    const std::string huge = R"({"NickName":")" + std::string(300 * 1024, 'x') + R"(","Money":5})";

    struct Case {
        const char* name;
        std::string text;
        bool backupGood;  // the store's backup record is readable
        nlohmann::json expect;
    };
    // A record with at least one usable field is kept field by field, the rest taking defaults.
    // With no usable field the backup takes over, and without a backup a fresh record. The loop
    // expects a warning and a copy aside for each case, even for missing or extra keys.
    const std::vector<Case> cases = {
        {"not JSON", "not a record", true, goodFields},
        {"truncated", good.substr(0, good.size() / 2), true, goodFields},
        {"array instead of object", "[1,2,3]", true, goodFields},
        {"huge", huge, true, goodFields},
        {"no usable field", R"({"Hat":"red","Money":"lots","Stats":{}})", true, goodFields},
        {"unreadable without a good backup", "{{", false, fresh},
        {"wrong types",
         R"({"NickName":5,"UserLevel":"3","LevelExperience":12.5,"Stats":{"KilledEnemies":4,"Deaths":true,)"
         R"("ReachedTops":[1,"x",2.5,3]},"Money":9,"PassedTutorial":1,"GameStreak":null})",
         true, withDefaults([](DataModel& d) {
             // Nothing is converted: "3" is not read as 3, 12.5 is not rounded, and 1 is not taken
             // as true. Inside ReachedTops only the bad elements go, so [1,"x",2.5,3] becomes 1,
             // 3.
             d.Stats.KilledEnemies = 4;
             d.Stats.ReachedTops = {1, 3};
             d.Money = 9;
         })},
        {"32-bit overflow", R"({"NickName":"Big","Money":2147483648,"UserLevel":-2147483649,"GameStreak":-2147483648})",
         true, withDefaults([](DataModel& d) {
             // Money is one above the 32-bit maximum and UserLevel one below the minimum, so both
             // return to their defaults instead of being clamped; GameStreak is exactly the
             // minimum and stays.
             d.NickName = "Big";
             d.GameStreak = -2147483648;
         })},
        {"missing keys", R"({"NickName":"Ace","Money":5})", true, withDefaults([](DataModel& d) {
             d.NickName = "Ace";
             d.Money = 5;
         })},
        {"extra keys", extra, true, goodFields},  // all its own fields kept
        {"Stats not an object", R"({"NickName":"Ace","Stats":[1]})", true,
         withDefaults([](DataModel& d) { d.NickName = "Ace"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        run.reset();
        StoreRaw(good);
        StoreRaw(c.text);  // the backup file now holds `good`
        if (!c.backupGood) fs::remove(folder / "prefs.json.bak");

        DataManager* dm = nullptr;
        engine::LogCapture log;
        ASSERT_NO_THROW(dm = Start());
        EXPECT_TRUE(dm->Loaded());
        EXPECT_EQ(Fields(dm->Data), c.expect);
        EXPECT_TRUE(log.Contains("player record", engine::LogLevel::Warning));
        // The bad text is kept aside, whole, before anything replaced it.
        const std::vector<fs::path> aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), c.text);
        // What is stored now is the clean record, read back the same.
        const std::string stored = OnDisk();
        EXPECT_NE(stored, c.text);
        // Start ends the first run, so dm must not be used after this. The repaired record now
        // loads as a clean one, with the same bytes and no second copy aside.
        DataManager* again = Start();
        EXPECT_EQ(Fields(again->Data), c.expect);
        EXPECT_EQ(OnDisk(), stored);
        EXPECT_EQ(Aside().size(), 1u);
    }
}

TEST_F(DataManagerTest, RecordsSetAsideAreNeverReplaced) {
    StoreRaw("first damage");
    { engine::LogCapture log; Start(); }
    // The second copy needs a file name of its own, or the first text would be lost.
    StoreRaw("second damage");
    { engine::LogCapture log; Start(); }
    std::vector<std::string> texts;
    for (const fs::path& p : Aside()) texts.push_back(ReadText(p));
    // Directory order is unspecified, so the texts are sorted before comparing.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first damage", "second damage"}));
}

// A save cut off half-way leaves the record that was there before.
TEST_F(DataManagerTest, InterruptedSaveKeepsTheOldRecord) {
    struct Case {
        const char* name;
        void (*cut)(const fs::path& folder, const std::string& newText);
    };
    const std::vector<Case> cases = {
        {"half-written temporary file",
         [](const fs::path& f, const std::string& t) {
             // The leftover temporary file must not be taken for the record, as prefs.json still
             // holds the whole old one.
             std::ofstream(f / "prefs.json.tmp", std::ios::binary) << t.substr(0, t.size() / 2);
         }},
        {"main file cut short, backup good",
         [](const fs::path& f, const std::string& t) {
             // Here the main file is unreadable, so the old record has to come from
             // prefs.json.bak.
             std::ofstream(f / "prefs.json", std::ios::binary | std::ios::trunc) << t.substr(0, t.size() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        DataManager* dm = Start();
        dm->Data = Sample();
        dm->SaveData();
        // What the next save would have written.
        dm->Data.Money = 1;
        dm->SaveData();
        // At this point prefs.json holds Money 1 and prefs.json.bak holds Sample's 2147483647, the
        // value that must come back after the cut.
        const std::string newText = ReadText(folder / "prefs.json");
        run.reset();
        // Undo that save to the moment it was cut off: the file before it is the backup.
        fs::copy_file(folder / "prefs.json.bak", folder / "prefs.json", fs::copy_options::overwrite_existing);
        c.cut(folder, newText);

        engine::LogCapture log;
        dm = Start();
        EXPECT_EQ(Fields(dm->Data), Fields(Sample()));
    }
}

}  // namespace
