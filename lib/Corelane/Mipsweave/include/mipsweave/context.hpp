/*
 * Sections, functions, imports, events, callbacks, replacements and hooks sit in flat vectors and
 * point at one another only by index: an import names its dependency, a callback names a function
 * and a dependency event, and a relocation names a section, an import or an event. After a good
 * read of a mod's symbols, each such index lies inside the vector it names. The name maps beside
 * the vectors give the reverse lookup from a name to that index. A Context can be moved but not
 * copied.
 */
#pragma once
// Everything the translator knows about one body of MIPS code: sections, functions with
// their instruction words, relocations, and a mod's links to the rest of the system.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mipsweave {

// These sentinels sit at the top of the 16-bit range, above any real section index. A relocation
// whose target_section equals one of them is not aimed at a section.
inline constexpr std::uint16_t section_index_event = 0xFFFC;
inline constexpr std::uint16_t section_index_import = 0xFFFD;
inline constexpr std::uint16_t section_index_absolute = 0xFFFE;

// MIPS ELF relocation types.
inline constexpr std::uint8_t reloc_mips_32 = 2;
// Together with reloc_mips_32, these are the MIPS ELF numbers that a Reloc's type field is
// compared with.
inline constexpr std::uint8_t reloc_mips_26 = 4;
inline constexpr std::uint8_t reloc_mips_hi16 = 5;
inline constexpr std::uint8_t reloc_mips_lo16 = 6;

// When target_section is section_index_import or section_index_event, symbol_index indexes imports
// or events. Otherwise, unless is_reference is set, target_section indexes sections. Within a
// section, relocs are kept in ascending address order.
struct Reloc {
    std::uint32_t address = 0;
    std::uint32_t target_offset = 0;
    std::uint32_t symbol_index = 0;
    std::uint16_t target_section = 0;
    std::uint8_t type = 0;
    bool is_reference = false;
};

// size and bss_size are counted separately; gp_value is set only for sections that have one.
struct Section {
    std::uint32_t rom_offset = 0;
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    std::uint32_t bss_size = 0;
    std::vector<Reloc> relocs;
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    std::optional<std::uint32_t> gp_value;
};

// The words are the function's instructions taken from the code image, starting at rom_offset. So
// rom_offset + 4 × words.size() stays within the image; for example, 10 words at offset 0x100 end
// at 0x128. section_index indexes the Context's sections.
struct Function {
    std::uint32_t vram = 0;
    std::uint32_t rom_offset = 0;
    std::vector<std::uint32_t> words;
    std::string name;
    std::uint16_t section_index = 0;
    bool is_stub = false;
    std::map<std::int32_t, std::string> inserted_text;
};

struct NamedSymbol {
    std::string name;
    std::uint16_t section_index = 0;
    std::uint32_t section_offset = 0;
    bool is_function = true;
};

// dependency_index indexes the Context's dependencies.
struct Import : NamedSymbol {
    std::size_t dependency_index = 0;
};

struct Event : NamedSymbol {};

struct DependencyEvent {
    std::size_t dependency_index = 0;
    std::string event_name;
};

// function_index indexes functions; the original section's ROM offset and vram name the code being
// stood in for.
struct Replacement {
    std::uint32_t function_index = 0;
    std::uint32_t original_section_rom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0;
};

// This has the same shape as Replacement, and its function_index also indexes functions.
struct Hook {
    std::uint32_t function_index = 0;
    std::uint32_t original_section_rom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0;
};

// function_index indexes functions, and dependency_event_index indexes dependency_events.
struct Callback {
    std::size_t function_index = 0;
    std::size_t dependency_event_index = 0;
};

struct ReferenceSection {
    bool relocatable = false;
};

// Ambiguous is distinct from NotFound: several functions can answer the same target.
enum class CallTargetResult : std::uint32_t { NotFound = 0, Found = 1, StaticFunction = 2, Ambiguous = 3 };

struct Context {
    std::vector<ReferenceSection> reference_sections;
    std::vector<NamedSymbol> reference_symbols;
    bool reference_sections_relocatable = false;
    std::vector<Section> sections;
    std::vector<Function> functions;
    // A vram maps to a vector of indices because functions in different sections can share one
    // address. resolve_call_target therefore takes the calling section into account.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> function_indices_by_vram;
    std::unordered_map<std::uint16_t, std::uint16_t> section_remap;
    std::vector<std::uint8_t> code_image;
    bool skip_reloc_symbol_validation = true;
    bool lookup_all_calls = false;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, std::size_t> dependency_index_by_name;
    std::vector<Import> imports;
    std::vector<DependencyEvent> dependency_events;
    // There is one map per dependency, indexed by dependency_index, so the same event name can
    // appear under two dependencies.
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_event_index_by_name;
    // This is per dependency, like dependency_event_index_by_name.
    std::vector<std::unordered_map<std::string, std::size_t>> import_index_by_name;
    std::vector<Replacement> replacements;
    std::vector<std::uint32_t> exports;
    std::vector<Callback> callbacks;
    std::vector<Event> events;
    std::vector<Hook> hooks;
    bool trace_calls = false;

    Context() = default;
    // Copying is deleted, so a Context, with its function words and code image, is only ever
    // moved.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&&) = default;
    Context& operator=(Context&&) = default;

    bool add_dependency(const std::string& name);
    void add_import(const std::string& name, std::size_t dependency_index);
    bool add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& out_index);
    bool add_callback(std::size_t dependency_event_index, std::size_t function_index);
    void add_event(const std::string& name);

    // Which function a call to `target` from code of `section` reaches.
    CallTargetResult resolve_call_target(std::uint16_t section, std::uint32_t target, std::size_t& out_function) const;
};

// 64-bit FNV-1a over the code image and then the symbol file.
std::uint64_t hash_mod_code(std::span<const std::uint8_t> code_image, std::span<const std::uint8_t> symbols);

}  // namespace Mipsweave
