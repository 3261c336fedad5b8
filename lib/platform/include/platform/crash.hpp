#pragma once
// What crash reports need of the host: fatal signals caught on an alternate stack, the
// calling thread's return addresses and their symbols, text written to stderr without
// allocating, and running a function inside another thread of the process (to print
// that thread's stack). Functions marked "signal-safe" may run inside a signal handler.

#include <cstddef>
#include <vector>

namespace platform {

enum class MemoryAccess { Unknown, Read, Write };

struct FatalSignal {
    int number = 0;
    const char* name = "";               // "SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE" or "SIGABRT"
    const void* instruction = nullptr;   // where the thread stopped; null when the host cannot tell
    const void* address = nullptr;       // the data address of SIGSEGV/SIGBUS, the instruction of SIGILL/SIGFPE
    MemoryAccess access = MemoryAccess::Unknown;  // known for SIGSEGV on x86-64
};

// Runs inside the signal handler, so it must be signal-safe. When it returns, the
// signal's default action ends the process.
using FatalSignalHandler = void (*)(const FatalSignal& signal);

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT with `handler`. The handler runs on
// an alternate stack, so that a thread's stack overflow can still be reported: the
// calling thread gets one here, every other thread makes its own (AlternateSignalStack);
// a thread without one reports on its own stack. Also loads what capture_stack needs, so
// that it does not allocate inside a handler later.
bool install_fatal_signal_handler(FatalSignalHandler handler);

// Signal-safe after install_fatal_signal_handler or a first call outside a handler: up
// to `capacity` code addresses of the calling thread's stack, innermost first. The
// frame a signal interrupted is given by its exact instruction address.
int capture_stack(const void** frames, int capacity);

struct CodeLocation {
    const char* symbol = nullptr;  // the nearest exported symbol at or below the address, or null
    const void* symbol_address = nullptr;
    const char* module = nullptr;  // path of the executable or library holding it, or null
    const void* module_base = nullptr;
};

// The symbol and module of a code address, from the dynamic symbol tables (only exported
// symbols are named). Used in handlers: it allocates nothing, but it takes the dynamic
// loader's lock.
bool locate_code(const void* address, CodeLocation& location);

// Text built in a fixed buffer and written to stderr in one call: signal-safe.
class SignalSafeText {
public:
    SignalSafeText& text(const char* text);
    // Right-aligned in `width` characters with spaces.
    SignalSafeText& decimal(long long value, int width = 0);
    SignalSafeText& hex(unsigned long long value, bool upper_case);
    // Writes what was built to stderr and empties the buffer.
    void write_to_stderr();

private:
    void put(char c);

    char buffer_[1024];
    std::size_t length_ = 0;
};

// The kernel's id of the calling thread. Signal-safe.
long current_thread_id();

// The ids of the process's threads at this moment.
std::vector<long> list_thread_ids();

// Runs `visit` inside the thread with the given id, interrupting it with a real-time
// signal, and waits until it is done; `interrupted_at` is the instruction the thread was
// stopped at. The visitor must be signal-safe. False when the thread could not be
// signalled or did not start the visit within `timeout_ms` (a thread that blocks the
// signal never does). Calls are serialised: one thread is visited at a time.
using ThreadVisitor = void (*)(long thread_id, const void* interrupted_at);
bool run_in_thread(long thread_id, ThreadVisitor visit, int timeout_ms);

}  // namespace platform
