#include "engine/platform/HttpClient.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

#include "engine/core/Log.h"

namespace engine {

struct HttpClient::Request {
    CURL* easy = nullptr;
    Completion complete;
    std::size_t bodyBytes = 0;
    bool bodyCut = false;  // we stopped reading the body on purpose
    char errorText[CURL_ERROR_SIZE] = {};

    ~Request() {
        if (easy) curl_easy_cleanup(easy);
    }
};

namespace {

CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

void InitCurlOnce() {
    // Process-wide by libcurl's own design; done once, never undone (other clients in
    // the process may still be using it).
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bodies are not used: count and drop them, and cut a long one short so a huge or
// endless answer neither fills memory nor keeps the transfer busy.
std::size_t DiscardBody(char* /*data*/, std::size_t size, std::size_t count, void* user) {
    auto* request = static_cast<HttpClient::Request*>(user);
    const std::size_t bytes = size * count;
    request->bodyBytes += bytes;
    if (request->bodyBytes > HttpClient::kMaxBodyBytes) {
        request->bodyCut = true;
        return 0;  // ends the transfer with a write error
    }
    return bytes;
}

HttpResult Outcome(const HttpClient::Request& r, CURLcode code) {
    HttpResult result;
    long status = 0;
    curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    // A body cut on purpose means the status line and headers arrived whole.
    const bool transportOk = code == CURLE_OK || (code == CURLE_WRITE_ERROR && r.bodyCut);
    if (!transportOk) {
        result.networkError = true;
        result.error = r.errorText[0] ? r.errorText : curl_easy_strerror(code);
    } else if (status == 0) {
        result.networkError = true;
        result.error = "no HTTP status in the answer";
    } else if (status >= 400) {
        result.httpError = true;
        result.error = Str("HTTP status ", status);
    }
    return result;
}

}  // namespace

HttpClient::HttpClient(HttpClientSettings settings) : _settings(settings) {
    _settings.maxInFlight = std::max<std::size_t>(1, _settings.maxInFlight);
    InitCurlOnce();
    _multi = curl_multi_init();
    if (!_multi) Log::Error("HTTP: the transfer engine could not be made; every request will fail");
}

HttpClient::~HttpClient() {
    for (auto& r : _running) curl_multi_remove_handle(Multi(_multi), r->easy);
    _running.clear();  // each request's handle goes with it; completions are dropped
    if (_multi) curl_multi_cleanup(Multi(_multi));
}

void HttpClient::Get(const std::string& url, int timeoutSeconds, Completion complete) {
    auto refuse = [&](std::string why) {
        HttpResult result;
        result.networkError = true;
        result.error = std::move(why);
        _refusals.push_back({std::move(complete), std::move(result)});
        ++_refusedTotal;
    };
    if (_running.size() >= _settings.maxInFlight) {
        if (!_refusing)
            Log::Warning(Str("HTTP: ", _running.size(), " requests in flight; new ones are refused until one ends"));
        _refusing = true;
        refuse(Str("refused: ", _running.size(), " requests already in flight"));
        return;
    }
    auto request = std::make_unique<Request>();
    request->easy = _multi ? curl_easy_init() : nullptr;
    if (!request->easy) {
        refuse("refused: no transfer handle");
        return;
    }
    CURL* e = request->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // No signals: the resolver's timeouts must not reach the game's threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, timeoutSeconds)));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Ending a transfer whose name lookup is still running would otherwise wait for the
    // lookup (seconds, with an unreachable name server) inside Poll.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // The path goes out as given: "/./" and "/../" are not squashed away.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, request->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, request.get());
    if (curl_multi_add_handle(Multi(_multi), e) != CURLM_OK) {
        refuse("refused: the transfer could not be started");
        return;
    }
    request->complete = std::move(complete);
    _running.push_back(std::move(request));
}

void HttpClient::Poll() {
    std::vector<Refusal> refused;
    refused.swap(_refusals);
    std::vector<std::pair<std::unique_ptr<Request>, HttpResult>> finished;
    if (!_running.empty()) {
        int stillRunning = 0;
        curl_multi_perform(Multi(_multi), &stillRunning);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(Multi(_multi), &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = std::find_if(_running.begin(), _running.end(),
                                   [easy](const std::unique_ptr<Request>& r) { return r->easy == easy; });
            if (it == _running.end()) continue;
            curl_multi_remove_handle(Multi(_multi), easy);
            HttpResult result = Outcome(**it, code);
            finished.emplace_back(std::move(*it), std::move(result));
            *it = std::move(_running.back());
            _running.pop_back();
        }
        if (!finished.empty()) _refusing = false;
    }
    // Completions last, over lists of their own: one may start new requests (which wait
    // for the next Poll) without disturbing these loops.
    for (Refusal& r : refused)
        if (r.complete) r.complete(r.result);
    for (auto& [request, result] : finished) {
        if (request->complete) request->complete(result);
        request.reset();  // the handle is released here, completion done
    }
}

std::string EscapePathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // A segment of dots alone would be read as "this" or "the parent" folder.
    const bool dotsOnly = !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || (c == '.' && !dotsOnly) || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace engine
