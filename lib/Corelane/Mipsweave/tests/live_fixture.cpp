/*
 * Provides the harness that turns a test program into native code and gives it an RDRAM window to
 * run on. GuardedRdram reserves the 4 GiB window plus one uncommitted page on each side, and backs
 * only the first committed_size bytes until commit_all is called. recording_inputs clears the
 * shared RuntimeCalls record and points every generator callback at a function that appends to it.
 * build_live then runs every function of a context through translate_function_live and finishes
 * the generator. Build the inputs right before running generated code, because building them wipes
 * what earlier runs recorded.
 */
#include "live_fixture.hpp"

#include <fmt/format.h>

#include <sstream>
#include <stdexcept>

#include "mipsweave/translate.hpp"
#include "platform/memory.hpp"

namespace mipsweave_test {

namespace {

// The whole 32-bit game address space, so any address XORed with 0x80000000 lands inside the
// window.
constexpr std::size_t rdram_span = std::size_t{1} << 32;

std::size_t page() { return platform::page_size(); }

// Each callback ignores its context arguments and appends what it was given to the shared record,
// so a test can later check which runtime services the generated code asked for.
void record_hook(std::uint8_t*, MipsContext*, std::uint64_t slot) { runtime_calls().hook_slots.push_back(slot); }
void record_event(std::uint8_t*, MipsContext*, std::uint32_t index) { runtime_calls().events.push_back(index); }
void record_switch_error(const char* name, std::uint32_t vram, std::uint32_t table) {
    runtime_calls().switch_errors.push_back(fmt::format("{} {:08X} {:08X}", name, vram, table));
}
void record_break(std::uint32_t vram) { runtime_calls().breaks.push_back(vram); }
void record_status_write(MipsContext*, std::uint32_t value) { runtime_calls().status_writes.push_back(value); }
std::uint32_t read_status(MipsContext*) { return runtime_calls().status; }
MipsFunction no_function(std::uint32_t) { return nullptr; }
// Throws, so any path that reaches pause_self ends the test with an exception instead of
// suspending it.
void no_pause(std::uint8_t*) { throw std::logic_error("pause_self reached"); }

}  // namespace

GuardedRdram::GuardedRdram() {
    // rdram_ starts one page into the reservation, so the first and last page stay uncommitted on
    // either side of the window.
    base_ = static_cast<std::uint8_t*>(platform::reserve(rdram_span + 2 * page()));
    if (base_ == nullptr) throw std::runtime_error("no address space for RDRAM");
    rdram_ = base_ + page();
    if (!platform::commit(rdram_, committed_size)) throw std::runtime_error("cannot commit RDRAM");
}

GuardedRdram::~GuardedRdram() { platform::release(base_, rdram_span + 2 * page()); }

void GuardedRdram::commit_all() {
    if (!platform::commit(rdram_, rdram_span)) throw std::runtime_error("cannot commit RDRAM");
}

RuntimeCalls& runtime_calls() {
    // The callbacks are plain function pointers and cannot carry a per-test object, so all of them
    // share this one function-local record.
    static RuntimeCalls calls;
    return calls;
}

Mipsweave::LiveGeneratorInputs recording_inputs(const std::vector<std::int32_t>& local_addresses,
                                                const std::vector<std::int32_t>& reference_addresses) {
    runtime_calls() = {};
    Mipsweave::LiveGeneratorInputs inputs;
    inputs.base_event_index = 0;
    inputs.cop0_status_write = &record_status_write;
    inputs.cop0_status_read = &read_status;
    inputs.switch_error = &record_switch_error;
    inputs.do_break = &record_break;
    inputs.get_function = &no_function;
    inputs.pause_self = &no_pause;
    inputs.trigger_event = &record_event;
    inputs.run_hook = &record_hook;
    // Only the vectors' data pointers are kept, so both vectors must outlive the inputs and any
    // code run with them.
    inputs.local_section_addresses = local_addresses.data();
    inputs.reference_section_addresses = reference_addresses.data();
    return inputs;
}

LiveModule build_live(const Mipsweave::Context& context, Mipsweave::LiveGeneratorInputs inputs) {
    Mipsweave::LiveGenerator generator(context.functions.size(), std::move(inputs));
    std::vector<std::vector<std::uint32_t>> static_targets(context.sections.size());
    std::ostringstream text;
    LiveModule module;
    module.translated = true;
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        // Using &= keeps translating the remaining functions after a failure, while translated
        // ends false if any call fails; the translator's text output is discarded.
        module.translated &= Mipsweave::translate_function_live(generator, context, i, text, static_targets, true);
    }
    module.output = generator.finish();
    return module;
}

std::vector<std::int32_t> link_addresses(const Mipsweave::Context& context) {
    std::vector<std::int32_t> addresses;
    for (const Mipsweave::Section& section : context.sections) addresses.push_back(static_cast<std::int32_t>(section.vram));
    return addresses;
}

}  // namespace mipsweave_test
