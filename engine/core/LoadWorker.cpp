#include "engine/core/LoadWorker.h"

namespace engine {

LoadWorker::~LoadWorker() { Stop(); }

void LoadWorker::Push(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (_stopping) return;  // dropping the job breaks its promise
        _queue.push_back(std::move(job));
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    }
    _wake.notify_one();
}

void LoadWorker::Stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_lock);
        _stopping = true;
        dropped.swap(_queue);
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
    // `dropped` goes here, on the calling thread, after the worker has ended.
}

void LoadWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(_lock);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping) return;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        job();  // a packaged task: what it throws lands in its future
    }
}

}  // namespace engine
