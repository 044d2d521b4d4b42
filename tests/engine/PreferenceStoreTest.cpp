#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/startup/Startup.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder per test, removed after it.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        folder = root / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path File() const { return folder / "prefs.json"; }
    fs::path Backup() const { return folder / "prefs.json.bak"; }
    // The files in the folder whose names start with `prefix`.
    std::vector<fs::path> Named(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Writes a good store holding key "k" = `value` as the main file, through the store.
    void SaveGood(const std::string& value) {
        PreferenceStore store(folder.string());
        store.SetString("k", value);
        ASSERT_TRUE(store.Save());
    }

    fs::path root;
    fs::path folder;
};

TEST_F(PreferenceStoreTest, ValuesRoundTripThroughTheFile) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"plain", "value"},
        {"empty", ""},
        {"quotes \"and\" \\slashes", "say \"hi\"\\n"},
        {"lines", "one\ntwo\r\n\tthree"},
        {"unicode", "Жук 🐞 ü"},
        {"control", std::string("a\0b\x01", 4)},
    };
    {
        PreferenceStore store(folder.string());  // the folder is made on the way
        EXPECT_EQ(store.LoadedFrom(), PreferenceStore::Source::Empty);
        for (const auto& [k, v] : values) store.SetString(k, v);
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        ASSERT_TRUE(store.Save());
    }
    // The file is a JSON object of exactly those strings.
    const nlohmann::json json = nlohmann::json::parse(ReadText(File()));
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), values.size());

    PreferenceStore again(folder.string());
    EXPECT_EQ(again.LoadedFrom(), PreferenceStore::Source::File);
    for (const auto& [k, v] : values) {
        EXPECT_TRUE(again.HasKey(k)) << k;
        EXPECT_EQ(again.GetString(k, "fallback"), v) << k;
    }
    EXPECT_FALSE(again.HasKey("gone"));
    EXPECT_EQ(again.GetString("gone"), "");
    EXPECT_EQ(again.GetString("gone", "fallback"), "fallback");
    EXPECT_TRUE(again.SetAside().empty());
}

TEST_F(PreferenceStoreTest, UnsavedChangesAreWrittenWhenTheStoreGoes) {
    { PreferenceStore(folder.string()).SetString("k", "kept"); }
    EXPECT_EQ(PreferenceStore(folder.string()).GetString("k"), "kept");
}

TEST_F(PreferenceStoreTest, EachSaveKeepsThePreviousFileAsTheBackup) {
    PreferenceStore store(folder.string());
    store.SetString("k", "first");
    ASSERT_TRUE(store.Save());
    const std::string first = ReadText(File());
    store.SetString("k", "second");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadText(Backup()), first);
    EXPECT_EQ(store.BackupString("k"), "first");
    EXPECT_EQ(store.BackupString("absent"), std::nullopt);
    // A save with nothing changed leaves both files as they are.
    const std::string second = ReadText(File());
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadText(File()), second);
    EXPECT_EQ(ReadText(Backup()), first);
    // No temporary file is left behind.
    EXPECT_TRUE(Named("prefs.json.tmp").empty());
    EXPECT_TRUE(Named("prefs.json.bak.tmp").empty());
}

// Unreadable main files: each is moved aside byte for byte, and the backup (the last
// good file) is what the store holds; without a backup it starts empty.
TEST_F(PreferenceStoreTest, UnreadableFileIsKeptAsideAndTheBackupUsed) {
    const std::string huge = "{\"k\":\"" + std::string(PreferenceStore::kMaxFileBytes, 'x') + "\"}";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "this is not json"},
        {"truncated", "{\"k\":\"new\",\"other\":\"va"},
        {"empty file", ""},
        {"array", "[\"k\",\"new\"]"},
        {"string", "\"k\""},
        {"huge", huge},
        {"binary", std::string("\0\xff\xfe{", 4)},
    };
    for (bool withBackup : {true, false}) {
        for (const auto& [name, text] : cases) {
            SCOPED_TRACE(std::string(name) + (withBackup ? " with a backup" : " without a backup"));
            fs::remove_all(folder);
            SaveGood("old");
            SaveGood("newer");  // the backup now holds "old"
            if (!withBackup) fs::remove(Backup());
            WriteText(File(), text);

            engine::LogCapture log;
            PreferenceStore store(folder.string());
            EXPECT_EQ(store.GetString("k"), withBackup ? "old" : "");
            EXPECT_EQ(store.LoadedFrom(), withBackup ? PreferenceStore::Source::Backup : PreferenceStore::Source::Empty);
            ASSERT_EQ(store.SetAside().size(), 1u);
            EXPECT_EQ(ReadText(store.SetAside()[0]), text);
            EXPECT_NE(store.SetAside()[0].find("prefs.json.damaged-"), std::string::npos);
            EXPECT_TRUE(log.Contains("kept as", engine::LogLevel::Warning));

            // The next save writes a good main file and leaves the backup alone.
            store.SetString("k2", "v");
            ASSERT_TRUE(store.Save());
            EXPECT_EQ(PreferenceStore(folder.string()).GetString("k"), withBackup ? "old" : "");
            if (withBackup) {
                EXPECT_EQ(store.BackupString("k"), "old");
            }
        }
    }
}

TEST_F(PreferenceStoreTest, DamagedFilesNeverReplaceAnEarlierOneSetAside) {
    SaveGood("v");
    std::vector<std::string> asides;
    for (int i = 0; i < 3; ++i) {
        WriteText(File(), "broken " + std::to_string(i));
        engine::LogCapture log;  // the warnings are expected
        PreferenceStore store(folder.string());
        ASSERT_EQ(store.SetAside().size(), 1u);
        asides.push_back(store.SetAside()[0]);
    }
    // Within one second the names differ by a counter; each keeps its own text.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadText(asides[i]), "broken " + std::to_string(i));
    EXPECT_EQ(Named("prefs.json.damaged-").size(), 3u);
}

TEST_F(PreferenceStoreTest, NonStringValuesAreDroppedAndTheFileCopiedAside) {
    SaveGood("old");
    SaveGood("newer");
    const std::string backupBefore = ReadText(Backup());
    const std::string text = R"({"a":"kept","n":5,"o":{"x":"y"},"b":"also","z":null})";
    WriteText(File(), text);

    engine::LogCapture log;
    PreferenceStore store(folder.string());
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store.GetString("b"), "also");
    ASSERT_EQ(store.SetAside().size(), 1u);
    EXPECT_EQ(ReadText(store.SetAside()[0]), text);
    EXPECT_TRUE(log.Contains("not strings", engine::LogLevel::Warning));
    // The stripped file never becomes the backup.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadText(Backup()), backupBefore);
    EXPECT_EQ(PreferenceStore(folder.string()).GetString("a"), "kept");
}

// A save cut off at each point it can be: the last good values survive.
TEST_F(PreferenceStoreTest, InterruptedSaveLeavesTheOldValues) {
    struct Case {
        const char* name;
        void (*cut)(const fs::path& folder);
        const char* expect;
    };
    const std::vector<Case> cases = {
        // Cut while writing the new file: a half-written temporary, main untouched.
        {"half-written temporary", [](const fs::path& f) { WriteText(f / "prefs.json.tmp", "{\"k\":\"ne"); }, "newer"},
        {"whole temporary not yet renamed",
         [](const fs::path& f) { WriteText(f / "prefs.json.tmp", "{\"k\":\"newest\"}"); }, "newer"},
        {"half-written backup temporary", [](const fs::path& f) { WriteText(f / "prefs.json.bak.tmp", "{\"k"); },
         "newer"},
        // The main file lost (a rename on a file system that does not keep it).
        {"main file gone", [](const fs::path& f) { fs::remove(f / "prefs.json"); }, "old"},
        // The main file damaged on disk after its write: the backup holds the one before.
        {"main file cut short", [](const fs::path& f) { WriteText(f / "prefs.json", "{\"k\":\"new"); }, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        SaveGood("old");
        SaveGood("newer");
        c.cut(folder);
        engine::LogCapture log;
        PreferenceStore store(folder.string());
        EXPECT_EQ(store.GetString("k"), c.expect);
        EXPECT_FALSE(fs::exists(folder / "prefs.json.tmp"));
        EXPECT_FALSE(fs::exists(folder / "prefs.json.bak.tmp"));
        // Saving again from here keeps that value on disk.
        store.SetString("other", "x");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PreferenceStore(folder.string()).GetString("k"), c.expect);
    }
}

TEST_F(PreferenceStoreTest, UnusableFolderKeepsValuesInMemory) {
    fs::create_directories(root);
    WriteText(root / "plain-file", "not a folder");
    const std::string bad = (root / "plain-file" / "prefs").string();
    engine::LogCapture log;
    PreferenceStore store(bad);
    EXPECT_TRUE(log.Contains("cannot create the preferences folder", engine::LogLevel::Error));
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.KeepAside("k", "text"), "");
}

TEST_F(PreferenceStoreTest, OversizedStoreIsNotWrittenAndTheFileKept) {
    SaveGood("small");
    const std::string before = ReadText(File());
    engine::LogCapture log;
    PreferenceStore store(folder.string());
    store.SetString("big", std::string(PreferenceStore::kMaxFileBytes, 'x'));
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains("over the limit", engine::LogLevel::Error));
    EXPECT_EQ(ReadText(File()), before);
    store.DeleteKey("big");  // else the destructor tries again
}

TEST_F(PreferenceStoreTest, KeepAsideNeverOverwrites) {
    PreferenceStore store(folder.string());
    const std::string first = store.KeepAside("Record", "first");
    const std::string second = store.KeepAside("Record", "second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadText(first), "first");
    EXPECT_EQ(ReadText(second), "second");
    EXPECT_EQ(fs::path(first).parent_path(), folder);
}

TEST_F(PreferenceStoreTest, StartWorldAddsTheStoreOnlyWhenGivenAFolder) {
    engine::StartOptions options;
    options.physics = false;
    options.navigation = false;
    EXPECT_EQ(engine::StartWorld(options)->GetService<PreferenceStore>(), nullptr);
    options.preferencesFolder = folder.string();
    auto world = engine::StartWorld(options);
    auto* store = world->GetService<PreferenceStore>();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Folder(), folder.string());
    store->SetString("k", "from the world");
    world.reset();  // teardown flushes it
    EXPECT_EQ(PreferenceStore(folder.string()).GetString("k"), "from the world");
}

}  // namespace
