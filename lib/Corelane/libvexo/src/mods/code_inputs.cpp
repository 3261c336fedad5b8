/*
 * Gathers the runtime's callbacks for translated mod code into one ModCodeHandleInputs: event
 * triggering, function lookup, status register access, switch errors and breaks, plus the overlay
 * section address table. The local read_status only casts the register value to 32 bits.
 */
#include "vexo/mods/code_handle.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace vexo::mods {

namespace {

std::uint32_t read_status(MipsContext* ctx) { return static_cast<std::uint32_t>(read_status_register(ctx)); }

}  // namespace

ModCodeHandleInputs runtime_code_inputs(std::uint32_t base_event_index) {
    return {
        .base_event_index = base_event_index,
        .trigger_event = &vexo_trigger_event,
        .get_function = &lookup_function,
        .cop0_status_write = &write_status_register,
        .cop0_status_read = &read_status,
        .switch_error = &switch_case_out_of_bounds,
        .do_break = &break_encountered,
        .reference_section_addresses = reinterpret_cast<const std::int32_t*>(overlays::get_section_addresses().data()),
    };
}

}  // namespace vexo::mods
