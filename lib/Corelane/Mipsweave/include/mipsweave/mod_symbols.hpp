#pragma once
// Reader of a mod's symbol file ("mod_syms.bin") together with its code image
// ("mod_binary.bin"). Both are outside input: every count, size, name and index is checked
// before it is used, and diagnostics go to standard output.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "mipsweave/context.hpp"

namespace Mipsweave {

enum class ModSymbolsError : std::uint32_t {
    Good = 0,
    NotSymbolFile = 1,
    UnknownVersion = 2,
    Malformed = 3,
    FunctionOutsideBinary = 4,
};

// Cartridge ROM offset of every game code section to that section's index.
using SectionsByRom = std::unordered_map<std::uint32_t, std::uint16_t>;

// Where a function's words lie in the code image, kept aside until they are checked
// against it.
struct FunctionExtent {
    std::uint64_t rom_offset = 0;
    std::uint32_t size = 0;
};

ModSymbolsError parse_mod_symbols(std::span<const std::uint8_t> symbols, std::span<const std::uint8_t> code_image,
                                  const SectionsByRom& sections_by_rom, Context& context);

// The tables after the magic and version; `extents` receives one entry per function.
bool parse_mod_symbols_body(std::span<const std::uint8_t> symbols, const SectionsByRom& sections_by_rom,
                            Context& context, std::vector<FunctionExtent>& extents);

}  // namespace Mipsweave
