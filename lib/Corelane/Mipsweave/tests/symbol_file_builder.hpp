#pragma once
// Builds symbol files in the mod layout and code images for the reader's tests, the
// translator's tests and the benchmark.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mipsweave_test {

struct SymbolSection {
    std::uint32_t flags = 0;
    std::uint32_t rom = 0;
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    std::uint32_t bss_size = 0;
    struct Func {
        std::uint32_t section_offset;
        std::uint32_t size;
    };
    struct Reloc {
        std::uint32_t section_offset;
        std::uint32_t type;
        std::uint32_t target_offset_or_index;
        std::uint32_t target_section;
    };
    std::vector<Func> funcs;
    std::vector<Reloc> relocs;
};

// Every record of the file; names go into one string pool in the order they are added.
struct SymbolFile {
    struct Named {
        std::string name;
        std::uint32_t index;  // dependency index, function index or none
    };
    struct FunctionLink {
        std::uint32_t function_index, section_rom, vram, flags;
    };
    struct CallbackRecord {
        std::uint32_t dependency_event, function_index;
    };

    std::vector<SymbolSection> sections;
    std::vector<std::string> dependencies;
    std::vector<Named> imports;            // index: dependency
    std::vector<Named> dependency_events;  // index: dependency
    std::vector<FunctionLink> replacements;
    std::vector<Named> exports;  // index: function
    std::vector<CallbackRecord> callbacks;
    std::vector<std::string> events;
    std::vector<FunctionLink> hooks;

    std::vector<std::uint8_t> build() const;
};

inline constexpr std::size_t symbol_header_size = 52;
// Offsets of the header's fields.
inline constexpr std::size_t header_version = 8;
inline constexpr std::size_t header_num_sections = 12;
inline constexpr std::size_t header_num_dependencies = 16;
inline constexpr std::size_t header_num_imports = 20;
inline constexpr std::size_t header_num_exports = 32;
inline constexpr std::size_t header_string_data_size = 48;

void put_u32_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

// Writes host-order instruction words into a code image at `rom`, in the console's byte
// order, growing the image as needed.
void put_code(std::vector<std::uint8_t>& image, std::uint32_t rom, std::span<const std::uint32_t> words);

}  // namespace mipsweave_test
