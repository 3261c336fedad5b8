// The code handles over a table compiled into the program and over an offline-compiled
// library, and the binding of calls into game functions that both share.
#include "vexo/mods/code_handle.hpp"

#include <fmt/format.h>

#include "mipsweave/context.hpp"
#include "vexo/mods/native_library.hpp"
#include "vexo/overlays.hpp"

namespace vexo::mods {

// The section index and the offset both print in hex, but only the offset gets a 0x prefix:
// section 26 with offset 64 gives "section: 1a func offset: 0x40".
std::string reference_symbol_text(std::uint16_t section_index, std::uint32_t offset) {
    return fmt::format("section: {:x} func offset: 0x{:x}", section_index, offset);
}

// Fills the table densely in section-then-reloc order, one slot per kept reloc, so the table needs
// a slot for each 26-bit reference outside the event and import sections. It stops at the first
// target that has no function and reports that target.
CodeModLoadError populate_reference_symbol_table(const Mipsweave::Context& context, MipsFunction* table,
                                                 std::string& error_param) {
    std::size_t slot = 0;
    for (const Mipsweave::Section& section : context.sections) {
        for (const Mipsweave::Reloc& reloc : section.relocs) {
            if (reloc.type != Mipsweave::reloc_mips_26 || !reloc.is_reference) continue;
            if (reloc.target_section == Mipsweave::section_index_event ||
                reloc.target_section == Mipsweave::section_index_import) {
                continue;
            }
            const MipsFunction function = overlays::get_section_function(reloc.target_section, reloc.target_offset);
            if (function == nullptr) {
                error_param = reference_symbol_text(reloc.target_section, reloc.target_offset);
                return CodeModLoadError::ReferenceSymbolMissing;
            }
            table[slot++] = function;
        }
    }
    return CodeModLoadError::Good;
}

// The handle is usable only when the table's function count matches the context, but the inputs
// are written into the table's slots either way.
PrecompiledCodeHandle::PrecompiledCodeHandle(const PrecompiledCodeTable& table, const Mipsweave::Context& context,
                                             const ModCodeHandleInputs& inputs)
    : table_(table), good_(table.function_count == context.functions.size()) {
    *table_.base_event_index = inputs.base_event_index;
    *table_.reference_section_addresses = inputs.reference_section_addresses;
}

void PrecompiledCodeHandle::set_imported_function(std::size_t import_index, const FunctionHandle& function) {
    // std::get throws std::bad_variant_access if the handle holds any other alternative.
    table_.imported_funcs[import_index] = std::get<MipsFunction>(function);
}

CodeModLoadError PrecompiledCodeHandle::populate_reference_symbols(const Mipsweave::Context& context,
                                                                   std::string& error_param) {
    return populate_reference_symbol_table(context, table_.reference_symbol_funcs, error_param);
}

void PrecompiledCodeHandle::set_local_section_address(std::size_t section_index, std::int32_t address) {
    table_.section_addresses[section_index] = address;
}

FunctionHandle PrecompiledCodeHandle::get_function_handle(std::size_t function_index) const {
    return table_.functions[function_index];
}

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& library_path,
                                                   const Mipsweave::Context& context,
                                                   const ModCodeHandleInputs& inputs)
    : library_(std::make_unique<LoadedLibrary>(library_path)) {
    // A library that fails to load leaves functions_ empty and the handle not good.
    if (!library_->loaded()) {
        good_ = false;
        return;
    }
    functions_.resize(context.functions.size());
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        const std::string& name = context.functions[i].name;
        // Each function is found by its name from the context, or by mod_func_ plus its index when
        // it has no name: function 4 looks for mod_func_4. The first missing symbol stops the
        // loop.
        void* function = library_->symbol(name.empty() ? "mod_func_" + std::to_string(i) : name);
        if (function == nullptr) {
            good_ = false;
            return;
        }
        functions_[i] = reinterpret_cast<MipsFunction>(function);
    }
    // write_inputs dereferences every data pointer, so it runs only when all of them were found.
    good_ = find_data_exports();
    if (good_) write_inputs(inputs);
}

DynamicLibraryCodeHandle::~DynamicLibraryCodeHandle() {
    // The function pointers point into the library, so they are dropped before the library is
    // unloaded.
    functions_.clear();
    library_.reset();
}

bool DynamicLibraryCodeHandle::find_data_exports() {
    bool found_all = true;
    // The lookup keeps going after a miss so that every member is assigned, null or not, and
    // found_all records whether any symbol was missing.
    const auto find = [&](const char* name) {
        void* symbol = library_->symbol(name);
        found_all &= symbol != nullptr;
        return symbol;
    };
    imported_funcs_ = static_cast<MipsFunction*>(find("imported_funcs"));
    reference_symbol_funcs_ = static_cast<MipsFunction*>(find("reference_symbol_funcs"));
    base_event_index_ = static_cast<std::uint32_t*>(find("base_event_index"));
    trigger_event_ = static_cast<void**>(find("vexo_trigger_event"));
    get_function_ = static_cast<void**>(find("get_function"));
    cop0_status_write_ = static_cast<void**>(find("cop0_status_write"));
    cop0_status_read_ = static_cast<void**>(find("cop0_status_read"));
    switch_error_ = static_cast<void**>(find("switch_error"));
    do_break_ = static_cast<void**>(find("do_break"));
    reference_section_addresses_ = static_cast<const std::int32_t**>(find("reference_section_addresses"));
    section_addresses_ = static_cast<std::int32_t*>(find("section_addresses"));
    return found_all;
}

// Hands the host's callbacks and values to the library through its exported globals.
void DynamicLibraryCodeHandle::write_inputs(const ModCodeHandleInputs& inputs) {
    *base_event_index_ = inputs.base_event_index;
    *trigger_event_ = reinterpret_cast<void*>(inputs.trigger_event);
    *get_function_ = reinterpret_cast<void*>(inputs.get_function);
    *cop0_status_write_ = reinterpret_cast<void*>(inputs.cop0_status_write);
    *cop0_status_read_ = reinterpret_cast<void*>(inputs.cop0_status_read);
    *switch_error_ = reinterpret_cast<void*>(inputs.switch_error);
    *do_break_ = reinterpret_cast<void*>(inputs.do_break);
    *reference_section_addresses_ = inputs.reference_section_addresses;
}

// Both the library load and every symbol lookup must have succeeded.
bool DynamicLibraryCodeHandle::good() const { return library_->loaded() && good_; }

// The API version comes from the loaded library rather than from the context.
std::uint32_t DynamicLibraryCodeHandle::get_api_version() const { return library_->api_version(); }

void DynamicLibraryCodeHandle::set_imported_function(std::size_t import_index, const FunctionHandle& function) {
    imported_funcs_[import_index] = std::get<MipsFunction>(function);
}

CodeModLoadError DynamicLibraryCodeHandle::populate_reference_symbols(const Mipsweave::Context& context,
                                                                      std::string& error_param) {
    // Both handle kinds share the same reloc walk and differ only in where the table lives.
    return populate_reference_symbol_table(context, reference_symbol_funcs_, error_param);
}

void DynamicLibraryCodeHandle::set_local_section_address(std::size_t section_index, std::int32_t address) {
    // Writes into the library's exported section_addresses array at the given position.
    section_addresses_[section_index] = address;
}

FunctionHandle DynamicLibraryCodeHandle::get_function_handle(std::size_t function_index) const {
    return functions_[function_index];
}

}  // namespace vexo::mods
