// The entered codes' symbol coding: the pair in use and its discovery from the loaded table.

#include "symbol_coding.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstdio>

#include "entered_code_records.hpp"
#include "vexo/memory.hpp"

namespace game::entered_codes {

namespace {

constexpr unsigned rotations = 8;
constexpr unsigned masks = 256;

// Rotation in the low byte, mask above it, so that one atomic word holds the pair.
std::atomic<std::uint32_t> coding_in_use{default_symbol_rotation | std::uint32_t{default_symbol_mask} << 8};

bool offered(std::uint32_t symbol) { return symbol >= lowest_symbol && symbol <= highest_symbol; }

// Whether entering an entry's code can grant anything: its own bits, or for a step of a sequence
// those of a later step that it leads to. The others are fillers whose bytes need not be symbols.
std::array<bool, entry_count> entries_that_grant(const std::uint8_t* rdram) {
    std::array<bool, entry_count> grants{};
    std::array<bool, 256> sequence_grants_later{};
    for (std::uint32_t i = entry_count; i-- > 0;) {
        const std::uint8_t sequence = vexo::load_u8(rdram, entry(i) + group);
        const bool own = vexo::load_u32(rdram, entry(i) + bits) != 0;
        if (sequence == 0) {
            grants[i] = own;
        } else {
            sequence_grants_later[sequence] = sequence_grants_later[sequence] || own;
            grants[i] = sequence_grants_later[sequence];
        }
    }
    return grants;
}

}  // namespace

SymbolCoding symbol_coding() {
    const std::uint32_t packed = coding_in_use.load(std::memory_order_relaxed);
    return {packed & 0xFF, static_cast<std::uint8_t>(packed >> 8)};
}

void set_symbol_coding(SymbolCoding coding) {
    coding_in_use.store((coding.rotation % rotations) | std::uint32_t{coding.mask} << 8, std::memory_order_relaxed);
}

std::uint8_t scramble_symbol(std::uint32_t symbol, SymbolCoding coding) {
    return static_cast<std::uint8_t>(std::rotr(static_cast<std::uint8_t>(symbol), static_cast<int>(coding.rotation)) ^
                                     coding.mask);
}

std::uint8_t unscramble_symbol(std::uint8_t stored, SymbolCoding coding) {
    return std::rotl(static_cast<std::uint8_t>(stored ^ coding.mask), static_cast<int>(coding.rotation));
}

std::optional<SymbolCoding> table_symbol_coding(const std::uint8_t* rdram) {
    const std::array<bool, entry_count> grants = entries_that_grant(rdram);
    std::array<bool, 256> present{};
    for (std::uint32_t i = 0; i < entry_count; ++i)
        if (grants[i])
            for (std::uint32_t n = 0; n < code_length; ++n) present[vexo::load_u8(rdram, entry(i) + code + n)] = true;

    std::optional<SymbolCoding> found;
    for (unsigned rotation = 0; rotation < rotations; ++rotation) {
        for (unsigned mask = 0; mask < masks; ++mask) {
            const SymbolCoding pair{rotation, static_cast<std::uint8_t>(mask)};
            bool fits = true;
            for (unsigned byte = 0; byte < present.size() && fits; ++byte)
                fits = !present[byte] || offered(unscramble_symbol(static_cast<std::uint8_t>(byte), pair));
            if (!fits) continue;
            if (found) return std::nullopt;
            found = pair;
        }
    }
    return found;
}

SymbolCoding settle_symbol_coding(const std::uint8_t* rdram) {
    if (const std::optional<SymbolCoding> pair = table_symbol_coding(rdram)) {
        set_symbol_coding(*pair);
    } else {
        const SymbolCoding kept = symbol_coding();
        std::fprintf(stderr,
                     "entered codes: the code table names no single symbol coding; rotation %u and mask 0x%02X stay in "
                     "use\n",
                     kept.rotation, kept.mask);
    }
    return symbol_coding();
}

}  // namespace game::entered_codes
