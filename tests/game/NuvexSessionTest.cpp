// The session client's parts that need no server: the ping path, its rounding and
// escaping, the settings resource, the configuration record and the event lists.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Resources.h"
#include "game/analytics/nuvex/DateTimeHelpers.h"
#include "game/analytics/nuvex/NuvexEvent.h"
#include "game/analytics/nuvex/NuvexSender.h"
#include "game/analytics/nuvex/NuvexSession.h"
#include "game/analytics/nuvex/Settings.h"
#include "game/analytics/nuvex/SettingsData.h"
#include "game/analytics/nuvex/ZeroNuvexSession.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace std::chrono_literals;
using Nuvex::Settings;
using Nuvex::Events::NuvexSession;
using Nuvex::Helpers::DateTimeHelpers;
using TimePoint = std::chrono::system_clock::time_point;

// Builds session, settings and event objects in memory and compares what they produce with tables
// of expected values. The path is checked in two halves: the sender's root, made from the Url and
// the two ids, and the start, length and level segments that GenerateEventPath puts after a short
// root "R". Settings come either from JSON passed straight to FromJson or through Settings::Get,
// which takes no world as an argument, so the tests that use Get create a TestWorld first. The
// last test changes an event's handler list while a raise is running.
constexpr std::int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC

// Goes through a double so that a start can carry a fraction. Halves such as kStart + 2.5 are
// exact in a double, so the tie cases really are ties when the length is rounded.
TimePoint At(double unixSeconds) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(unixSeconds)));
}

// A length of 2.5 goes to 2 and 3.5 to 4, the even neighbour each time; rounding halves up would
// give 3 for the first. The final 0 is the level segment of a session whose Level was not set.
TEST(NuvexSessionPath, LengthRoundsHalvesToEvenAndStartDropsItsFraction) {
    const struct {
        double start;
        double length;
        const char* path;
    } cases[] = {
        {kStart, 2.5, "R/1704067200/2/0"},
        {kStart, 3.5, "R/1704067200/4/0"},
        {kStart, 2.4, "R/1704067200/2/0"},
        {kStart, 2.6, "R/1704067200/3/0"},
        {kStart, 0.5, "R/1704067200/0/0"},
        {kStart, 1.5, "R/1704067200/2/0"},
        {kStart, 95.5, "R/1704067200/96/0"},
        {kStart, 0, "R/1704067200/0/0"},
        {kStart + 0.999, 10, "R/1704067200/10/0"},  // the start's fraction is dropped, not rounded
        {kStart, 86400 * 3 + 0.5, "R/1704067200/259200/0"},
        {kStart, -4, "R/1704067200/0/0"},  // the wall clock set back mid-session
    };
    for (const auto& c : cases) {
        NuvexSession s;
        s.StartTime = At(c.start);
        // The length is the difference of the two time points, so for a start of kStart + 0.999
        // the end carries the same fraction and the difference is still 10, while the printed
        // start falls back to 1704067200.
        s.CurrentEndTime = At(c.start + c.length);
        EXPECT_EQ(s.GenerateEventPath("R"), c.path) << "length " << c.length;
    }
}

TEST(NuvexSessionPath, ZeroSessionIsAlwaysZeroLongAndTheLevelIsOneEscapedSegment) {
    Nuvex::Events::ZeroNuvexSession zero;
    zero.StartTime = At(kStart);
    // Fifty seconds apart on purpose: an ordinary session would print 50 here.
    zero.CurrentEndTime = At(kStart + 50);
    zero.Level = "7";
    EXPECT_EQ(zero.GenerateEventPath("R"), "R/1704067200/0/7");
    NuvexSession s;
    s.StartTime = s.CurrentEndTime = At(kStart);
    // The slashes must not split the level into further segments, nor "?" begin a query. The dots
    // stay as they are because they are only part of a segment; a device id that is nothing but
    // ".." is escaped by the sender.
    s.Level = "3/../x?y=1 %";
    EXPECT_EQ(s.GenerateEventPath("R"), "R/1704067200/0/3%2F..%2Fx%3Fy%3D1%20%25");
}

TEST(NuvexSessionPath, UnixTimestampIsWholeSecondsSinceTheEpoch) {
    EXPECT_EQ(DateTimeHelpers::UnixTimestamp(TimePoint{}), 0);
    EXPECT_EQ(DateTimeHelpers::UnixTimestamp(At(1.999)), 1);
    EXPECT_EQ(DateTimeHelpers::UnixTimestamp(At(kStart)), kStart);
    // The value is above 2147483647, so a signed 32-bit count of seconds could not hold it.
    EXPECT_EQ(DateTimeHelpers::UnixTimestamp(At(4102444800.75)), 4102444800);  // 2100, past 32 bits
}

// Fills in just the two fields that FromJson insists on. The record skips FromJson's checks, so a
// caller can pass any url or id it wants to see in the root.
Settings Valid(std::string url = "http://127.0.0.1:1/", std::string appId = "app") {
    Settings s;
    s.Url = std::move(url);
    s.AppId = std::move(appId);
    return s;
}

TEST(NuvexSender, ApiRootAppendsEventAndEscapesTheIdsAsOneSegmentEach) {
    const struct {
        const char* url;
        const char* appId;
        const char* device;
        const char* root;
    } cases[] = {
        {"http://h/", "A", "D", "http://h/event/A/D"},
        {"http://h/api/", "A", "D", "http://h/api/event/A/D"},
        {"http://h/api", "A", "D", "http://h/apievent/A/D"},  // no final "/": runs onto the last segment
        {"http://h/", "my app/1", "dev/ice?id %x", "http://h/event/my%20app%2F1/dev%2Fice%3Fid%20%25x"},
        {"http://h/", "A", "..", "http://h/event/A/%2E%2E"},
        {"http://h/", "A", "", "http://h/event/A/"},
    };
    for (const auto& c : cases) {
        // The Url goes in unchanged and only the ids are escaped. In "dev/ice?id %x" the percent
        // sign itself becomes %25, so the text cannot be read as an escape already made.
        const Nuvex::NuvexSender sender(c.device, Valid(c.url, c.appId));
        EXPECT_EQ(sender.ApiRoot(), c.root);
    }
}

TEST(NuvexSettings, InvalidResourcesAreRefusedNamingTheFieldButNeverAValue) {
    const char* const kSecret = "SECRET-api-key-771";
    const struct {
        const char* json;
        const char* field;  // named in the error
    } cases[] = {
        {R"([1, 2])", "object"},
        {R"({"AppId": "a"})", "Url"},
        {R"({"AppId": "a", "Url": ""})", "Url"},
        {R"({"AppId": "a", "Url": 5})", "Url"},
        {R"({"AppId": "a", "Url": "ftp://h/"})", "Url"},
        {R"({"AppId": "a", "Url": "127.0.0.1:8787/"})", "Url"},
        {R"({"Url": "http://h/"})", "AppId"},
        {R"({"AppId": "", "Url": "http://h/"})", "AppId"},
        {R"({"AppId": ["a"], "Url": "http://h/"})", "AppId"},
        {R"({"AppId": "a", "Url": "http://h/", "ApiKey": 42})", "ApiKey"},
        {R"({"AppId": "a", "Url": "http://h/", "Versions": "1.0"})", "Versions"},
    };
    for (const auto& c : cases) {
        nlohmann::json j = nlohmann::json::parse(c.json);
        // Gives the error text a key value it could leak, while the row's own fault stays the only
        // one. A row with its own ApiKey keeps it, and the array row is skipped because indexing a
        // JSON array by a string throws.
        if (j.is_object() && !j.contains("ApiKey")) j["ApiKey"] = kSecret;
        std::string error;
        EXPECT_FALSE(Settings::FromJson(j, &error)) << c.json;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
    }
    std::string error;
    const auto ok = Settings::FromJson(nlohmann::json::parse(
        R"({"SocialAppId": "s", "AppId": "a", "ApiKey": "k", "Url": "https://h/", "ConfigUrl": "c",
            "Versions": {"Engine": {"min": "1", "max": "2", "recommended": "3"}}})"), &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->AppId, "a");
    EXPECT_EQ(ok->Url, "https://h/");
    EXPECT_EQ(ok->ApiKey, "k");
    EXPECT_EQ(ok->Versions.Engine.recommended, "3");
    // The JSON has no NuvexSdk group; a missing version group leaves empty strings and is no
    // error, unlike a missing Url or AppId.
    EXPECT_EQ(ok->Versions.NuvexSdk.min, "");
}

TEST(NuvexSettings, TheProjectsResourceIsALocalEndpointWithoutAKey) {
    testing_support::TestWorld w;
    std::string error;
    const auto s = Settings::Get(&error);
    ASSERT_TRUE(s) << error;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(s->Url.rfind("http://127.0.0.1:", 0), 0u) << "a development endpoint on this machine";
    // ApiRoot appends "event" directly to the Url, so the slash has to be in the resource.
    EXPECT_EQ(s->Url.back(), '/');
    EXPECT_FALSE(s->AppId.empty());
    EXPECT_TRUE(s->ApiKey.empty()) << "no real key in the repository";
}

TEST(NuvexSettings, AResourceAddedInCodeHidesTheFileAndAMissingOneSaysSo) {
    testing_support::TestWorld w;
    // No ApiKey is given and Get still succeeds: the key may be absent, but a value of the wrong
    // type is refused.
    engine::Resources::Add(w.world(), Settings::SettingsAssetName,
                           {{"AppId", "mine"}, {"Url", "http://127.0.0.1:9/"}});
    ASSERT_TRUE(Settings::Get());
    EXPECT_EQ(Settings::Get()->AppId, "mine") << "read afresh on every Get";
    engine::Resources::Add(w.world(), Settings::SettingsAssetName, {{"AppId", "other"}, {"Url", "http://h/"}});
    EXPECT_EQ(Settings::Get()->AppId, "other");

    // Made while `w` still lives with its resource; Get is expected to look in this newer, empty
    // world and fail.
    testing_support::TestWorld bare({.withContent = false});
    std::string error;
    EXPECT_FALSE(Settings::Get(&error));
    EXPECT_NE(error.find("Settings"), std::string::npos) << error;
}

TEST(NuvexSettingsData, RequestSucceededOnlyOnTheExactWordTrue) {
    const struct {
        const char* success;
        bool succeeded;
    } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"false", false}, {"", false}, {" true", false}, {"1", false}};
    for (const auto& c : cases) {
        Nuvex::SettingsData d;
        d.success = c.success;
        EXPECT_EQ(d.RequestSucceeded(), c.succeeded) << '"' << c.success << '"';
    }
}

TEST(NuvexSettingsData, JsonRoundTripKeepsEveryFieldAndOddInputLeavesFieldsEmpty) {
    Nuvex::SettingsData d;
    d.success = "true";
    // The members are filled by position, so their order in the structs matters. The version
    // strings all differ, so two swapped fields would show.
    d.data.StatsParams = {"key", "app", "social", "http://h/", {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}};
    d.errorCode = "E1";
    d.errorData = {"k", "v"};
    const Nuvex::SettingsData back = Nuvex::SettingsDataFromJson(nlohmann::json::parse(Nuvex::ToJson(d).dump()));
    EXPECT_EQ(Nuvex::ToJson(back), Nuvex::ToJson(d));
    // Read from the record itself rather than its JSON: SocialSdk is the second group, {"4", "5",
    // "6"}, and max its second member.
    EXPECT_EQ(back.data.StatsParams.Versions.SocialSdk.max, "5");

    const auto odd = Nuvex::SettingsDataFromJson(
        nlohmann::json::parse(R"({"success": true, "data": [], "errorCode": 3, "errorData": {"Key": "k"}})"));
    EXPECT_FALSE(odd.RequestSucceeded()) << "a JSON true is not the word";
    EXPECT_EQ(odd.data.StatsParams.AppId, "");
    EXPECT_EQ(odd.errorCode, "");
    // Each field is judged by itself, so a usable Key survives next to neighbours of the wrong
    // type.
    EXPECT_EQ(odd.errorData.Key, "k");
    EXPECT_TRUE(Nuvex::SettingsDataFromJson(nlohmann::json("text")).success.empty());
}

TEST(NuvexEvent, HandlersChangedDuringARaiseTakePartFromTheNextOne) {
    Nuvex::NuvexEvent<int> event;
    std::vector<std::string> heard;
    // Zero is no live token: unsubscribing it below changes nothing. The first handler captures
    // `second` by reference and so sees the value assigned after it was subscribed.
    Nuvex::NuvexEvent<int>::Token second = 0, late = 0;
    event.Subscribe([&](int v) {
        heard.push_back("first " + std::to_string(v));
        if (v == 1) {
            // During Raise(1) the removed handler is still called and the new one is not; Raise(2)
            // then reaches "first" and "late", which gives the four entries expected below.
            event.Unsubscribe(second);
            late = event.Subscribe([&](int w) { heard.push_back("late " + std::to_string(w)); });
        }
    });
    second = event.Subscribe([&](int v) { heard.push_back("second " + std::to_string(v)); });
    event.Raise(1);
    event.Raise(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2"}));
    EXPECT_EQ(event.Count(), 2u);
    event.Unsubscribe(late);
    event.Unsubscribe(late);  // spent: ignored
    event.Unsubscribe(0);
    EXPECT_EQ(event.Count(), 1u);
    {
        auto scoped = event.Subscribed([&](int) { heard.push_back("scoped"); });
        EXPECT_EQ(event.Count(), 2u);
    }
    EXPECT_EQ(event.Count(), 1u) << "a subscription object unsubscribes when it goes";
}

}  // namespace
