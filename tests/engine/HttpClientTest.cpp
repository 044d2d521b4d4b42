/*
 * Checks path escaping against a table, then drives the HTTP client against servers on the local
 * machine. A request begun with Get reports back through its callback while the test calls Poll,
 * so a test that wants answers must keep polling. The callbacks write into local counters and
 * results captured by reference, which the test inspects afterwards. Waiting loops have a
 * wall-clock limit, so a lost completion fails a test instead of hanging it.
 */
#include "engine/platform/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using engine::HttpClient;
using engine::HttpResult;
using testing_support::ClosedPort;
using testing_support::LocalHttpServer;
using testing_support::RawTcpServer;
using Clock = std::chrono::steady_clock;

// Polls until nothing is in flight and no refusal waits, or `limit` of wall time.
bool PollUntilIdle(HttpClient& http, std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
    // The steady clock keeps this deadline unaffected by changes to the system time.
    const auto until = Clock::now() + limit;
    do {
        http.Poll();
        if (http.InFlight() == 0) {
            http.Poll();  // refusals queued by the last completions
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < until);
    // Time ran out with requests still in flight; callers assert on the result, since their later
    // checks assume that the completions have run.
    return false;
}

TEST(EscapePathSegment, KeepsUnreservedBytesAndEscapesEverythingElse) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"-._~", "-._~"},
        {"", ""},
        {"a/b", "a%2Fb"},
        {"a?b#c", "a%3Fb%23c"},
        {"100%", "100%25"},
        {"two words", "two%20words"},
        {"a+b&c=d;e", "a%2Bb%26c%3Dd%3Be"},
        {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes one by one, upper-case hex
        {"\n\r\t", "%0A%0D%09"},
        {".", "%2E"},  // dot segments would name this folder or the parent
        {"..", "%2E%2E"},
        {"...", "%2E%2E%2E"},
        {"a.b", "a.b"},
        {"..a", "..a"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::EscapePathSegment(c.text), c.escaped) << '"' << c.text << '"';
}

TEST(HttpClient, AnswersInALaterPollOnceWithTheStatusAndSendsThePathAsGiven) {
    LocalHttpServer server;
    HttpClient http;
    int calls = 0;
    std::optional<HttpResult> got;
    // The escaped part becomes d%2Fv%20%3F%25, so its slash and question mark can neither split
    // the path nor begin a query. The final %2E%2E is written already escaped, to show that the
    // client does not collapse it into a step to the parent.
    const std::string path = "event/app/" + engine::EscapePathSegment("d/v ?%") + "/1700000000/0/%2E%2E";
    http.Get(server.Root() + path, 10, [&](const HttpResult& r) {
        ++calls;
        got = r;
    });
    EXPECT_EQ(calls, 0) << "never inside Get";
    EXPECT_EQ(http.InFlight(), 1u);
    ASSERT_TRUE(PollUntilIdle(http));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->Failed()) << got->error;
    EXPECT_EQ(got->status, 200);
    EXPECT_TRUE(got->error.empty());
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0], "/" + path) << "escapes and dot segments reach the server untouched";
    http.Poll();
    EXPECT_EQ(calls, 1) << "a completion runs once";
}

// Every way an endpoint can go wrong ends as one completion with the right flags, within
// the timeout, and leaves nothing in flight.
TEST(HttpClient, FaultyEndpointsEndInOneCompletionEach) {
    LocalHttpServer status500({500, 20, {}});
    LocalHttpServer status404({404, 0, {}});
    // 5u << 20 is 5,242,880 bytes of body.
    LocalHttpServer hugeBody({200, 5u << 20, {}});
    RawTcpServer silent("");
    RawTcpServer garbage("\x01\x02\xff garbage, not HTTP \x7f\r\n\r\n", false, true);
    RawTcpServer endlessBody("HTTP/1.1 200 OK\r\nContent-Length: 900000000\r\n\r\n" + std::string(16384, 'z'), true);
    // The header promises ten bytes and three arrive. The status is therefore known when the wait
    // ends, which is why this row expects a network error together with status 200.
    RawTcpServer headerThenSilence("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";

    const struct {
        const char* name;
        std::string url;
        bool networkError;
        bool httpError;
        long status;
    } cases[] = {
        {"endpoint down", closed + "x", true, false, 0},
        {"HTTP 500", status500.Root() + "x", false, true, 500},
        {"HTTP 404", status404.Root() + "x", false, true, 404},
        {"huge body: cut, judged by its status", hugeBody.Root() + "x", false, false, 200},
        {"endless body: cut", endlessBody.Root() + "x", false, false, 200},
        {"garbage instead of HTTP", garbage.Root() + "x", true, false, 0},
        {"silent: times out", silent.Root() + "x", true, false, 0},
        {"body stops half-way: times out", headerThenSilence.Root() + "x", true, false, 200},
        {"not http", "ftp://127.0.0.1/x", true, false, 0},
        {"not a URL", "::nonsense::", true, false, 0},
    };
    HttpClient http;
    struct Outcome {
        int calls = 0;
        HttpResult result;
    };
    // Sized once before any request starts, so each callback can write to its own slot by index.
    std::vector<Outcome> outcomes(std::size(cases));
    const auto started = Clock::now();
    // The requests overlap, so the rows that time out share their waiting time. A request past the
    // client's cap would come back as refused, so the table has to fit within the default cap.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        http.Get(cases[i].url, 1, [&outcomes, i](const HttpResult& r) {
            ++outcomes[i].calls;
            outcomes[i].result = r;
        });
    ASSERT_TRUE(PollUntilIdle(http));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_LT(seconds, 4.0) << "a one-second timeout bounds every request";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome& o = outcomes[i];
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.result.networkError, cases[i].networkError) << o.result.error;
        EXPECT_EQ(o.result.httpError, cases[i].httpError) << o.result.error;
        EXPECT_EQ(o.result.status, cases[i].status);
        // A cut body counts as success, so its error text must be empty too.
        EXPECT_EQ(o.result.Failed(), !o.result.error.empty());
    }
}

TEST(HttpClient, RefusesPastTheCapInsteadOfPilingUpAndWarnsOncePerRun) {
    RawTcpServer silent("");
    engine::LogCapture log;
    // With a cap of 3, the eight requests below split into three in flight and five refused.
    HttpClient http({3});
    int refused = 0, timedOut = 0;
    for (int i = 0; i < 8; ++i)
        http.Get(silent.Root(), 1, [&](const HttpResult& r) {
            // A failed ASSERT leaves just this callback, so such a result would be added to
            // neither counter. The next line sorts by whether the error text starts with
            // "refused".
            ASSERT_TRUE(r.networkError);
            (r.error.rfind("refused", 0) == 0 ? refused : timedOut)++;
        });
    EXPECT_EQ(http.InFlight(), 3u);
    EXPECT_EQ(http.RefusedCount(), 5u);
    EXPECT_EQ(refused, 0) << "refusals too are delivered by Poll";
    // One poll delivers the five refusals at once, while the other three still have to wait out
    // their one-second timeout.
    http.Poll();
    EXPECT_EQ(refused, 5);
    int warnings = 0;
    for (const engine::LogLine& l : log.Lines()) warnings += l.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    ASSERT_TRUE(PollUntilIdle(http));
    EXPECT_EQ(timedOut, 3);
    // Room again once they ended.
    http.Get(silent.Root(), 1, [&](const HttpResult&) {});
    EXPECT_EQ(http.InFlight(), 1u);
}

TEST(HttpClient, ACompletionMayStartTheNextRequest) {
    LocalHttpServer server;
    HttpClient http;
    std::vector<long> statuses;
    // The callback passes itself on by name, so it needs a declared type and must outlive the
    // chain. The count after each push names the next path: 1 asks for /1, 2 asks for /2, and 3
    // stops.
    std::function<void(const HttpResult&)> next = [&](const HttpResult& r) {
        statuses.push_back(r.status);
        if (statuses.size() < 3) http.Get(server.Root() + std::to_string(statuses.size()), 5, next);
    };
    http.Get(server.Root() + "0", 5, next);
    // Waits for the number of answers, since one completion does not mean the chain is finished.
    const auto until = Clock::now() + std::chrono::seconds(8);
    while (statuses.size() < 3 && Clock::now() < until) {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200}));
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/0", "/1", "/2"}));
}

TEST(HttpClient, DestroyedWithRequestsInFlightDropsTheirCompletions) {
    RawTcpServer silent("");
    int calls = 0;
    {
        // The inner scope destroys the client while the server and the counter still exist. The
        // ten-second timeout keeps the requests from ending by themselves first, so a nonzero
        // count would come from the destructor.
        HttpClient http;
        for (int i = 0; i < 4; ++i) http.Get(silent.Root(), 10, [&](const HttpResult&) { ++calls; });
        http.Poll();
        EXPECT_EQ(http.InFlight(), 4u);
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
