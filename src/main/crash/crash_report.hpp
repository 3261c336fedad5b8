#pragma once
// Crash reports: what went wrong and a stack trace of the failing thread, on stderr.
// The report of a fatal signal runs inside the signal handler, so everything on that path
// writes through platform::SignalSafeText and allocates nothing.

namespace platform {
struct FatalSignal;
}

namespace varkon {

// The first step of main: reports fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) and std::terminate.
void install_crash_handlers();

// "Crash: <signal> at <instruction>", the fault's note and the trace of the failing
// thread. The signal's default action then ends the process.
void on_fatal_signal(const platform::FatalSignal& signal);

// "Crash: abort()" and the trace.
void on_abort_signal(int signal_number);

// "Crash: <message>" and the trace of the calling thread. For fatal paths: only the
// first report of the process is printed, and a crash of the same thread after it (such
// as the abort that follows) is not reported again.
void report_crash(const char* message);

// Up to 48 frames of the calling thread's stack, from the frame of `start_at` when that
// address is on the stack (the instruction a signal interrupted), else from the top.
void print_stack_trace(const void* start_at);

}  // namespace varkon
