// Entered codes: six symbols scrambled and compared with the game's code table, alone or as the
// next code of a sequence whose codes must come in table order, and the reverse lookup that shows
// the code granting a feature.

#include <cstdint>

#include "../support/abi.hpp"
#include "entered_code_records.hpp"
#include "game/functions.hpp"
#include "symbol_coding.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ec = entered_codes;


std::uint8_t group_of(const std::uint8_t* rdram, std::uint32_t index) {
    return vexo::load_u8(rdram, ec::entry(index) + ec::group);
}

std::uint32_t bits_of(const std::uint8_t* rdram, std::uint32_t index) {
    return vexo::load_u32(rdram, ec::entry(index) + ec::bits);
}

bool matches(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buffer, std::uint32_t index) {
    return abi::call(rdram, ctx, memcmp, {buffer, ec::entry(index) + ec::code, ec::code_length}) == 0;
}

// The entry after `index` in the same sequence, or -1.
std::int32_t next_of_group(const std::uint8_t* rdram, std::uint32_t index, std::uint8_t group) {
    if (group == 0) return ec::no_sequence;
    for (std::uint32_t j = index + 1; j < ec::entry_count; ++j)
        if (group_of(rdram, j) == group) return static_cast<std::int32_t>(j);
    return ec::no_sequence;
}

bool first_of_group(const std::uint8_t* rdram, std::uint32_t index, std::uint8_t group) {
    for (std::uint32_t j = 0; j < index; ++j)
        if (group_of(rdram, j) == group) return false;
    return true;
}

}  // namespace

// a0 address of six words, the symbols entered; v0 the bits granted, 0 when nothing matched.
GAME_FUNCTION(code_try) {
    const std::uint32_t symbols = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t buffer = frame.at(0);
    const ec::SymbolCoding coding = ec::symbol_coding();
    for (std::uint32_t n = 0; n < ec::code_length; ++n)
        vexo::store_u8(rdram, buffer + n, ec::scramble_symbol(vexo::load_u32(rdram, symbols + 4 * n), coding));

    std::uint32_t granted = 0;
    bool continued = false;
    const std::int32_t next = vexo::load_s32(rdram, ec::code_next_index);
    if (next >= 0) {
        // The game's data may hold any word here; one past the table matches nothing.
        const auto i = static_cast<std::uint32_t>(next);
        if (i < ec::entry_count && matches(rdram, ctx, buffer, i)) {
            granted = bits_of(rdram, i);
            vexo::store_u32(rdram, ec::code_next_index,
                            static_cast<std::uint32_t>(next_of_group(rdram, i, group_of(rdram, i))));
            continued = true;
        } else {
            vexo::store_u32(rdram, ec::code_next_index, static_cast<std::uint32_t>(ec::no_sequence));
        }
    }
    if (!continued) {
        for (std::uint32_t i = 0; i < ec::entry_count; ++i) {
            if (!matches(rdram, ctx, buffer, i)) continue;
            const std::uint8_t group = group_of(rdram, i);
            if (group == 0) {
                granted |= bits_of(rdram, i);
            } else if (first_of_group(rdram, i, group)) {
                granted |= bits_of(rdram, i);
                vexo::store_u32(rdram, ec::code_next_index, static_cast<std::uint32_t>(next_of_group(rdram, i, group)));
            }
        }
    }
    if (granted != 0) abi::call(rdram, ctx, state_or_bits_659c4, {granted});
    vexo::return_s32(ctx, static_cast<std::int32_t>(granted));
}

// a0 a feature bit set; v0 the shown-code buffer when a code of its own grants exactly those bits.
GAME_FUNCTION(code_show) {
    const std::uint32_t wanted = vexo::arg_u32(ctx, 0);
    const ec::SymbolCoding coding = ec::symbol_coding();
    for (std::uint32_t i = 0; i < ec::entry_count; ++i) {
        if (bits_of(rdram, i) != wanted || group_of(rdram, i) != 0) continue;
        for (std::uint32_t n = 0; n < ec::code_length; ++n)
            vexo::store_u32(rdram, ec::code_show_buffer + 4 * n,
                            ec::unscramble_symbol(vexo::load_u8(rdram, ec::entry(i) + ec::code + n), coding));
        return vexo::return_s32(ctx, static_cast<std::int32_t>(ec::code_show_buffer));
    }
    vexo::return_s32(ctx, 0);
}

// a0 row 1..3, a1 column; v0 the shown code of the award at that place, else of the fallback.
GAME_FUNCTION(code_for_award) {
    // Columns 1, 2, 3 and 4-or-more of rows 1..3; a column of 0 or less, or another row, has none.
    static constexpr std::uint32_t awards[3][4] = {
        {0x1000, 0x40, 0x200, 0x4},
        {0x2000, 0x400, 0x10000, 0x2},
        {0x100, 0x800, 0x8, 0x1},
    };
    const auto row = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto column = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t wanted = ec::fallback_award;
    if (row >= 1 && row <= 3 && column >= 1) wanted = awards[row - 1][column >= 4 ? 3 : column - 1];
    std::uint32_t shown = abi::call(rdram, ctx, code_show, {wanted});
    if (shown == 0) shown = abi::call(rdram, ctx, code_show, {ec::fallback_award});
    vexo::return_s32(ctx, static_cast<std::int32_t>(shown));
}

}  // namespace game
