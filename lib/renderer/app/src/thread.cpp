/*
 * Maps the renderer's priority codes to Unix nice values and forwards thread naming, priority and
 * sleeping to the platform layer.
 */
#include "lumora/app/thread.hpp"

#include "platform/thread.hpp"
#include "platform/thread_priority.hpp"
#include "platform/time.hpp"

namespace Lumora::Thread {

// A lower nice value means a higher priority. Any code not listed, including normal, maps to 0.
int niceValueFor(std::uint32_t priorityCode) {
    switch (priorityCode) {
        case Idle:
            return 19;
        case Lowest:
            return 10;
        case BelowNormal:
            return 5;
        case AboveNormal:
            return -5;
        case Highest:
            return -10;
        default:
            return 0;
    }
}

void setCurrentThreadName(const std::string& name) { platform::set_current_thread_name(name); }

void setCurrentThreadPriority(std::uint32_t priorityCode) {
    platform::set_current_thread_nice(niceValueFor(priorityCode));
}

void sleep(std::uint32_t milliseconds) { platform::sleep_ms(milliseconds); }

}  // namespace Lumora::Thread
