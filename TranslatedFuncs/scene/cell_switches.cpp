// Switches 0 to 31: the cell models with switch id 60 + n, shown while their type record's
// flag 0x100 is set, and bit n of the first large record's switch mask that remembers it.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "../world/type_records.hpp"
#include "cell_block_records.hpp"
#include "loaded_cells.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;

constexpr std::uint32_t switch_mask = 0xBD8;  // word of a large record
constexpr std::uint32_t first_switch_id = 60;
constexpr std::uint32_t object_switch_flag = 0x800;
constexpr std::uint32_t request_mode_on = 4;
constexpr std::uint32_t request_mode_off = 1;

void change_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits, bool on) {
    const std::uint32_t word = vexo::load_u32(rdram, at);
    vexo::store_u32(rdram, at, on ? word | bits : word & ~bits);
}

// The first model of loaded cell i with switch n, or 0.
std::uint32_t switch_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::int32_t i,
                           std::uint32_t n) {
    const std::uint32_t models = cells::block_chunk(rdram, ctx, cells::loaded_block(rdram, world, i), cells::block::models);
    for (std::int32_t k = 0; k < cells::table_count(rdram, models); ++k) {
        const std::uint32_t m = cells::table_element(models, cells::model::size, k);
        if (vexo::load_u16(rdram, m + cells::model::switch_id) == first_switch_id + n) return m;
    }
    return 0;
}

// A model without a type record has no shown bit to change.
void show_model(std::uint8_t* rdram, std::uint32_t model, bool on) {
    const std::uint32_t type = vexo::load_u32(rdram, model + cells::model::type_record);
    if (type != 0) change_bits(rdram, type + type_record::flags, type_record::flag_shown, on);
}

// Records switch n in the first large record, when there is one.
void remember(std::uint8_t* rdram, std::uint32_t large, std::uint32_t n, bool on) {
    if (large != 0) change_bits(rdram, large + switch_mask, 1u << (n & 31), on);
}

std::uint32_t first_large_record(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, obj_get_34, {bigrec::holder});
}

}  // namespace

// a0 object, a1 switch n: shows the switch's first model in every loaded cell; the object's
// own type loses its shown flag.
GAME_FUNCTION(cell_switch_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const std::uint32_t world = game::world::record;
    for (std::int32_t i = 0; i < cells::loaded_count(rdram, world); ++i) {
        const std::uint32_t model = switch_model(rdram, ctx, world, i, n);
        if (model == 0) continue;
        show_model(rdram, model, true);
        const std::uint32_t large = first_large_record(rdram, ctx);
        call(rdram, ctx, res_set_sync_frames, {request_mode_on});
        remember(rdram, large, n, true);
    }
    show_model(rdram, obj, false);
}

// a0 object, a1 switch n, a2 non-zero on: the switch's first model in every loaded cell.
GAME_FUNCTION(cell_switch_set) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const bool on = vexo::arg_u32(ctx, 2) != 0;
    const std::uint32_t world = game::world::record;
    for (std::int32_t i = 0; i < cells::loaded_count(rdram, world); ++i) {
        const std::uint32_t model = switch_model(rdram, ctx, world, i, n);
        if (model == 0) continue;
        show_model(rdram, model, on);
        remember(rdram, first_large_record(rdram, ctx), n, on);
        if (!on) call(rdram, ctx, res_set_sync_frames, {request_mode_off});
        change_bits(rdram, obj + object::flags, object_switch_flag, on);
    }
}

}  // namespace game
