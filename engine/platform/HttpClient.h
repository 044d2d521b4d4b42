// HTTP GET requests that never hold up a frame: a World service on libcurl's multi
// interface, polled once per frame (one transfer step and a drain of what finished).
//
//   http.Get(url, 10, [](const HttpResult& r) { if (r.Failed()) ... r.error ... });
//
// Contract:
//   - Get returns at once; nothing is sent or resolved inside it. The completion runs
//     exactly once, on the main thread, inside a later Poll (the frame's Update step),
//     never inside Get. A completion may start new requests.
//   - A request ends by its timeout at the latest (whole seconds, [Limit: >= 1]); name
//     resolution runs on the resolver's own thread, and a request that ends while its
//     name is still being looked up leaves that thread behind rather than waiting for
//     it, so an endpoint that is down, slow or unresolvable never stalls a Poll.
//   - Response bodies are not kept: they are read and dropped, and a transfer whose body
//     goes past kMaxBodyBytes is cut there and judged by its status alone.
//   - At most `maxInFlight` requests run at once. A request past the cap is refused, not
//     queued: its completion gets a network error in the next Poll, and the first
//     refusal of a run of them is logged as a warning.
//   - Only http and https; redirects are not followed. Requests are independent: each
//     finishes (and releases its handle) on its own.
//   - Destroying the client drops the requests in flight without running their
//     completions. Main thread only; not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

struct HttpResult {
    bool networkError = false;  // no usable answer: refused, unresolved, timed out, cut off, garbage
    bool httpError = false;     // answered with a status of 400 or more
    long status = 0;            // the answer's status; 0 without one
    std::string error;          // why it failed; empty on success
    bool Failed() const { return networkError || httpError; }
};

struct HttpClientSettings {
    std::size_t maxInFlight = 16;  // requests running at once [Limit: >= 1]
};

class HttpClient : public FrameSystem {
public:
    using Completion = std::function<void(const HttpResult&)>;
    // Bytes of a body read before the transfer is cut (the body is never used).
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024;

    explicit HttpClient(HttpClientSettings settings = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET of `url` that gives up after `timeoutSeconds` (values below 1 count
    // as 1). See the contract above.
    void Get(const std::string& url, int timeoutSeconds, Completion complete);

    // One transfer step, then the completions of what finished (and of refusals).
    // Called by the World each frame; tests and tools may call it directly.
    void Poll();
    void Update(float /*gameDeltaTime*/) override { Poll(); }

    std::size_t InFlight() const { return _running.size(); }
    std::uint64_t RefusedCount() const { return _refusedTotal; }
    const HttpClientSettings& Settings() const { return _settings; }

    struct Request;  // one transfer; defined and used inside HttpClient.cpp only

private:
    struct Refusal {
        Completion complete;
        HttpResult result;
    };

    HttpClientSettings _settings;
    void* _multi = nullptr;  // CURLM*, kept out of the header
    std::vector<std::unique_ptr<Request>> _running;
    std::vector<Refusal> _refusals;  // delivered in the next Poll
    bool _refusing = false;          // inside a run of refusals (logged once)
    std::uint64_t _refusedTotal = 0;
};

// `text` made safe as one segment of a URL path: every byte but the unreserved ones
// (A-Z a-z 0-9 - . _ ~) as %XX, upper-case hex, so "/", "?", "#", "%" and spaces can
// neither add segments nor start a query; a segment of dots alone ("." or "..") is
// escaped whole, so it cannot name a folder.
std::string EscapePathSegment(std::string_view text);

}  // namespace engine
