// The analytics facade: every event's id and kind with the match count read when it
// is sent, the place prefixes, the first frame, no sink at all; and the event log the
// game writes: its lines, its rotation by size and a folder it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/analytics/EventLogSink.h"
#include "game/analytics/RecordingSink.h"
#include "game/frontend/DataManager.h"
#include "tests/game/MatchFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MatchFixture;
using testing_support::MatchOptions;
using Lines = std::vector<std::string>;

// Events take the count at the moment they are sent, so a test sets this before the call it
// checks. It writes through the DataManager instance, which must already exist.
void SetStreak(int n) { DataModule::DataManager::Instance()->Data.GameStreak = n; }

// Each band is tried at both ends, so a boundary shifted by one fails here. The values outside the
// bands are pinned too: 61 stays in the last band, and 0 falls into the second one rather than
// counting as first place.
TEST(Analytics, PlacePrefixesFollowTheBands) {
    const struct {
        int place;
        const char* prefix;
    } cases[] = {
        {1, "1_place:"},      {2, "2_5_place:"},    {5, "2_5_place:"},    {6, "6_10_place:"},
        {10, "6_10_place:"},  {11, "11_20_place:"}, {20, "11_20_place:"}, {21, "21_30_place:"},
        {30, "21_30_place:"}, {31, "31_40_place:"}, {40, "31_40_place:"}, {41, "41_50_place:"},
        {50, "41_50_place:"}, {51, "51_60_place:"}, {60, "51_60_place:"}, {61, "51_60_place:"},
        {0, "2_5_place:"},  // nothing below 1 is a win
    };
    MatchFixture m(MatchOptions{.sockets = 1});
    m.tw().Frame();
    SetStreak(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_STREQ(AnalyticsManager::PlacePrefix(c.place), c.prefix);
        // Empties the recorder so the exact comparison below sees this case's event and nothing
        // from the match's own start or the previous case. Place 6 with a count of 7, for example,
        // must leave just "design 6_10_place:7".
        m.analytics().Clear();
        AnalyticsManager::Instance()->LogDesignEventTop(c.place);
        EXPECT_EQ(m.analytics().Described(), Lines{std::string("design ") + c.prefix + "7"});
    }
}

TEST(Analytics, EveryEventCarriesTheMatchCountWhenItIsSent) {
    MatchFixture m(MatchOptions{.sockets = 1});
    m.tw().Frame();
    AnalyticsManager& a = *AnalyticsManager::Instance();
    m.analytics().Clear();
    SetStreak(12);
    a.LogProgressionStartEvent();
    a.LogProgressionWinEvent();
    a.LogProgressionLoseEvent();
    a.LogByZoneDeath();
    a.LogByEnemyDeath();
    a.LogEvent("TutorialStep", 0);
    a.LogEvent("KilledEnemies", 3);  // free-form: no match count
    // The same call is made on both sides of this change and must give death_by_zone:12 and then
    // death_by_zone:13. A count cached at the start of the match would fail on the second.
    SetStreak(13);
    a.LogByZoneDeath();
    const std::vector<AnalyticsEvent> expected = {
        {AnalyticsKind::Progression, ProgressionStatus::Start, "12"},
        {AnalyticsKind::Progression, ProgressionStatus::Complete, "12"},
        {AnalyticsKind::Progression, ProgressionStatus::Fail, "12"},
        {AnalyticsKind::Design, ProgressionStatus::None, "death_by_zone:12"},
        {AnalyticsKind::Design, ProgressionStatus::None, "death_by_enemy:12"},
        {AnalyticsKind::Design, ProgressionStatus::None, "TutorialStep:0"},
        {AnalyticsKind::Design, ProgressionStatus::None, "KilledEnemies:3"},
        {AnalyticsKind::Design, ProgressionStatus::None, "death_by_zone:13"},
    };
    // Compares the whole list, so kind, status, id and order must match, and an extra event fails
    // as well.
    EXPECT_EQ(m.analytics().Events(), expected);
}

TEST(Analytics, TheFirstFrameLogsAroundStartingTheSink) {
    // Declared before the fixture so that messages logged while the match is being built are
    // captured too.
    engine::LogCapture log;
    MatchFixture m(MatchOptions{.sockets = 1});
    // Building the match must not start the sink; that waits for the first frame.
    EXPECT_EQ(m.analytics().InitialiseCount(), 0);
    m.tw().Frame();
    EXPECT_EQ(m.analytics().InitialiseCount(), 1);
    Lines seen;
    // Keeps just the two lines of interest, in the order logged, so unrelated messages between
    // them do not matter.
    for (const auto& l : log.Lines())
        if (l.text == "Analytics start!" || l.text == "AnalyticsManager.Start") seen.push_back(l.text);
    EXPECT_EQ(seen, (Lines{"Analytics start!", "AnalyticsManager.Start"}));
    m.tw().Frames(10);
    EXPECT_EQ(m.analytics().InitialiseCount(), 1) << "once, on the first frame";
}

// Uses a plain TestWorld instead of MatchFixture, whose recording sink would otherwise receive the
// events. Place 3 with a count of 4 gives 2_5_place:4.
TEST(Analytics, WithoutASinkTheEventsOnlyReachTheLog) {
    testing_support::TestWorld tw;
    tw->LoadSceneNow("Startup");
    engine::SceneObject* o = tw.Create("Analytics");
    auto* a = o->AddComponent<AnalyticsManager>();
    engine::LogCapture log;
    tw.Frame();
    SetStreak(4);
    a->LogDesignEventTop(3);
    a->LogProgressionLoseEvent();
    EXPECT_TRUE(log.Contains("design 2_5_place:4", engine::LogLevel::Message));
    EXPECT_TRUE(log.Contains("progression fail 4", engine::LogLevel::Message));
}

// ---- the event log

struct TempFolder {
    fs::path path;
    // The process id and the test's name keep concurrent runs and tests apart. Leftovers are
    // removed but the folder is not created, so a test can tell whether the sink made it.
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("battle-analytics-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path);
    }
    // Owner permissions are restored first, since a folder without them could not be emptied. The
    // error_code overloads report failures there instead of throwing out of a destructor.
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened gives an empty list, the same as an empty file.
Lines ReadLines(const fs::path& file) {
    Lines out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(EventLog, OneJsonLinePerEventWithItsUtcTime) {
    const struct {
        AnalyticsEvent event;
        std::int64_t seconds;
        const char* line;
    } cases[] = {
        {{AnalyticsKind::Progression, ProgressionStatus::Start, "12"}, 0,
         R"({"time":"1970-01-01T00:00:00Z","kind":"progression","status":"start","id":"12"})"},
        {{AnalyticsKind::Design, ProgressionStatus::None, "6_10_place:12"}, 1767621802,
         R"({"time":"2026-01-05T14:03:22Z","kind":"design","id":"6_10_place:12"})"},
        {{AnalyticsKind::Design, ProgressionStatus::None, "odd \"key\":1"}, 86399,
         R"({"time":"1970-01-01T23:59:59Z","kind":"design","id":"odd \"key\":1"})"},
    };
    // The time is passed in, so whole lines can be compared exactly. 86399 is the last second of
    // the first day, hence 23:59:59.
    for (const auto& c : cases) EXPECT_EQ(EventLogSink::Line(c.event, c.seconds), c.line);
}

TEST(EventLog, AppendsToTheFileInTheFolderItMakes) {
    TempFolder dir("append");
    // Neither "state" nor its parent exists yet, so the sink has to make the missing parents as
    // well.
    EventLogSink sink((dir.path / "state" / "battle").string());
    sink.Initialise();
    EXPECT_TRUE(fs::is_directory(dir.path / "state" / "battle"));
    sink.Send({AnalyticsKind::Progression, ProgressionStatus::Fail, "3"});
    sink.Send({AnalyticsKind::Design, ProgressionStatus::None, "ReachedTop:7"});
    // The sink is still open here, so a line must have reached the file by the time Send returns.
    const Lines lines = ReadLines(sink.Path());
    ASSERT_EQ(lines.size(), 2u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["kind"], "progression");
    EXPECT_EQ(first["status"], "fail");
    EXPECT_EQ(first["id"], "3");
    // Send stamps the real time, so its length is checked rather than its value.
    EXPECT_EQ(first["time"].get<std::string>().size(), 20u);  // 2026-01-05T14:03:22Z
    EXPECT_EQ(nlohmann::json::parse(lines[1])["id"], "ReachedTop:7");
    EXPECT_FALSE(nlohmann::json::parse(lines[1]).contains("status"));
}

TEST(EventLog, RotatesBySizeAndKeepsAFew) {
    TempFolder dir("rotate");
    const AnalyticsEvent e{AnalyticsKind::Design, ProgressionStatus::None, "AliveTime:95"};
    // The extra byte is the newline. The timestamp has a fixed width, so a line made for second 0
    // is as long as those Send writes.
    const std::size_t lineBytes = EventLogSink::Line(e, 0).size() + 1;
    // Room for three lines a file, two old files kept.
    EventLogSink sink(dir.path.string(), 3 * lineBytes + lineBytes / 2, 2);
    // With room for three and a half lines, the 4th, 7th and 10th sends each start a new file.
    // Initialise is not called and the folder does not exist, so Send must cope with that itself.
    for (int i = 0; i < 11; ++i) sink.Send(e);
    const fs::path log = sink.Path();
    // 11 lines: 3 + 3 + 3 + 2, and the first three gone with the oldest file.
    EXPECT_EQ(ReadLines(log).size(), 2u);
    EXPECT_EQ(ReadLines(log.string() + ".1").size(), 3u);
    EXPECT_EQ(ReadLines(log.string() + ".2").size(), 3u);
    EXPECT_FALSE(fs::exists(log.string() + ".3"));
    EXPECT_LE(fs::file_size(log.string() + ".1"), 3 * lineBytes + lineBytes / 2);
}

TEST(EventLog, AFolderItCannotMakeIsLoggedOnceAndNeverThrows) {
    TempFolder dir("blocked");
    fs::create_directories(dir.path);
    // A regular file in the middle of the path makes creating the folder fail whatever the user's
    // permissions. The temporary stream closes at the end of this statement, so the file is in
    // place before the sink is built.
    std::ofstream(dir.path / "file") << "not a folder";
    EventLogSink sink((dir.path / "file" / "battle").string());
    engine::LogCapture log;
    EXPECT_NO_THROW({
        sink.Initialise();
        for (int i = 0; i < 5; ++i) sink.Send({AnalyticsKind::Design, ProgressionStatus::None, "x:1"});
    });
    // Six calls run into the blocked folder, yet one warning is allowed. Warnings are counted
    // whatever their text, so a differently worded repeat fails too.
    int warnings = 0;
    for (const auto& l : log.Lines()) warnings += l.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.Contains("cannot create the folder", engine::LogLevel::Warning));
}

TEST(EventLog, InstalledItTakesTheMatchsEvents) {
    TempFolder dir("installed");
    testing_support::TestWorld tw;
    // Installed before the match scene loads, so the sink is already the world's service when the
    // match sends its start event. That event is the single line expected after one frame.
    EventLogSink& sink = InstallEventLog(tw.world(), dir.path.string());
    EXPECT_EQ(tw->GetService<IAnalyticsSink>(), &sink);
    tw->LoadSceneNow("Startup");
    tw.AddScene(testing_support::MatchSceneJson(MatchOptions{.sockets = 1}));
    tw->LoadSceneNow("TestMatch");
    tw.Frame();
    const Lines lines = ReadLines(sink.Path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["status"], "start");
}

}  // namespace
