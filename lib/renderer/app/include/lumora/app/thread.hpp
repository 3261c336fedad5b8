#pragma once
// Naming, prioritising and pausing the calling renderer thread.

#include <cstdint>
#include <string>

namespace Lumora::Thread {

// Priority codes of the renderer's threads.
enum Priority : std::uint32_t { Idle = 0, Lowest = 1, BelowNormal = 2, Normal = 3, AboveNormal = 4, Highest = 5 };

// The nice value a priority code stands for; unknown codes are normal.
int niceValueFor(std::uint32_t priorityCode);

void setCurrentThreadName(const std::string& name);
// A raise the system refuses leaves the thread's priority as it was.
void setCurrentThreadPriority(std::uint32_t priorityCode);
void sleep(std::uint32_t milliseconds);

}  // namespace Lumora::Thread
