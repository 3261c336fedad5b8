// Switch ids of level pieces: turning the switchable cell models with an id on or off, and
// recording a switch in a large record so that each camera's pass shows it as that player
// left it.

#include <algorithm>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "cell_block_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_pass.hpp"
#include "world_pass_records.hpp"

namespace game {

namespace world_pass {

SwitchBit switch_bit(std::uint32_t large_record, std::uint32_t id) {
    constexpr std::uint32_t ids_per_hundred = 100;
    constexpr std::uint32_t direct_ids = 32;
    constexpr std::uint32_t last_hundred = 4;
    constexpr std::uint32_t folded_words = 5;
    const std::uint32_t hundred = std::min((id - first_bit_switch) / ids_per_hundred, last_hundred);
    const std::uint32_t in_hundred = id - first_bit_switch - ids_per_hundred * hundred;
    const std::uint32_t word = in_hundred < direct_ids ? hundred : folded_words + hundred;
    const std::uint32_t bit = in_hundred < direct_ids ? in_hundred : (in_hundred - direct_ids) % 32;
    return {large_record + large::switch_bits + 4 * word, 1u << bit};
}

}  // namespace world_pass

namespace wp = world_pass;

// a0 switch id, a1 non-zero to set, a2 large record. Ids outside 5001-5449 have no bit and
// leave the set alone.
GAME_FUNCTION(bigrec_switch_bit_set) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    if (id < wp::first_bit_switch || id > wp::last_bit_switch) return;
    const wp::SwitchBit bit = wp::switch_bit(vexo::arg_u32(ctx, 2), id);
    const std::uint32_t bits = vexo::load_u32(rdram, bit.word);
    vexo::store_u32(rdram, bit.word, vexo::arg_u32(ctx, 1) != 0 ? bits | bit.mask : bits & ~bit.mask);
}

// a0 switch id, a1 1 to turn on (any other value turns off): v0 the number of switchable
// cell models with the id, -1 when no cell is loaded. In mode 0 the first large record
// keeps the switch.
GAME_FUNCTION(scene_switch_set) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    const bool on = vexo::arg_u32(ctx, 1) == 1;
    const std::uint32_t world = world::record;
    const std::uint32_t keeper =
        vexo::load_u32(rdram, wp::mode_word) == 0 ? abi::call(rdram, ctx, obj_get_34, {bigrec::holder}) : 0;
    const std::uint32_t cells = wp::loaded_cell_count(rdram, world);
    if (cells == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    std::int32_t matched = 0;
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t data = vexo::load_u32(rdram, vexo::load_u32(rdram, wp::loaded_cell_at(world, i)));
        const wp::Elements models = wp::cell_elements(rdram, ctx, data, cells::block::models);
        for (std::uint32_t k = 0; k < models.count; ++k) {
            const std::uint32_t model = models.first + cells::model::size * k;
            if (vexo::load_u16(rdram, model + cells::model::switch_id) != id) continue;
            const std::uint32_t type = vexo::load_u32(rdram, model + cells::model::type_record);
            if (type == 0) continue;  // no type record: nothing to switch
            const std::uint32_t bits = wp::kind_bits(rdram, type);
            if ((bits & wp::element_type::switchable) == 0) continue;
            ++matched;
            wp::set_kind_bits(rdram, type, on ? bits | wp::element_type::shown : bits & ~wp::element_type::shown);
            if (keeper != 0) abi::call(rdram, ctx, bigrec_switch_bit_set, {id, on ? 1u : 0u, keeper});
        }
    }
    vexo::return_s32(ctx, matched);
}

}  // namespace game
