#include "crash_report.hpp"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/crash.hpp"
#include "platform/time.hpp"

namespace varkon {

namespace {

constexpr int max_printed_frames = 48;
// Room for the frames of the handler itself above the frame the trace starts at.
constexpr int max_captured_frames = max_printed_frames + 16;

std::atomic<long> reporting_thread{0};

// Lets the first thread report. The same thread gets false afterwards (a fault inside
// its report, or the abort after report_crash), so its signal ends the process at once;
// another thread crashing meanwhile waits for the first report to end the process.
bool begin_report() {
    const long self = platform::current_thread_id();
    long expected = 0;
    if (reporting_thread.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;
    for (;;) platform::sleep_ms(1000);
}

const char* base_name(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/') name = c + 1;
    }
    return name;
}

std::uintptr_t address_value(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }

// "  <i> symbol+0x<offset>", else "  <i> module+0x<offset in the module>" (what addr2line
// takes), else "  <i> 0x<address>".
void print_frame(int index, const void* address) {
    platform::SignalSafeText line;
    line.text("  ").decimal(index, 2).text(" ");
    platform::CodeLocation where;
    const bool located = platform::locate_code(address, where);
    if (located && where.symbol != nullptr) {
        line.text(where.symbol).text("+0x").hex(address_value(address) - address_value(where.symbol_address), true);
    } else if (located && where.module != nullptr) {
        line.text(base_name(where.module)).text("+0x").hex(address_value(address) - address_value(where.module_base), true);
    } else {
        line.text("0x").hex(address_value(address), false);
    }
    line.text("\n").write_to_stderr();
}

void print_crash_line(const char* message) {
    platform::SignalSafeText().text("Crash: ").text(message).text("\n").write_to_stderr();
}

[[noreturn]] void on_terminate() {
    report_crash("std::terminate");
    std::abort();
}

}  // namespace

void install_crash_handlers() {
    platform::install_fatal_signal_handler(on_fatal_signal);
    std::set_terminate(on_terminate);
}

void on_fatal_signal(const platform::FatalSignal& signal) {
    if (signal.number == SIGABRT) return on_abort_signal(signal.number);
    if (!begin_report()) return;

    platform::SignalSafeText line;
    line.text("Crash: signal ").text(signal.name).text(" at 0x").hex(address_value(signal.instruction), false);
    const unsigned long long address = address_value(signal.address);
    if (signal.access == platform::MemoryAccess::Write) {
        line.text(" (writing 0x").hex(address, true).text(")");
    } else if (signal.access == platform::MemoryAccess::Read) {
        line.text(" (reading 0x").hex(address, true).text(")");
    } else if (signal.number == SIGSEGV || signal.number == SIGBUS) {
        line.text(" (address 0x").hex(address, true).text(")");
    }
    line.text("\n").write_to_stderr();
    print_stack_trace(signal.instruction);
}

void on_abort_signal(int) {
    if (!begin_report()) return;
    print_crash_line("abort()");
    print_stack_trace(nullptr);
}

void report_crash(const char* message) {
    if (!begin_report()) return;
    print_crash_line(message);
    print_stack_trace(nullptr);
}

void print_stack_trace(const void* start_at) {
    const void* frames[max_captured_frames];
    const int count = platform::capture_stack(frames, max_captured_frames);
    int first = 0;
    for (int i = 0; i < count && start_at != nullptr; ++i) {
        if (frames[i] == start_at) {
            first = i;
            break;
        }
    }
    for (int i = 0; i < max_printed_frames && first + i < count; ++i) print_frame(i, frames[first + i]);
}

}  // namespace varkon
