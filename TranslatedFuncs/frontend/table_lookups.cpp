// Small section-0 lookups into the game's tables: the two self-ordering id tables that bring
// the record of id n into slot n-1, the numbered fixed-stride tables, a keyed search and the
// conversions between player numbers (1..4) and player indices (0..3).

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "section0_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace t = s0table;

constexpr std::uint32_t index_entry_size = 20;

void return_addr(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

// Slot id-1 is made to hold the record with that id: the first slot holding it trades its
// whole record with slot id-1 through a saved copy. The table stays as it is when no slot
// holds the id. The ids come from the game's own callers, which pass 1..18 only.
std::uint32_t self_ordering_slot(std::uint8_t* rdram, std::uint32_t base, std::uint32_t stride, std::uint32_t id) {
    const std::uint32_t slot = base + stride * (id - 1);
    if (vexo::load_u32(rdram, slot + t::record_id) != id) {
        for (std::uint32_t i = 0; i < t::record_count; ++i) {
            const std::uint32_t found = base + stride * i;
            if (vexo::load_u32(rdram, found + t::record_id) != id) continue;
            std::uint32_t saved[7];  // the largest record, 28 bytes
            for (std::uint32_t w = 0; w < stride / 4; ++w) saved[w] = vexo::load_u32(rdram, found + 4 * w);
            for (std::uint32_t w = 0; w < stride / 4; ++w)
                vexo::store_u32(rdram, found + 4 * w, vexo::load_u32(rdram, slot + 4 * w));
            for (std::uint32_t w = 0; w < stride / 4; ++w) vexo::store_u32(rdram, slot + 4 * w, saved[w]);
            break;
        }
    }
    return slot + t::record_data;
}

}  // namespace

// a0 id: v0 the data of slot id-1 of the 28-byte table, once it holds that id's record.
GAME_FUNCTION(find_record28) {
    return_addr(ctx, self_ordering_slot(rdram, t::records28, t::records28_stride, vexo::arg_u32(ctx, 0)));
}

// a0 id: the same on the 20-byte table.
GAME_FUNCTION(id_table20_slot) {
    return_addr(ctx, self_ordering_slot(rdram, t::records20, t::records20_stride, vexo::arg_u32(ctx, 0)));
}

// a0 entry number from 1, unchecked.
GAME_FUNCTION(table24_entry) { return_addr(ctx, t::table24_base + t::table24_stride * vexo::arg_u32(ctx, 0)); }

// a0 entry number: v0 1 when the entry names a world key under which the world record holds
// at least one entry.
GAME_FUNCTION(table24_has_world_entries) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    std::int32_t result = 0;
    if (n - 1 < t::table24_count) {
        const std::int32_t key = vexo::load_s32(rdram, t::table24_base + t::table24_stride * n + t::table24_world_key);
        if (key != t::no_world_key) {
            // Room for the one 20-byte index entry the query copies out.
            abi::StackFrame frame(ctx, index_entry_size);
            const std::uint32_t found = frame.at(0);
            const auto count =
                static_cast<std::int32_t>(abi::call(rdram, ctx, world_index_entries,
                                                    {t::world_record, static_cast<std::uint32_t>(t::any_world_entry),
                                                     static_cast<std::uint32_t>(key), found, 1}));
            result = count > 0 ? 1 : 0;
        }
    }
    vexo::return_s32(ctx, result);
}

// a0 index from 0, unchecked.
GAME_FUNCTION(table4_entry) { return_addr(ctx, t::table4_base + t::table4_stride * vexo::arg_u32(ctx, 0)); }

// a0 entry number: the award entry for 1..29, else 0.
GAME_FUNCTION(table8_entry) {
    const std::uint32_t n = vexo::arg_u32(ctx, 0);
    return_addr(ctx, n - 1 < t::table8_count ? t::table8_base + t::table8_stride * n : 0);
}

// a0 entry number from 1, unchecked.
GAME_FUNCTION(table20b_entry) { return_addr(ctx, t::table20b_base + t::table20b_stride * vexo::arg_u32(ctx, 0)); }

// a0 key: v0 the first of the 24 entries whose key word equals it, else 0.
GAME_FUNCTION(table20c_find) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    std::uint32_t result = 0;
    for (std::uint32_t i = 0; i < t::table20c_count && result == 0; ++i) {
        const std::uint32_t entry = t::table20c + t::table20c_stride * i;
        if (vexo::load_u32(rdram, entry + t::table20c_key) == key) result = entry;
    }
    return_addr(ctx, result);
}

// a0 player number: v0 its index 0..3; numbers above 4 and 0 give -1, negative numbers pass
// through less one, as the signed compare leaves them.
GAME_FUNCTION(util_index4_from_one) {
    const std::int32_t i = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) - 1);
    vexo::return_s32(ctx, i <= 3 ? i : -1);
}

// a0 player index: v0 its number, -1 kept.
GAME_FUNCTION(util_one_from_index) {
    const std::int32_t i = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, i == -1 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1));
}

}  // namespace game
