/*
 * Translates a Context's functions into live code and holds the result for the mod loader. The
 * constructor copies the caller's callbacks and hook maps into the generator inputs, translates
 * functions in order and keeps the generator's output. Afterwards, callers fill in imported
 * functions and reference symbols and read back function handles by index. Section addresses come
 * either from the shared reference table or from a local array set one section at a time.
 */
#include "vexo/mods/live_code_handle.hpp"

#include <sstream>

#include "ostrel/threads.hpp"
#include "vexo/hooks.hpp"
#include "vexo/overlays.hpp"

namespace vexo::mods {

LiveTranslatorCodeHandle::LiveTranslatorCodeHandle(const Mipsweave::Context& context,
                                                   const ModCodeHandleInputs& inputs, const HookSlotMap& entry_hooks,
                                                   const HookSlotMap& return_hooks,
                                                   std::vector<std::int64_t> section_indices,
                                                   bool use_reference_section_addresses)
    : base_event_index_(inputs.base_event_index) {
    if (!use_reference_section_addresses) {
        // The array is value-initialized, so every local section address starts at zero until
        // set_local_section_address writes it.
        local_section_addresses_ = std::make_unique<std::int32_t[]>(context.sections.size());
    }
    Mipsweave::LiveGeneratorInputs generator_inputs;
    generator_inputs.base_event_index = inputs.base_event_index;
    generator_inputs.cop0_status_write = inputs.cop0_status_write;
    generator_inputs.cop0_status_read = inputs.cop0_status_read;
    generator_inputs.switch_error = inputs.switch_error;
    generator_inputs.do_break = inputs.do_break;
    generator_inputs.get_function = inputs.get_function;
    generator_inputs.trigger_event = inputs.trigger_event;
    generator_inputs.reference_section_addresses = inputs.reference_section_addresses;
    generator_inputs.pause_self = &ostrel::wait_forever;
    // With reference addresses, local and reference lookups share one table and no local array
    // exists.
    generator_inputs.local_section_addresses =
        use_reference_section_addresses ? inputs.reference_section_addresses : local_section_addresses_.get();
    generator_inputs.run_hook = &run_hook;
    generator_inputs.entry_hooks = entry_hooks;
    generator_inputs.return_hooks = return_hooks;
    generator_inputs.original_section_indices = std::move(section_indices);

    // Nothing to generate: the generator would refuse to make an empty code block.
    if (context.functions.empty()) {
        good_ = true;
        return;
    }
    Mipsweave::LiveGenerator generator(context.functions.size(), std::move(generator_inputs));
    std::vector<std::vector<std::uint32_t>> static_function_targets;
    bool translated_all = true;
    // translated_ ends as the count of functions translated before the first failure, or all of
    // them.
    for (; translated_ < context.functions.size(); ++translated_) {
        std::ostringstream text;
        if (!Mipsweave::translate_function_live(generator, context, translated_, text, static_function_targets,
                                                true)) {
            translated_all = false;
            break;
        }
    }
    // Output is finished even after a failure, but good_ then stays false.
    output_ = generator.finish();
    good_ = translated_all && output_.good;
}

void LiveTranslatorCodeHandle::set_imported_function(std::size_t import_index, const FunctionHandle& function) {
    // std::get throws std::bad_variant_access if the handle does not hold a MipsFunction.
    output_.populate_import_symbol_jumps(import_index, std::get<MipsFunction>(function));
}

CodeModLoadError LiveTranslatorCodeHandle::populate_reference_symbols(const Mipsweave::Context&,
                                                                      std::string& error_param) {
    for (std::size_t i = 0; i < output_.num_reference_symbols(); ++i) {
        const std::uint64_t symbol = output_.get_reference_symbol(i);
        // Each symbol packs the section in its low 16 bits and the offset in its upper 32;
        // 0x0000123400000005 names offset 0x1234 in section 5.
        const auto section = static_cast<std::uint16_t>(symbol & 0xFFFF);
        const auto offset = static_cast<std::uint32_t>(symbol >> 32);
        const MipsFunction function = overlays::get_section_function(section, offset);
        // Resolution stops at the first missing function, and error_param names it.
        if (function == nullptr) {
            error_param = reference_symbol_text(section, offset);
            return CodeModLoadError::ReferenceSymbolMissing;
        }
        output_.set_reference_symbol_jump(i, function);
    }
    return CodeModLoadError::Good;
}

// Only valid when the handle was built without reference section addresses, since otherwise no
// local array exists.
void LiveTranslatorCodeHandle::set_local_section_address(std::size_t section_index, std::int32_t address) {
    local_section_addresses_[section_index] = address;
}

// Indices follow the Context's function order, matching the order in which functions were
// translated.
FunctionHandle LiveTranslatorCodeHandle::get_function_handle(std::size_t function_index) const {
    return output_.functions[function_index];
}

}  // namespace vexo::mods
