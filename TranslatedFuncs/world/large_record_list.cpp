// Queries over the players' large records: the list head, nearest-record searches, array
// index, lookups by controller, list position and group byte, and the walks that stop the
// rumble or release the rumble requests of every record.

#include "../core/controller_records.hpp"
#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include "../support/abi.hpp"

namespace game {
namespace {

constexpr std::uint32_t nearest_bound = 0x800FE128;        // f32, squared distance
constexpr std::uint32_t nearest_alive_bound = 0x800FE12C;  // f32, squared distance
constexpr std::uint32_t block_cf8_factor = 0x800FE130;     // f32
constexpr std::uint32_t max_indexed_players = 4;
constexpr std::uint32_t slot_group_byte = 26;         // in the player's slot record
constexpr std::uint32_t controller_requests = 0x140;  // request header in a controller record
constexpr std::uint32_t controller_pending = 0xD0;

std::uint32_t first_record(const std::uint8_t* rdram, std::uint32_t holder) {
    return vexo::load_u32(rdram, holder + bigrec::holder_list_head);
}
std::uint32_t next_record(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u32(rdram, record + bigrec::next_player);
}

// The listed record nearest to the point of a1 .. a3 (float bits), strictly closer than
// the bound; `skip` is never returned and, with `alive_only`, records of health 0 neither.
std::uint32_t nearest(const std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t bound, bool alive_only,
                      std::uint32_t skip) {
    const float x = math::float_arg(ctx, 1);
    const float y = math::float_arg(ctx, 2);
    const float z = math::float_arg(ctx, 3);
    float best = vexo::load_f32(rdram, bound);
    std::uint32_t found = 0;
    for (std::uint32_t r = first_record(rdram, vexo::arg_u32(ctx, 0)); r != 0; r = next_record(rdram, r)) {
        if (alive_only && (r == skip || vexo::load_s32(rdram, r + bigrec::value) == 0)) continue;
        const float dx = vexo::load_f32(rdram, r + object::position) - x;
        const float dy = vexo::load_f32(rdram, r + object::position + 4) - y;
        const float dz = vexo::load_f32(rdram, r + object::position + 8) - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            found = r;
        }
    }
    return found;
}

// The index-th listed record (0-based), counting every record or only those with an
// attached object; 0 past the end or for an index not below 4 (unsigned).
std::uint32_t nth_record(const std::uint8_t* rdram, std::uint32_t holder, std::uint32_t index, bool attached_only) {
    if (index >= max_indexed_players) return 0;
    std::uint32_t seen = 0;
    for (std::uint32_t r = first_record(rdram, holder); r != 0; r = next_record(rdram, r)) {
        if (attached_only && vexo::load_u32(rdram, r + bigrec::view) == 0) continue;
        if (seen == index) return r;
        ++seen;
    }
    return 0;
}

void return_address(MipsContext* ctx, std::uint32_t address) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(address));
}

}  // namespace

GAME_FUNCTION(obj_get_34) { return_address(ctx, first_record(rdram, vexo::arg_u32(ctx, 0))); }

GAME_FUNCTION(obj_list_nearest) { return_address(ctx, nearest(rdram, ctx, nearest_bound, false, 0)); }

// a0 holder, a1 .. a3 point, sp+0x10 the record to skip.
GAME_FUNCTION(bigrec_list_nearest_alive) {
    return_address(ctx, nearest(rdram, ctx, nearest_alive_bound, true, vexo::stack_arg_u32(rdram, ctx, 0)));
}

// (a1 - array base) / 5624, as the unsigned multiply-and-shift computes it.
GAME_FUNCTION(bigrec_array_index) {
    const std::uint32_t diff =
        vexo::arg_u32(ctx, 1) - vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::holder_array);
    return_address(ctx, (diff >> 3) / 703);
}

GAME_FUNCTION(bigrec_list_find_ctrl) {
    const std::uint32_t controller = vexo::arg_u32(ctx, 1);
    std::uint32_t r = first_record(rdram, vexo::arg_u32(ctx, 0));
    while (r != 0 && vexo::load_u32(rdram, r + bigrec::pad) != controller) r = next_record(rdram, r);
    return_address(ctx, r);
}

GAME_FUNCTION(bigrec_list_nth) {
    return_address(ctx, nth_record(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), false));
}

GAME_FUNCTION(bigrec_list_nth_attached) {
    return_address(ctx, nth_record(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), true));
}

GAME_FUNCTION(bigrec_list_rumble_off) { abi::call(rdram, ctx, input_rumble_req_a, {0}); }

GAME_FUNCTION(bigrec_list_release_requests) {
    for (std::uint32_t r = first_record(rdram, vexo::arg_u32(ctx, 0)); r != 0; r = next_record(rdram, r)) {
        const std::uint32_t controller = vexo::load_u32(rdram, r + bigrec::pad);
        abi::call(rdram, ctx, req_list_c, {controller + controller::effect_list});
        vexo::store_u32(rdram, controller + controller::rumble_strength, 0);
    }
}

// a0 holder, a1 amount (float bits).
GAME_FUNCTION(bigrec_list_set_block_cf8) {
    const float amount = math::float_arg(ctx, 1);
    for (std::uint32_t r = first_record(rdram, vexo::arg_u32(ctx, 0)); r != 0; r = next_record(rdram, r)) {
        const float value = amount * vexo::load_f32(rdram, block_cf8_factor);
        abi::call(rdram, ctx, bigrec_set_block_cf8, {r, math::bits(value), 0});
    }
}

GAME_FUNCTION(table_word_at) {
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t word =
        index == -1 ? 0 : vexo::load_u32(rdram, bigrec::by_player + 4 * static_cast<std::uint32_t>(index));
    return_address(ctx, word);
}

GAME_FUNCTION(biglist_find_by_b26) {
    const std::uint32_t group = vexo::arg_u32(ctx, 0);
    std::uint32_t r = vexo::load_u32(rdram, bigrec::list_head);
    while (r != 0 && vexo::load_u8(rdram, vexo::load_u32(rdram, r + bigrec::sel) + slot_group_byte) != group) {
        r = next_record(rdram, r);
    }
    return_address(ctx, r);
}

GAME_FUNCTION(holder_get_1c) { vexo::return_s32(ctx, vexo::load_s32(rdram, bigrec::count)); }

}  // namespace game
