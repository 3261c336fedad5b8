#include "platform/thread_priority.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

// On Linux the nice value belongs to the thread: PRIO_PROCESS with a thread id names
// that one thread.
bool set_current_thread_nice(int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::clamp(nice, -20, 19)) == 0;
}

int current_thread_nice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace platform
