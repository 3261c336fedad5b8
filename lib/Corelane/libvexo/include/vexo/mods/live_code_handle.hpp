#pragma once
// A mod's code translated when the mod loads, and the game functions regenerated with
// hook calls: both are native code the live generator made from a Context.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "mipsweave/live_generator.hpp"
#include "vexo/mods/code_handle.hpp"

namespace vexo::mods {

// Function index of the Context -> hook slot.
using HookSlotMap = std::unordered_map<std::uint64_t, std::uint64_t>;

class LiveTranslatorCodeHandle final : public ModCodeHandle {
public:
    // With `use_reference_section_addresses` the Context's sections are the game's own
    // (found through the inputs' reference table) and the handle keeps no section table.
    LiveTranslatorCodeHandle(const Mipsweave::Context& context, const ModCodeHandleInputs& inputs,
                             const HookSlotMap& entry_hooks, const HookSlotMap& return_hooks,
                             std::vector<std::int64_t> section_indices, bool use_reference_section_addresses);
    bool good() const override { return good_; }
    std::uint32_t get_api_version() const override { return 1; }
    void set_imported_function(std::size_t import_index, const FunctionHandle& function) override;
    CodeModLoadError populate_reference_symbols(const Mipsweave::Context& context, std::string& error_param) override;
    std::uint32_t get_base_event_index() const override { return base_event_index_; }
    void set_local_section_address(std::size_t section_index, std::int32_t address) override;
    FunctionHandle get_function_handle(std::size_t function_index) const override;
    // How many functions were translated before the first that failed (all when good).
    std::size_t translated_functions() const { return translated_; }

private:
    std::uint32_t base_event_index_;
    std::unique_ptr<std::int32_t[]> local_section_addresses_;
    Mipsweave::LiveGeneratorOutput output_;
    std::size_t translated_ = 0;
    bool good_ = false;
};

}  // namespace vexo::mods
