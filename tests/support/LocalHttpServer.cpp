/*
 * Gives tests two kinds of loopback endpoint, plus a port number with no listener. The HTTP
 * server's handler logs each target and copies the current answer under one mutex, which the
 * accessors also take, so a test may change answers or wait for requests while the server runs.
 * The raw server has one accepting thread that starts a worker per connection. Its blocking waits
 * go through short polls that watch a stop flag, which lets the destructor join the threads
 * without a client's help.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <stdexcept>

namespace testing_support {

namespace {
std::string LoopbackRoot(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// A loopback listener on a port the system picks; its port through `port`.
int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    // Port 0 made bind choose a free port, and getsockname then wrote that choice into addr in
    // network byte order.
    port = ntohs(addr.sin_port);
    return fd;
}

// Polls `fd` for `events` in short slices until it is ready or `stop` is set.
bool WaitReady(int fd, short events, const std::atomic<bool>& stop, int totalMs = -1) {
    // A negative totalMs waits without limit. Otherwise each empty poll counts as 20 ms, so 500
    // allows 25 polls, and a set stop flag is noticed within about one slice.
    for (int waited = 0; !stop.load() && (totalMs < 0 || waited < totalMs); waited += 20) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, 20);
        // poll also returns a positive count for a hang-up or socket error, so true can mean that
        // the caller's next recv or send will fail.
        if (r > 0) return true;
        if (r < 0) return false;
    }
    return false;
}
}  // namespace

// ------------------------------------------------------------------ LocalHttpServer

LocalHttpServer::LocalHttpServer(Answer answer) : _server(std::make_unique<httplib::Server>()), _answer(answer) {
    _server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
            // Recording the target and copying the answer under one lock means a concurrent
            // SetAnswer cannot mix old and new fields. The lock ends before the delay, so a slow
            // reply blocks neither the accessors nor other requests.
            std::lock_guard lock(_mutex);
            _targets.push_back(req.target);
            a = _answer;
        }
        // Waiters wake before the delay and the reply, so WaitForCount can return while the client
        // is still waiting for its response.
        _arrived.notify_all();
        // In slices, so a stopping server is not held up by a long delay.
        const auto until = std::chrono::steady_clock::now() + a.delay;
        while (std::chrono::steady_clock::now() < until && _server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = a.status;
        res.set_content(std::string(a.bodyBytes, 'x'), "text/plain");
    });
    // Binding is separate from listening so that the port is known before the thread starts.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Until it accepts: a stop before that would not reach the loop and never end it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->is_running()) {
        if (std::chrono::steady_clock::now() > until) throw std::runtime_error("LocalHttpServer: did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalHttpServer::~LocalHttpServer() {
    // Stopping first makes the listen call return; joining before that would wait forever.
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string LocalHttpServer::Root() const { return LoopbackRoot(_port); }

void LocalHttpServer::SetAnswer(Answer answer) {
    std::lock_guard lock(_mutex);
    _answer = answer;
}

std::vector<std::string> LocalHttpServer::Targets() const {
    std::lock_guard lock(_mutex);
    return _targets;
}

std::size_t LocalHttpServer::Count() const {
    std::lock_guard lock(_mutex);
    return _targets.size();
}

void LocalHttpServer::Clear() {
    std::lock_guard lock(_mutex);
    _targets.clear();
}

bool LocalHttpServer::WaitForCount(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    // The predicate is tested before sleeping, so a count already reached returns at once. It
    // counts targets since the last Clear.
    return _arrived.wait_for(lock, timeout, [&] { return _targets.size() >= n; });
}

// ------------------------------------------------------------------ RawTcpServer

RawTcpServer::RawTcpServer(std::string reply, bool endless, bool answerFirst)
    : _reply(std::move(reply)), _endless(endless), _answerFirst(answerFirst) {
    _listenFd = ListenOnLoopback(_port);
    _thread = std::thread([this] { Serve(); });
}

RawTcpServer::~RawTcpServer() {
    // The flag must be set before any join, since the accept loop and the workers poll it. Serve
    // is joined first because it alone changes the worker list while running.
    _stop = true;
    if (_thread.joinable()) _thread.join();
    for (Worker& w : _workers)
        if (w.thread.joinable()) w.thread.join();
    ::close(_listenFd);
}

std::string RawTcpServer::Root() const { return LoopbackRoot(_port); }

void RawTcpServer::Serve() {
    while (WaitReady(_listenFd, POLLIN, _stop)) {
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++_accepted;
        for (auto it = _workers.begin(); it != _workers.end();)
            if (it->done.load()) {
                // The thread must be joined before its entry is erased, as destroying a joinable
                // std::thread terminates the process.
                it->thread.join();
                it = _workers.erase(it);
            } else {
                ++it;
            }
        // The worker thread keeps a reference to its entry. A std::list leaves that address valid
        // while other entries are added or erased; a vector could move it.
        Worker& w = _workers.emplace_back();
        w.thread = std::thread([this, fd, &w] {
            Answer(fd);
            w.done = true;
        });
    }
}

void RawTcpServer::Answer(int fd) {
    if (!_answerFirst) {
        // Reads the request's head (or whatever came within a moment).
        std::string head;
        char buf[4096];
        // The whole head is searched each time because the blank line may be split between two
        // reads. The 500 ms limit applies to each wait, not to the whole request.
        while (head.find("\r\n\r\n") == std::string::npos && WaitReady(fd, POLLIN, _stop, 500)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (_reply.empty()) {
        // Silent: hold the connection until the client gives up or the server stops.
        char buf[256];
        while (WaitReady(fd, POLLIN, _stop))
            if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    } else {
        do {
            std::size_t sent = 0;
            while (sent < _reply.size() && !_stop.load()) {
                if (!WaitReady(fd, POLLOUT, _stop, 2000)) break;
                // MSG_NOSIGNAL turns a write to a closed connection into an error return instead
                // of a SIGPIPE that would kill the test process. send may take only part of the
                // data, hence the running offset.
                const ssize_t n = ::send(fd, _reply.data() + sent, _reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                sent += static_cast<std::size_t>(n);
            }
        } while (_endless && !_stop.load());
    }
    ::close(fd);
}

int ClosedPort() {
    int port = 0;
    const int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace testing_support
