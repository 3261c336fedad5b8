/*
 * Gives the calling thread its own alternate signal stack for as long as the object lives. The
 * constructor maps a guarded stack and installs it with sigaltstack, keeping the stack it
 * replaced. The destructor puts that stack back before unmapping. Objects nest when they are
 * destroyed in reverse order, since each one restores only what it saw.
 */
#include "platform/signal_stack.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "platform/memory.hpp"

namespace platform {

namespace {

// Room for a crash report: the handler walks and names up to a few dozen frames.
constexpr std::size_t least_stack_size = 64 * 1024;

std::size_t usable_stack_size() {
    const long host_size = sysconf(_SC_SIGSTKSZ);
    const std::size_t wanted = std::max(least_stack_size, host_size > 0 ? static_cast<std::size_t>(host_size) : 0);
    const std::size_t page = page_size();
    // Rounds up to whole pages. With 4096-byte pages, a wanted size of 65536 stays 65536, while
    // 65537 becomes 69632.
    return (wanted + page - 1) / page * page;
}

}  // namespace

AlternateSignalStack::AlternateSignalStack() {
    const std::size_t page = page_size();
    const std::size_t size = usable_stack_size() + page;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    // On failure nothing is installed and installed() stays false.
    if (mapping == MAP_FAILED) return;
    mapping_ = mapping;
    mapping_size_ = size;
    // Stacks grow down: the lowest page traps a handler that runs out of room.
    mprotect(mapping_, page, PROT_NONE);

    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping_) + page;
    stack.ss_size = size - page;
    stack_t previous{};
    if (sigaltstack(&stack, &previous) != 0) return;
    installed_ = true;
    previous_base_ = previous.ss_sp;
    previous_size_ = previous.ss_size;
    previous_flags_ = previous.ss_flags & SS_DISABLE;
}

AlternateSignalStack::~AlternateSignalStack() {
    if (installed_) {
        stack_t previous{};
        previous.ss_sp = previous_base_;
        previous.ss_size = previous_size_;
        previous.ss_flags = previous_flags_;
        sigaltstack(&previous, nullptr);
    }
    if (mapping_ != nullptr) munmap(mapping_, mapping_size_);
}

SignalStackInfo current_signal_stack() {
    stack_t stack{};
    if (sigaltstack(nullptr, &stack) != 0 || (stack.ss_flags & SS_DISABLE) != 0) return {};
    return {stack.ss_sp, stack.ss_size};
}

}  // namespace platform
