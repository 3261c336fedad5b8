/*
 * Implements the crash support on Linux with sigaction, backtrace and dladdr.
 * install_fatal_signal_handler sends the five fatal signals to on_fatal_signal on a static 64 KiB
 * alternate stack; it builds a FatalSignal from siginfo and the saved ucontext, calls the stored
 * handler and then re-raises with the default action. run_in_thread sends a real-time signal to
 * one thread with tgkill, and that thread's handler claims the request by swapping visit_target to
 * visit_in_progress, runs the visitor and posts visit_done. A mutex lets only one visit run at a
 * time, and a timed wait withdraws any request that was not yet claimed.
 */
#include "platform/crash.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

struct CaughtSignal {
    int number;
    const char* name;
};

// Serves both for installing the handlers and for naming the signal in on_fatal_signal.
constexpr CaughtSignal caught_signals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
};

constexpr std::size_t alternate_stack_size = 64 * 1024;
// One static buffer, given to the thread that calls install_fatal_signal_handler.
alignas(16) char alternate_stack[alternate_stack_size];

std::atomic<FatalSignalHandler> fatal_handler{nullptr};

// Reads the program counter saved in the interrupted context; on other architectures the
// instruction stays null.
const void* interrupted_instruction(const void* context) {
    const auto* user_context = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(user_context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(user_context->uc_mcontext.pc);
#else
    (void)user_context;
    return nullptr;
#endif
}

MemoryAccess fault_access(int number, const void* context) {
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code is set for a write.
    constexpr long long write_bit = 2;
    if (number == SIGSEGV) {
        const auto* user_context = static_cast<const ucontext_t*>(context);
        // Only SIGSEGV on x86-64 yields Read or Write; any other signal or architecture is
        // Unknown.
        return (user_context->uc_mcontext.gregs[REG_ERR] & write_bit) != 0 ? MemoryAccess::Write : MemoryAccess::Read;
    }
#else
    (void)number;
    (void)context;
#endif
    return MemoryAccess::Unknown;
}

// The first stack capture loads the unwinder, which allocates: it must not happen in a
// signal handler.
void load_unwinder() {
    // A function-local static runs its initialiser once, even when several threads call at the
    // same time.
    static const bool loaded = [] {
        const void* frames[4];
        capture_stack(frames, 4);
        return true;
    }();
    (void)loaded;
}

void end_with_default_action(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    // The signal stays blocked until the handler returns, and is then delivered with the
    // default action; a fault would also recur at the faulting instruction.
    raise(number);
}

void on_fatal_signal(int number, siginfo_t* info, void* context) {
    FatalSignal signal;
    signal.number = number;
    for (const CaughtSignal& caught : caught_signals) {
        if (caught.number == number) signal.name = caught.name;
    }
    signal.instruction = interrupted_instruction(context);
    // SIGABRT carries no fault address in si_addr, so its address stays null.
    if (number != SIGABRT) signal.address = info->si_addr;
    signal.access = fault_access(number, context);

    const FatalSignalHandler handler = fatal_handler.load();
    // With no handler stored, the signal goes straight to its default action.
    if (handler != nullptr) handler(signal);
    end_with_default_action(number);
}

// Visits of other threads.
std::mutex visit_mutex;
sem_t visit_done;
std::atomic<ThreadVisitor> visit_function{nullptr};
// The thread asked for, or visit_in_progress once it has started.
std::atomic<long> visit_target{0};
// Cannot collide with a real thread id: list_thread_ids keeps only positive ids.
constexpr long visit_in_progress = -1;

// A function because SIGRTMIN is not a compile-time constant.
int visit_signal() { return SIGRTMIN + 2; }

void on_visit_signal(int, siginfo_t*, void* context) {
    // errno is saved and restored because the visitor and sem_post may change it under the
    // interrupted code.
    const int saved_errno = errno;
    long expected = current_thread_id();
    // The swap succeeds only on the thread that was asked for and only while the request stands,
    // so a stray or late signal does nothing; the target is reset before sem_post so a later
    // request starts from 0.
    if (visit_target.compare_exchange_strong(expected, visit_in_progress)) {
        visit_function.load()(current_thread_id(), interrupted_instruction(context));
        visit_target.store(0);
        sem_post(&visit_done);
    }
    errno = saved_errno;
}

bool prepare_visits() {
    load_unwinder();
    // The semaphore starts at 0, so each wait blocks until a visited thread posts it.
    if (sem_init(&visit_done, 0, 0) != 0) return false;
    struct sigaction action {};
    action.sa_sigaction = on_visit_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(visit_signal(), &action, nullptr) == 0;
}

timespec monotonic_deadline(int timeout_ms) {
    // For example, 2500 ms adds 2 s and 500,000,000 ns, with a carry into tv_sec whenever the
    // nanoseconds reach 1e9.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

void wait_for_visit() {
    // Retries only when a signal interrupts the wait; any other error ends the loop.
    while (sem_wait(&visit_done) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool install_fatal_signal_handler(FatalSignalHandler handler) {
    // The handler is stored before any signal is routed to on_fatal_signal.
    fatal_handler.store(handler);
    load_unwinder();

    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = alternate_stack_size;
    bool ok = sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // ok sits to the right of &&, so every signal is still installed after one sigaction has
    // failed, and the result is false if any step failed.
    for (const CaughtSignal& caught : caught_signals) ok = sigaction(caught.number, &action, nullptr) == 0 && ok;
    return ok;
}

int capture_stack(const void** frames, int capacity) {
    return backtrace(const_cast<void**>(frames), capacity);
}

bool locate_code(const void* address, CodeLocation& location) {
    Dl_info info{};
    // dladdr gives 0 for an address in no loaded module; on success the symbol fields may still be
    // null.
    if (dladdr(address, &info) == 0) return false;
    location.symbol = info.dli_sname;
    location.symbol_address = info.dli_saddr;
    location.module = info.dli_fname;
    location.module_base = info.dli_fbase;
    return true;
}

void SignalSafeText::put(char c) {
    // Characters past the 1024-byte buffer are dropped, so long text is cut short.
    if (length_ < sizeof buffer_) buffer_[length_++] = c;
}

SignalSafeText& SignalSafeText::text(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) put(*text);
    return *this;
}

SignalSafeText& SignalSafeText::decimal(long long value, int width) {
    char digits[24];
    int count = 0;
    // Negating in unsigned arithmetic also handles LLONG_MIN. For example, -42 with width 5 fills
    // digits with "24-", pads two spaces and prints "  -42".
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    for (int pad = count; pad < width; ++pad) put(' ');
    while (count > 0) put(digits[--count]);
    return *this;
}

// No prefix and no padding: 255 prints as "ff", 0 as "0".
SignalSafeText& SignalSafeText::hex(unsigned long long value, bool upper_case) {
    const char* symbols = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = symbols[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
    return *this;
}

void SignalSafeText::write_to_stderr() {
    std::size_t written = 0;
    while (written < length_) {
        // Partial writes continue from where they stopped and EINTR retries; any other error gives
        // up, and the buffer is emptied either way.
        const ssize_t n = write(STDERR_FILENO, buffer_ + written, length_ - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    length_ = 0;
}

long current_thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

std::vector<long> list_thread_ids() {
    std::vector<long> ids;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return ids;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Entries such as "." and ".." fail the parse (end stays at d_name) and are skipped.
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(id);
    }
    closedir(tasks);
    return ids;
}

bool run_in_thread(long thread_id, ThreadVisitor visit, int timeout_ms) {
    std::lock_guard lock(visit_mutex);
    // Set up once, under the lock, by the first call.
    static const bool prepared = prepare_visits();
    if (!prepared) return false;

    // The visitor is stored before the target, so a thread that wins the swap always finds it.
    visit_function.store(visit);
    visit_target.store(thread_id);
    // tgkill with our own pid can signal only a thread of this process.
    if (syscall(SYS_tgkill, getpid(), thread_id, visit_signal()) != 0) {
        visit_target.store(0);
        return false;
    }

    const timespec deadline = monotonic_deadline(timeout_ms);
    while (sem_clockwait(&visit_done, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == EINTR) continue;
        // Withdraw the request unless the thread has started on it; then it finishes.
        long expected = thread_id;
        // If the swap from thread_id back to 0 succeeds, the thread never started the visit and
        // the request is withdrawn; if it fails, the thread has already claimed it, so the call
        // waits for the visit to finish and reports success.
        if (visit_target.compare_exchange_strong(expected, 0)) return false;
        wait_for_visit();
        break;
    }
    return true;
}

}  // namespace platform
