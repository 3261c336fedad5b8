// Id-keyed record tables whose record k lives in slot k - 1: a look-up moves a record
// found elsewhere into its slot. Also the 28-byte entry table by index and the flag of the
// current game mode's record.

#include <cstdint>

#include "../support/abi.hpp"
#include "front_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using front_records::IdTable;

constexpr std::uint32_t entry_table28 = 0x800F20CC;
constexpr std::uint32_t entry28_size = 28;

void swap_slots(std::uint8_t* rdram, std::uint32_t a, std::uint32_t b, std::uint32_t size) {
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint8_t t = vexo::load_u8(rdram, a + i);
        vexo::store_u8(rdram, a + i, vexo::load_u8(rdram, b + i));
        vexo::store_u8(rdram, b + i, t);
    }
}

std::uint32_t slot_body(std::uint8_t* rdram, const IdTable& table, std::uint32_t id) {
    const std::uint32_t home = table.first_slot + table.slot_size * (id - 1);
    if (vexo::load_u32(rdram, home) != id) {
        for (std::uint32_t i = 0; i < front_records::id_slots; ++i) {
            const std::uint32_t slot = table.first_slot + table.slot_size * i;
            if (vexo::load_u32(rdram, slot) == id) {
                swap_slots(rdram, slot, home, table.slot_size);
                break;
            }
        }
    }
    return home + front_records::body;
}

void return_address(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

}  // namespace

// a0 id (1 to 8); v0 the record body in slot id - 1.
GAME_FUNCTION(find_record48) { return_address(ctx, slot_body(rdram, front_records::table48, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(id_table28_slot) {
    return_address(ctx, slot_body(rdram, front_records::table28, vexo::arg_u32(ctx, 0)));
}

// v0 1 when the current game mode's record has its flag byte set.
GAME_FUNCTION(rec48_flag14) {
    const std::uint32_t mode = vexo::load_u32(rdram, front_records::game_mode_word);
    if (mode == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t body = abi::call(rdram, ctx, find_record48, {mode});
    vexo::return_s32(ctx, vexo::load_u8(rdram, body + front_records::body_flag14) != 0 ? 1 : 0);
}

// a0 index; v0 the entry, 0 for index 0.
GAME_FUNCTION(table28_entry) {
    (void)rdram;
    const std::uint32_t k = vexo::arg_u32(ctx, 0);
    return_address(ctx, k == 0 ? 0 : entry_table28 + entry28_size * k);
}

}  // namespace game
