// The World's loading thread: runs scene parses and services' scene work one job at a
// time, in the order they were given. Internal to the engine; game code starts loads
// with World::LoadSceneAsync.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace engine {

class LoadWorker {
public:
    LoadWorker() = default;
    // Stops as Stop() does.
    ~LoadWorker();
    LoadWorker(const LoadWorker&) = delete;
    LoadWorker& operator=(const LoadWorker&) = delete;

    // Queues `job` behind those given before it; the thread starts with the first job.
    // The future holds its result or what it threw. Jobs queued after Stop() never run
    // (their futures read as a broken promise).
    template <class Fn>
    std::future<std::invoke_result_t<Fn>> Submit(Fn job);

    // Waits for the job that is running (it is told nothing: jobs watch their own
    // stop tokens), drops those still queued and joins the thread. Blocks; main thread.
    void Stop();

private:
    void Push(std::function<void()> job);
    void Run();

    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::thread _thread;
};

template <class Fn>
std::future<std::invoke_result_t<Fn>> LoadWorker::Submit(Fn job) {
    using Result = std::invoke_result_t<Fn>;
    // std::function needs a copyable target; the task itself is move-only.
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    Push([task] { (*task)(); });
    return result;
}

}  // namespace engine
