// The HTTP client's per-frame cost when the endpoint misbehaves: Poll() with the client
// kept full (16 requests in flight, each refilled as it ends) against an endpoint that
// is down, silent, slow to answer, unresolvable, answering garbage or an endless body.
// The time per iteration is one Poll; "max_poll_us" is the longest single Poll seen,
// the figure a frame budget cares about. Each case runs a fixed 6,000 Polls about half
// a millisecond apart (some 4 s of wall time), so one-second timeouts come round often.
//
//   ./build/release/bench/http_poll_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/HttpClient.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using testing_support::LocalHttpServer;
using testing_support::RawTcpServer;
using Clock = std::chrono::steady_clock;

void PollAgainst(benchmark::State& state, const std::string& url, int timeoutSeconds) {
    engine::LogCapture quiet;  // the cap's warning would only repeat itself
    engine::HttpClient http;
    const std::size_t cap = http.Settings().maxInFlight;
    std::size_t completed = 0, failed = 0;
    auto refill = [&] {
        while (http.InFlight() < cap)
            http.Get(url, timeoutSeconds, [&](const engine::HttpResult& r) {
                ++completed;
                failed += r.Failed();
            });
    };
    double longest = 0;
    for (auto _ : state) {
        refill();
        const auto t0 = Clock::now();
        http.Poll();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        // About a frame's pace, so the transfers progress as they would in the game.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    state.counters["max_poll_us"] = longest * 1e6;
    state.counters["completed"] = static_cast<double>(completed);
    state.counters["failed"] = static_cast<double>(failed);
}

void BM_Poll_Down(benchmark::State& state) {
    PollAgainst(state, "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/event", 1);
}
void BM_Poll_Silent(benchmark::State& state) {
    RawTcpServer silent("");
    PollAgainst(state, silent.Root() + "event", 1);
}
void BM_Poll_SlowAnswer(benchmark::State& state) {
    LocalHttpServer slow({200, 0, std::chrono::milliseconds(300)});
    PollAgainst(state, slow.Root() + "event", 1);
}
void BM_Poll_Garbage(benchmark::State& state) {
    RawTcpServer garbage(std::string(4096, '\x7f') + "\r\n\r\n", false, true);
    PollAgainst(state, garbage.Root() + "event", 1);
}
void BM_Poll_EndlessBody(benchmark::State& state) {
    RawTcpServer endless("HTTP/1.1 200 OK\r\nContent-Length: 900000000\r\n\r\n" + std::string(65536, 'z'), true);
    PollAgainst(state, endless.Root() + "event", 1);
}
void BM_Poll_Status500(benchmark::State& state) {
    LocalHttpServer failing({500, 1024, {}});
    PollAgainst(state, failing.Root() + "event", 1);
}
// Name resolution on the resolver's thread: the frame must not wait for DNS.
void BM_Poll_Unresolvable(benchmark::State& state) { PollAgainst(state, "http://unresolvable.invalid/event", 1); }

constexpr int kPolls = 6000;

}  // namespace

BENCHMARK(BM_Poll_Down)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_Silent)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_SlowAnswer)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_Garbage)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_EndlessBody)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_Status500)->UseManualTime()->Iterations(kPolls);
BENCHMARK(BM_Poll_Unresolvable)->UseManualTime()->Iterations(kPolls);

BENCHMARK_MAIN();
