#include "engine/render/ThreadTimes.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine {

ThreadTimes ThreadTimes::Now() {
    ThreadTimes t;
#if defined(__linux__)
    const std::string self = std::to_string(static_cast<long>(syscall(SYS_gettid)));
    std::error_code ec;
    // schedstat's first field: nanoseconds on a CPU, exact where stat's ticks are coarse.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (!(in >> ns)) continue;  // the thread ended while we looked
        (task.path().filename() == self ? t.callingThreadMs : t.otherThreadsMs) += ns * 1e-6;
        t.valid = true;
    }
#endif
    return t;
}

}  // namespace engine
