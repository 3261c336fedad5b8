#pragma once
// Scheduling priority of the calling thread, as a nice value (-20 highest .. 19 lowest).

namespace platform {

// Gives the calling thread the nice value `nice` (clamped to -20..19). Lowering a thread's
// priority always works; a raise the system refuses leaves the priority as it was and
// returns false.
bool set_current_thread_nice(int nice);
int current_thread_nice();

}  // namespace platform
