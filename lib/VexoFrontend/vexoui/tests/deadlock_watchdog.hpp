#pragma once
// The watchdog of the lock-order tests, which run in a child process: two threads that wait for
// each other end the child with status 3 and a line saying which, instead of hanging the run.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vexoui_test {

// Waits up to 20 s for `done`; when it stays false, prints "deadlock: <what>" and ends the
// process with status 3.
inline void end_on_deadlock(const std::atomic<bool>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done.load()) return;
    std::printf("deadlock: %s\n", what);
    std::fflush(stdout);
    std::_Exit(3);
}

}  // namespace vexoui_test
