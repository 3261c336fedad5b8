// Crash reports and stack dumps, each in a child process. The test executable exports its
// symbols, so the frames of the functions below are named in the traces.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "crash_report.hpp"
#include "crash_stack_dump.hpp"
#include "ostrel/threads.hpp"
#include "platform/crash.hpp"
#include "platform/signal_stack.hpp"
#include "testkit/child_process.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace crash_probe {

// volatile forces a load on every call, so the recursion is kept. No probe sets it true, so the
// recursion ends only in overflow.
volatile bool stop_recursion = false;

// The faults below are meant to reach the hardware, also in a sanitizer build.
#define HARDWARE_FAULT __attribute__((noinline, no_sanitize("undefined")))

// The volatile pointer and target stop the compiler from treating the null store as undefined and
// dropping or replacing it.
HARDWARE_FAULT void write_through_null() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Same as above for a load, so the read really happens.
HARDWARE_FAULT int read_through_null() {
    volatile int* volatile source = nullptr;
    return *source;
}

// Volatile operands keep the division at run time, so a divisor of 0 reaches the hardware divide.
HARDWARE_FAULT int divide_seven_by(int divisor) {
    volatile int seven = 7;
    volatile int by = divisor;
    return seven / by;
}

// Each frame holds 512 bytes, and the addition after the call prevents a tail call, so the stack
// keeps growing until it overflows.
__attribute__((noinline)) int recurse_deeper(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stop_recursion) return frame[0];
    return recurse_deeper(depth + 1) + frame[0];
}

// noinline keeps this function as a named caller in the report's trace.
__attribute__((noinline)) void report_from_here() {
    varkon::report_crash("the reason");
    stop_recursion = false;  // keeps this frame on the stack during the report
}

// Spins until release is set, so a thread stays inside this named function while its stack is
// dumped.
__attribute__((noinline)) void park_here(const std::atomic<bool>& release) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace crash_probe

namespace {

using testing::HasSubstr;
using testing::Not;

// The handlers are installed only in the child; the parent gets the child's exit state, signal and
// output.
testkit::ChildResult crash_in_child(void (*crash)()) {
    return testkit::run_in_child([crash] {
        varkon::install_crash_handlers();
        crash();
    });
}

// The search resumes one character past each match, so overlapping occurrences count too.
int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The child must die by SIGSEGV rather than exit. Its report names the fault address and a write
// of 0x0, frame 0 is the probe's mangled name plus an offset, and a frame 1 must follow.
TEST(CrashReport, ANullPointerWriteNamesTheAccessAndTheFaultingFunction) {
    const testkit::ChildResult result = crash_in_child([] { crash_probe::write_through_null(); });
    ASSERT_FALSE(result.exited) << result.exit_status << result.err;
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_THAT(result.err, testing::ContainsRegex("Crash: signal SIGSEGV at 0x[0-9a-f]+ \\(writing 0x0\\)\n"));
    EXPECT_THAT(result.err, HasSubstr("\n   0 _ZN11crash_probe18write_through_nullEv+0x"));
    EXPECT_THAT(result.err, testing::ContainsRegex("\n   1 [^\n]+\n"));
}

TEST(CrashReport, ANullPointerReadIsAReading) {
    const testkit::ChildResult result = crash_in_child([] { crash_probe::read_through_null(); });
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_THAT(result.err, HasSubstr(" (reading 0x0)\n   0 _ZN11crash_probe17read_through_nullEv+0x"));
}

TEST(CrashReport, AnIntegerDivisionByZeroIsReported) {
    const testkit::ChildResult result = crash_in_child([] { crash_probe::divide_seven_by(0); });
    EXPECT_EQ(result.signal, SIGFPE);
    EXPECT_THAT(result.err, testing::ContainsRegex("Crash: signal SIGFPE at 0x[0-9a-f]+\n   0 _ZN11crash_probe15divide_seven_byEi\\+0x"));
}

// The main thread reports on its alternate stack when its own stack is used up.
TEST(CrashReport, AStackOverflowIsReported) {
    // The trace stops after frame 47, so a deep recursion prints frames up to "  47" and none
    // numbered 48.
    const testkit::ChildResult result = crash_in_child([] { crash_probe::recurse_deeper(0); });
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_THAT(result.err, HasSubstr("Crash: signal SIGSEGV at 0x"));
    EXPECT_THAT(result.err, HasSubstr("  47 _ZN11crash_probe14recurse_deeperEi+0x"));
    EXPECT_THAT(result.err, Not(HasSubstr("  48 ")));
}

// Threads the program starts make their own alternate stack, as the runtime's do.
TEST(CrashReport, AStackOverflowOnAnotherThreadIsReported) {
    // signal_stack lives for the thread's whole run, so the overflow handler has a stack to run on
    // in this thread.
    const testkit::ChildResult result = crash_in_child([] {
        std::thread([] {
            const platform::AlternateSignalStack signal_stack;
            crash_probe::recurse_deeper(0);
        }).join();
    });
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_THAT(result.err, HasSubstr("Crash: signal SIGSEGV at 0x"));
    EXPECT_THAT(result.err, HasSubstr("  47 _ZN11crash_probe14recurse_deeperEi+0x"));
}

// Host function registered as a game thread's entry; it overflows the game thread's stack.
__attribute__((noinline)) void overflow_game_thread(std::uint8_t*, MipsContext*) { crash_probe::recurse_deeper(0); }

TEST(CrashReport, AStackOverflowOnAGameThreadIsReported) {
    const testkit::ChildResult result = crash_in_child([] {
        // The game thread reaches overflow_game_thread through the overlay registry, looked up by
        // entry.
        constexpr std::uint32_t entry = 0x80001000;
        constexpr std::uint32_t thread = 0x80100000;
        std::uint8_t* rdram = vexo::reserve_rdram();
        vexo::overlays::init_overlays();
        vexo::overlays::register_function(entry, overflow_game_thread);
        ostrel::create_thread(rdram, thread, 1, entry, 0, 0x80800000, 10);
        ostrel::start_thread(rdram, thread);  // from a host thread: it runs at once
        // Keeps the child alive until the game thread's crash ends it.
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_THAT(result.err, HasSubstr("Crash: signal SIGSEGV at 0x"));
    EXPECT_THAT(result.err, HasSubstr("  47 _ZN11crash_probe14recurse_deeperEi+0x"));
}

// abort() raises SIGABRT, and the count shows the two together produce a single Crash: line.
TEST(CrashReport, AnAbortIsReportedOnce) {
    const testkit::ChildResult result = crash_in_child([] { std::abort(); });
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_THAT(result.err, HasSubstr("Crash: abort()\n   0 "));
    EXPECT_EQ(count_of(result.err, "Crash:"), 1);
}

// std::terminate ends in abort; the report names terminate, and the abort that follows adds no
// second report.
TEST(CrashReport, StdTerminateIsReportedWithoutASecondReportForItsAbort) {
    const testkit::ChildResult result = crash_in_child([] { std::terminate(); });
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_THAT(result.err, HasSubstr("Crash: std::terminate\n   0 "));
    EXPECT_EQ(count_of(result.err, "Crash:"), 1);
}

// No handlers are installed: report_crash prints and returns, and the child exits normally.
TEST(CrashReport, AReportNamesTheCallersFrames) {
    const testkit::ChildResult result = testkit::run_in_child([] { crash_probe::report_from_here(); });
    EXPECT_TRUE(result.exited);
    EXPECT_THAT(result.err, HasSubstr("Crash: the reason\n"));
    EXPECT_THAT(result.err, HasSubstr(" _ZN11crash_probe16report_from_hereEv+0x"));
}

// The child prints the thread ids it wants to see in the dump on stdout.
std::string thread_header(const std::string& out, const std::string& key) {
    // Builds "Thread <id>:" from the "key=" line. For out "main=123\nparked=456\n" and key parked,
    // at is 9, the newline is at 19, and the length 19 − 9 − 6 − 1 = 3 gives "456". A missing key
    // gives "(no id)", which matches no header.
    const std::size_t at = out.find(key + "=");
    if (at == std::string::npos) return "(no id)";
    return "Thread " + out.substr(at + key.size() + 1, out.find('\n', at) - at - key.size() - 1) + ":";
}

// The dump runs with delay 0 on its own thread and prints a header and frames for main and the
// parked thread, so exactly two headers appear.
TEST(StackDump, EveryOtherThreadPrintsItsStack) {
    const testkit::ChildResult result = testkit::run_in_child([] {
        std::atomic<bool> release{false};
        std::atomic<long> parked_id{0};
        std::thread parked([&] {
            parked_id = platform::current_thread_id();
            crash_probe::park_here(release);
        });
        while (parked_id.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("main=%ld\nparked=%ld\n", platform::current_thread_id(), parked_id.load());
        std::fflush(stdout);

        std::thread dump(varkon::stack_dump_thread, 0.0);
        dump.join();
        // Released only after the dump has joined, so the parked thread is still in park_here
        // while its stack is taken.
        release = true;
        parked.join();
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_THAT(result.err, HasSubstr(thread_header(result.out, "main") + "\n   0 "));
    const std::size_t parked = result.err.find(thread_header(result.out, "parked") + "\n   0 ");
    ASSERT_NE(parked, std::string::npos) << result.err;
    EXPECT_NE(result.err.find("_ZN11crash_probe9park_hereERKSt6atomicIbE+0x", parked), std::string::npos) << result.err;
    EXPECT_EQ(count_of(result.err, "Thread "), 2) << "the dump thread leaves itself out";
}

// A thread that blocks every signal cannot answer the dump, so it is listed by header with a note
// in place of frames.
TEST(StackDump, AThreadThatBlocksTheSignalIsNamedWithoutAStack) {
    const testkit::ChildResult result = testkit::run_in_child([] {
        std::atomic<bool> release{false};
        std::atomic<long> deaf_id{0};
        std::thread deaf([&] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            deaf_id = platform::current_thread_id();
            crash_probe::park_here(release);
        });
        while (deaf_id.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("deaf=%ld\n", deaf_id.load());
        std::fflush(stdout);
        // Called on main directly, so main dumps the other threads, the deaf one included.
        varkon::stack_dump_thread(0);
        release = true;
        deaf.join();
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_THAT(result.err, HasSubstr(thread_header(result.out, "deaf") + " its stack could not be read\n"));
}

// start_stack_dump_thread(0.2) returns at once. The loop waits, up to about ten seconds, until
// only one thread is left, so the dump has printed before the child exits.
TEST(StackDump, TheStartedThreadDumpsAfterTheDelayAndEnds) {
    const testkit::ChildResult result = testkit::run_in_child([] {
        std::printf("main=%ld\n", platform::current_thread_id());
        std::fflush(stdout);
        varkon::start_stack_dump_thread(0.2);
        // The dump thread exists until it has printed; generous bound.
        for (int waited = 0; waited < 10000 && platform::list_thread_ids().size() > 1; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_THAT(result.err, HasSubstr(thread_header(result.out, "main") + "\n   0 "));
}

}  // namespace
