#pragma once
// The --stacks option: after a delay, the stack of every other thread of the process is
// printed to stderr, to find where a hung program waits. Each thread is interrupted with
// a signal and prints its own stack from the handler, one thread at a time; the program
// goes on running.

namespace varkon {

// Starts a detached thread running stack_dump_thread(seconds).
void start_stack_dump_thread(double seconds);

// Waits `seconds` (none for 0 or less), then prints "Thread <id>:" and the trace of every
// thread but the calling one; the ids are the kernel's thread ids.
void stack_dump_thread(double seconds);

}  // namespace varkon
