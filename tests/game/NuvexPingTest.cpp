// Session pings end to end: a World with the HTTP client, the client's behaviour on an
// object, and a real HTTP server on 127.0.0.1 that records the paths it was asked for.
// Real time moves by stepping frames (the ping routine waits on the World's real
// clock) and the wall clock by the World's UtcClock, so nothing sleeps for 10 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Resources.h"
#include "engine/platform/UtcClock.h"
#include "game/GameStartup.h"
#include "game/analytics/nuvex/Nuvex.h"
#include "game/analytics/nuvex/NuvexAnalytics.h"
#include "game/analytics/nuvex/NuvexBehaviour.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Nuvex::NuvexAnalytics;
using Nuvex::NuvexBehaviour;
using testing_support::LocalHttpServer;
using testing_support::RawTcpServer;

constexpr std::int64_t kT0 = 1704067200;  // the wall clock when the run starts
constexpr const char* kDevice = "dev/ice?id %x y";
constexpr const char* kDeviceEscaped = "dev%2Fice%3Fid%20%25x%20y";
constexpr const char* kApiKey = "SECRET-api-key-5521";
constexpr const char* kSocialId = "SECRET-social-9043";

struct RunOptions {
    bool http = true;
    bool settings = true;       // a "Settings" resource pointing at the server
    bool content = false;       // the project's content (for the start-up scene)
    std::size_t maxInFlight = 16;
};

class NuvexPings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nuvex_ping_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        world.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A World as the game starts one, with the device id and the wall clock fixed.
    void StartRun(const RunOptions& o = {}, std::string url = {}) {
        engine::StartOptions s;
        s.world.contentDir = o.content ? testing_support::ContentDir() : std::string();
        s.world.deterministicLoads = true;
        s.navigationSettings.useCache = false;
        s.preferencesFolder = folder.string();
        s.http = o.http;
        s.httpSettings.maxInFlight = o.maxInFlight;
        s.input = s.ui = o.content;  // the start-up scene's loading screen
        world = StartGameWorld(s);
        world->GetService<engine::PreferenceStore>()->SetString(engine::kDeviceIdKey, kDevice);
        clock = world->GetService<engine::UtcClock>();
        wall = 0;
        Away(0);
        if (o.settings)
            engine::Resources::Add(*world, "Settings",
                                   {{"SocialAppId", kSocialId},
                                    {"AppId", "battle-test"},
                                    {"ApiKey", kApiKey},
                                    {"Url", url.empty() ? server.Root() : url},
                                    {"ConfigUrl", "http://127.0.0.1:1/config"}});
    }
    NuvexBehaviour* Place(const std::string& name = "Nuvex") {
        return world->CreateObject(name)->AddComponent<NuvexBehaviour>();
    }
    engine::HttpClient* Http() { return world->GetService<engine::HttpClient>(); }

    // One frame, then what it sent is let finish: a loopback answer comes within a
    // frame's time, and the server then records the requests in the order they were sent.
    void Frame() {
        world->StepFixed();
        Settle();
    }
    // Frames of 1/60 s for `seconds` of real time, the wall clock moving with them.
    void Seconds(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) {
            Away(1.0 / 60);
            Frame();
        }
    }
    // The wall clock alone moves on (the application in the background runs no frames).
    void Away(double seconds) {
        wall += seconds;
        clock->Set(std::chrono::system_clock::time_point(std::chrono::seconds(kT0)) +
                   std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(wall)));
    }
    // Lets the HTTP client finish what it sent, without moving any clock.
    void Settle() {
        engine::HttpClient* http = Http();
        if (!http) return;
        const auto until = std::chrono::steady_clock::now() + 8s;
        while (http->InFlight() > 0 && std::chrono::steady_clock::now() < until) {
            http->Poll();
            std::this_thread::sleep_for(1ms);
        }
        http->Poll();
    }
    std::vector<std::string> Paths() {
        Settle();
        return server.Targets();
    }
    static std::string Ping(std::int64_t start, int length, const std::string& level = "0") {
        return "/event/battle-test/" + std::string(kDeviceEscaped) + "/" + std::to_string(start) + "/" +
               std::to_string(length) + "/" + level;
    }
    Nuvex::Nuvex* Tracker() {
        auto& list = NuvexAnalytics::Analytics();
        return list.empty() ? nullptr : dynamic_cast<Nuvex::Nuvex*>(list.front().get());
    }
    std::size_t LinesWith(const engine::LogCapture& log, std::string_view text) {
        std::size_t n = 0;
        for (const engine::LogLine& l : log.Lines()) n += l.text.find(text) != std::string::npos;
        return n;
    }

    LocalHttpServer server;
    fs::path folder;
    std::unique_ptr<engine::World> world;
    engine::UtcClock* clock = nullptr;
    double wall = 0;  // seconds since kT0
};

TEST_F(NuvexPings, TheZeroSessionGoesOutAtStartWithTheLogLinesInOrder) {
    engine::LogCapture log;
    StartRun();
    Place();
    Frame();
    EXPECT_EQ(Paths(), (std::vector<std::string>{Ping(kT0, 0)}));
    std::vector<std::string> expected = {"Initializing Nuvex", "Nuvex initializing", "Nuvex sending events",
                                         "Sending ping to " + server.Root() + Ping(kT0, 0).substr(1),
                                         "Nuvex: initializing the social SDK", "Pinged nuvex event"};
    std::size_t at = 0;
    for (const engine::LogLine& l : log.Lines())
        if (at < expected.size() && l.text == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "missing or out of order: " << (at < expected.size() ? expected[at] : "");
}

TEST_F(NuvexPings, PingsEveryTenSecondsOfRealTimeWithTheSameStartWhileGameTimeIsFrozen) {
    StartRun();
    world->SetTimeScale(0);
    Place();
    Frame();
    Seconds(9.9);
    EXPECT_EQ(Paths().size(), 1u) << "nothing before 10 s";
    Seconds(0.2);
    Seconds(10);
    EXPECT_EQ(Paths(), (std::vector<std::string>{Ping(kT0, 0), Ping(kT0, 10), Ping(kT0, 20)}));
    EXPECT_EQ(world->GetClock().gameTime, 0) << "game time stood still all along";
}

TEST_F(NuvexPings, FocusAndPauseReportTheSessionAndTheReturnStartsANewOne) {
    engine::LogCapture log;
    StartRun();
    Place();
    Frame();
    Seconds(3);
    // One switch to the background: focus lost, then paused.
    world->NotifyFocus(false);
    world->NotifyPause(true);
    Frame();
    Away(60);
    world->NotifyPause(false);
    world->NotifyFocus(true);
    Frame();
    // The routine's 10 s of real time end about 7 s after the return (the time away ran
    // no frames).
    Seconds(8);
    const std::int64_t back = kT0 + 3 + 60;
    EXPECT_EQ(Paths(), (std::vector<std::string>{Ping(kT0, 0), Ping(kT0, 3), Ping(kT0, 3), Ping(back, 7)}))
        << "two reports of the one session away, then the session begun on return";
    // A focus change is handled as a pause change as well, and logged as both.
    const struct {
        const char* line;
        std::size_t count;
    } lines[] = {{"NuvexBehaviour -> OnApplicationFocus: False", 1}, {"NuvexBehaviour -> OnApplicationFocus: True", 1},
                 {"NuvexBehaviour -> OnApplicationPause: True", 2}, {"NuvexBehaviour -> OnApplicationPause: False", 2}};
    for (const auto& l : lines) EXPECT_EQ(LinesWith(log, l.line), l.count) << l.line;
    EXPECT_EQ(LinesWith(log, "NuvexAnalytics -> ApplicationPaused"), 2u);
    EXPECT_EQ(LinesWith(log, "NuvexAnalytics -> ApplicationResumed"), 2u);
}

TEST_F(NuvexPings, TheLevelEventSetsTheSessionsLevelUntilTheNextResume) {
    StartRun();
    Place();
    Frame();
    // Other names and a null name change nothing.
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(), std::optional<std::string>("Level"), std::optional<std::string>("levels"),
          std::optional<std::string>(""), std::optional<std::string>("score")})
        NuvexAnalytics::CustomEvent(name, "99");
    ASSERT_NE(Tracker(), nullptr);
    EXPECT_EQ(Tracker()->Level, "0");
    NuvexAnalytics::CustomEvent(std::string("level"), "7");
    EXPECT_EQ(Tracker()->Level, "7");
    Seconds(10.1);
    world->NotifyPause(true);
    Frame();
    world->NotifyPause(false);
    Frame();
    EXPECT_EQ(Tracker()->Level, "7") << "the tracker keeps it";
    ASSERT_NE(Tracker()->CurrentSession(), nullptr);
    EXPECT_EQ(Tracker()->CurrentSession()->Level, "0") << "a resumed session starts at level 0";
    NuvexAnalytics::SetLevel(-12);
    NuvexAnalytics::CustomEvent(std::string("level"), "b/oss ?");
    Seconds(10);
    const std::vector<std::string> paths = Paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[1], Ping(kT0, 10, "7"));
    EXPECT_EQ(paths[2], Ping(kT0, 10, "7")) << "the pause's report, in the same frame's wall second";
    EXPECT_EQ(paths[3].substr(paths[3].rfind('/')), "/b%2Foss%20%3F") << "the level is one escaped segment";
    EXPECT_EQ(Tracker()->Level, "b/oss ?");
}

TEST_F(NuvexPings, ASecondBehaviourRemovesItselfAndTheFirstLivesThroughSceneLoads) {
    StartRun();
    NuvexBehaviour* first = Place("First");
    engine::Handle<NuvexBehaviour> firstHandle(first);
    engine::Handle<NuvexBehaviour> second(Place("Second"));
    Frame();
    EXPECT_EQ(NuvexBehaviour::Instance(), first);
    EXPECT_EQ(second.Get(), nullptr) << "the copy went with its object";
    EXPECT_EQ(world->Find("Second"), nullptr);
    world->Content()->AddScene(world->Content()->ParseScene(
        nlohmann::json::parse(R"({"scene": "Elsewhere", "objects": [{"name": "Floor"}]})"), "(test)"));
    ASSERT_TRUE(world->LoadSceneNow("Elsewhere"));
    Frame();
    EXPECT_EQ(firstHandle.Get(), first) << "kept across the load";
    Seconds(10.1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{Ping(kT0, 0), Ping(kT0, 10)})) << "one zero session, one ping";
}

TEST_F(NuvexPings, TheStartUpSceneSendsTheZeroSession) {
    StartRun({.content = true});
    ASSERT_TRUE(world->LoadSceneNow("Startup"));
    Frame();
    EXPECT_NE(NuvexBehaviour::Instance(), nullptr);
    EXPECT_EQ(Paths(), (std::vector<std::string>{Ping(kT0, 0)}));
}

TEST_F(NuvexPings, NoSettingsMeansOneErrorNothingSentAndNoCrash) {
    engine::LogCapture log;
    StartRun({.settings = false});
    Place();
    Frame();
    world->NotifyPause(true);
    world->NotifyFocus(true);
    Seconds(25);
    NuvexAnalytics::CustomEvent(std::string("level"), "3");
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(Http()->InFlight(), 0u);
    std::size_t errors = 0;
    for (const engine::LogLine& l : log.Lines())
        if (l.level == engine::LogLevel::Error) {
            ++errors;
            EXPECT_NE(l.text.find("\"Settings\""), std::string::npos) << l.text;
        }
    EXPECT_EQ(errors, 1u);
}

TEST_F(NuvexPings, NoSecretOfTheSettingsEverReachesTheLog) {
    engine::LogCapture log;
    StartRun();
    Place();
    Frame();
    Seconds(10.1);
    world->NotifyFocus(false);
    Frame();
    Settle();
    ASSERT_GE(server.Count(), 3u);
    for (const engine::LogLine& l : log.Lines()) {
        EXPECT_EQ(l.text.find(kApiKey), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(kSocialId), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("/config"), std::string::npos) << l.text;
    }
}

TEST_F(NuvexPings, WithoutAnHttpClientPingsFailInPlaceAndTheRunGoesOn) {
    engine::LogCapture log;
    StartRun({.http = false});
    Place();
    Frame();
    Seconds(10.1);
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_EQ(LinesWith(log, "Failed to ping nuvex "), 2u);
    EXPECT_EQ(LinesWith(log, ": this run sends no HTTP requests"), 2u);
}

// Faulty endpoints: each failure is logged with its URL and the session goes on, the
// next ping goes out as usual.
TEST_F(NuvexPings, AFailedPingIsLoggedAndTheSessionGoesOn) {
    LocalHttpServer status500({500, 0, {}});
    LocalHttpServer hugeBody({200, 4u << 20, {}});
    RawTcpServer garbage("\x16\x03\x01 not HTTP at all\r\n\r\n", false, true);
    const std::string down = "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/";
    const struct {
        const char* name;
        std::string url;
        bool fails;
    } cases[] = {
        {"endpoint down", down, true},
        {"HTTP 500", status500.Root(), true},
        {"garbage", garbage.Root(), true},
        {"huge body: still a success", hugeBody.Root(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        StartRun({}, c.url);
        Place();
        Frame();
        Seconds(10.1);
        Settle();
        const std::string zero = c.url + Ping(kT0, 0).substr(1);
        const std::string ping = c.url + Ping(kT0, 10).substr(1);
        if (c.fails) {
            EXPECT_EQ(LinesWith(log, "Failed to ping nuvex " + zero + ": "), 1u);
            EXPECT_EQ(LinesWith(log, "Failed to ping nuvex " + ping + ": "), 1u) << "the session went on";
            EXPECT_EQ(LinesWith(log, "Pinged nuvex event"), 0u);
        } else {
            EXPECT_EQ(LinesWith(log, "Pinged nuvex event"), 2u);
            EXPECT_EQ(LinesWith(log, "Failed to ping nuvex"), 0u);
        }
        EXPECT_EQ(Http()->InFlight(), 0u);
        world.reset();
    }
    EXPECT_EQ(status500.Count(), 2u);
    EXPECT_EQ(hugeBody.Count(), 2u);
}

TEST_F(NuvexPings, ASilentEndpointNeverHoldsMoreThanTheCapInFlight) {
    RawTcpServer silent("");
    engine::LogCapture log;
    StartRun({.maxInFlight = 4}, silent.Root());
    Place();
    world->StepFixed();
    // Far more reports than the cap, none of them answered.
    for (int i = 0; i < 40; ++i) {
        NuvexAnalytics::SessionPingEvent();
        world->NotifyPause(i % 2 == 0);
        world->StepFixed();
        EXPECT_LE(Http()->InFlight(), 4u);
    }
    EXPECT_EQ(Http()->InFlight(), 4u);
    EXPECT_GE(LinesWith(log, "Failed to ping nuvex "), 40u) << "refused ones are failures like any other";
    world.reset();  // with requests in flight: dropped, not crashed on
}

}  // namespace
