#pragma once
// A stack of its own for the signal handlers of one thread. A thread whose stack is used
// up cannot run a handler on it, so without one a stack overflow ends the process with
// no report. Every thread the program starts makes one first thing and keeps it for its
// whole life.

#include <cstddef>

namespace platform {

class AlternateSignalStack {
public:
    // Gives the calling thread a fresh alternate stack (with a guard page below it). When
    // the host refuses, the thread keeps what it had and installed() is false.
    AlternateSignalStack();
    // Gives the thread back the alternate stack it had before, then frees this one. Must
    // run on the thread that made it (a local of the thread's body does).
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    bool installed() const { return installed_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    bool installed_ = false;
    // The previous alternate stack, restored by the destructor.
    void* previous_base_ = nullptr;
    std::size_t previous_size_ = 0;
    int previous_flags_ = 0;
};

// The calling thread's alternate signal stack, or null size when it has none.
struct SignalStackInfo {
    const void* base = nullptr;
    std::size_t size = 0;
};
SignalStackInfo current_signal_stack();

}  // namespace platform
