#pragma once
// The coding of the entered codes' symbols in use, and how it is settled from the code table that
// the loaded cartridge image holds: the one pair of rotation and mask under which every byte of
// the code of every entry that can grant something stands for a symbol the code entry screen
// offers. Entries that grant nothing, themselves or through a later step of their sequence, are
// left out: they may hold any bytes.

#include <cstdint>
#include <optional>

namespace game::entered_codes {

struct SymbolCoding {
    unsigned rotation = 0;  // 0..7
    std::uint8_t mask = 0;
    bool operator==(const SymbolCoding&) const = default;
};

// The pair in use; the default pair until one is settled or set.
SymbolCoding symbol_coding();
void set_symbol_coding(SymbolCoding coding);

// A symbol's stored form under the pair, and the symbol a stored byte stands for.
std::uint8_t scramble_symbol(std::uint32_t symbol, SymbolCoding coding);
std::uint8_t unscramble_symbol(std::uint8_t stored, SymbolCoding coding);

// The one pair (of the 8 rotations and 256 masks) under which every code byte of the granting
// entries of the table in `rdram` unscrambles to an offered symbol; none when no pair or more
// than one does.
std::optional<SymbolCoding> table_symbol_coding(const std::uint8_t* rdram);

// Puts the table's pair in use once the image is loaded. When the table names no single pair the
// default stays in use and one line on stderr says so. Returns the pair in use.
SymbolCoding settle_symbol_coding(const std::uint8_t* rdram);

}  // namespace game::entered_codes
