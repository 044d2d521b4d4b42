// HTTP endpoints on 127.0.0.1 for tests and benchmarks, each on a port of its own
// picked by the system:
//   LocalHttpServer  a real HTTP server that records every request's raw target
//                    (path and query as sent, before any decoding) and answers with a
//                    chosen status, body size and delay;
//   RawTcpServer     accepts connections and writes fixed bytes (or nothing) instead of
//                    HTTP, for garbage and silent endpoints;
//   ClosedPort       a port on which nothing listens (refused at once).
// Servers run on threads of their own and stop when destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

// What a LocalHttpServer answers every request with.
struct HttpAnswer {
    int status = 200;
    std::size_t bodyBytes = 0;           // 'x' repeated
    std::chrono::milliseconds delay{0};  // before answering (a slow endpoint)
};

class LocalHttpServer {
public:
    using Answer = HttpAnswer;

    explicit LocalHttpServer(Answer answer = {});
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return _port; }
    // "http://127.0.0.1:<port>/"
    std::string Root() const;
    void SetAnswer(Answer answer);

    // Raw request targets ("/event/A/D/1/0/0"), in arrival order.
    std::vector<std::string> Targets() const;
    std::size_t Count() const;
    void Clear();
    // Waits until at least `n` requests have arrived; false on time-out.
    bool WaitForCount(std::size_t n, std::chrono::milliseconds timeout) const;

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    mutable std::condition_variable _arrived;
    std::vector<std::string> _targets;
    Answer _answer;
};

class RawTcpServer {
public:
    // `reply` is written to every connection once its request has been read (or at
    // once when `answerFirst`); `endless` keeps writing it until the peer goes; with
    // an empty reply the connection is held open in silence until the server stops.
    RawTcpServer(std::string reply, bool endless = false, bool answerFirst = false);
    ~RawTcpServer();
    RawTcpServer(const RawTcpServer&) = delete;
    RawTcpServer& operator=(const RawTcpServer&) = delete;

    int Port() const { return _port; }
    std::string Root() const;
    std::size_t Accepted() const { return _accepted.load(); }

private:
    void Serve();
    void Answer(int fd);

    std::string _reply;
    bool _endless;
    bool _answerFirst;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<std::size_t> _accepted{0};
    std::thread _thread;
    // One thread per connection, joined once it is done (a busy benchmark makes
    // thousands of connections).
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<Worker> _workers;  // Serve's thread only, until it has been joined
};

// A loopback port that was free a moment ago and has no listener now.
int ClosedPort();

}  // namespace testing_support
