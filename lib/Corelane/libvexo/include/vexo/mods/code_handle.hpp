#pragma once
// A mod's code in one of its native forms (a table compiled into the program, an
// offline-compiled library, or code translated at load), behind one interface through
// which the loader and the binder reach it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "vexo/mips_context.hpp"
#include "vexo/mods/mod_types.hpp"

namespace Mipsweave {
struct Context;
}

namespace vexo::mods {

class LoadedLibrary;

// One function of a mod; reading an empty holder throws std::bad_variant_access.
using FunctionHandle = std::variant<std::monostate, MipsFunction>;

// The runtime entry points every code handle receives.
struct ModCodeHandleInputs {
    std::uint32_t base_event_index = 0;
    void (*trigger_event)(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t event_index) = nullptr;
    MipsFunction (*get_function)(std::uint32_t vram) = nullptr;
    void (*cop0_status_write)(MipsContext* ctx, std::uint32_t value) = nullptr;
    std::uint32_t (*cop0_status_read)(MipsContext* ctx) = nullptr;
    void (*switch_error)(const char* function_name, std::uint32_t vram, std::uint32_t jump_table_vram) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    const std::int32_t* reference_section_addresses = nullptr;
};

// The inputs as the running program supplies them, with the given base event index.
ModCodeHandleInputs runtime_code_inputs(std::uint32_t base_event_index);

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool good() const = 0;
    virtual std::uint32_t get_api_version() const = 0;
    virtual void set_imported_function(std::size_t import_index, const FunctionHandle& function) = 0;
    virtual CodeModLoadError populate_reference_symbols(const Mipsweave::Context& context,
                                                        std::string& error_param) = 0;
    virtual std::uint32_t get_base_event_index() const = 0;
    virtual void set_local_section_address(std::size_t section_index, std::int32_t address) = 0;
    virtual FunctionHandle get_function_handle(std::size_t function_index) const = 0;
};

// A mod's code compiled into the program, found by the hash of its code and symbols.
struct PrecompiledCodeTable {
    std::uint64_t function_count;
    const MipsFunction* functions;
    MipsFunction* imported_funcs;
    MipsFunction* reference_symbol_funcs;
    std::uint32_t* base_event_index;
    const std::int32_t** reference_section_addresses;
    std::int32_t* section_addresses;
};

class PrecompiledCodeHandle final : public ModCodeHandle {
public:
    PrecompiledCodeHandle(const PrecompiledCodeTable& table, const Mipsweave::Context& context,
                          const ModCodeHandleInputs& inputs);
    bool good() const override { return good_; }
    std::uint32_t get_api_version() const override { return 1; }
    void set_imported_function(std::size_t import_index, const FunctionHandle& function) override;
    CodeModLoadError populate_reference_symbols(const Mipsweave::Context& context, std::string& error_param) override;
    std::uint32_t get_base_event_index() const override { return *table_.base_event_index; }
    void set_local_section_address(std::size_t section_index, std::int32_t address) override;
    FunctionHandle get_function_handle(std::size_t function_index) const override;

private:
    const PrecompiledCodeTable& table_;
    bool good_;
};

// An offline-compiled library beside the package: one export per mod function (its
// export name, else "mod_func_<index>") and the data exports the runtime fills.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& library_path, const Mipsweave::Context& context,
                             const ModCodeHandleInputs& inputs);
    ~DynamicLibraryCodeHandle() override;
    bool good() const override;
    std::uint32_t get_api_version() const override;
    void set_imported_function(std::size_t import_index, const FunctionHandle& function) override;
    CodeModLoadError populate_reference_symbols(const Mipsweave::Context& context, std::string& error_param) override;
    std::uint32_t get_base_event_index() const override { return *base_event_index_; }
    void set_local_section_address(std::size_t section_index, std::int32_t address) override;
    FunctionHandle get_function_handle(std::size_t function_index) const override;

private:
    bool find_data_exports();
    void write_inputs(const ModCodeHandleInputs& inputs);

    bool good_ = true;
    std::unique_ptr<LoadedLibrary> library_;
    std::vector<MipsFunction> functions_;
    MipsFunction* imported_funcs_ = nullptr;
    MipsFunction* reference_symbol_funcs_ = nullptr;
    std::uint32_t* base_event_index_ = nullptr;
    void** trigger_event_ = nullptr;
    void** get_function_ = nullptr;
    void** cop0_status_write_ = nullptr;
    void** cop0_status_read_ = nullptr;
    void** switch_error_ = nullptr;
    void** do_break_ = nullptr;
    const std::int32_t** reference_section_addresses_ = nullptr;
    std::int32_t* section_addresses_ = nullptr;
};

// Binds every call of the mod's code into a game function, in the walk order of the
// sections and their relocations, into consecutive slots of `table`.
CodeModLoadError populate_reference_symbol_table(const Mipsweave::Context& context, MipsFunction* table,
                                                 std::string& error_param);
// "section: <index> func offset: 0x<offset>", both in lower-case hexadecimal.
std::string reference_symbol_text(std::uint16_t section_index, std::uint32_t offset);

}  // namespace vexo::mods
