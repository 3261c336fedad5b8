// Small accessors of the world record: the stride block at +0xA0, an object's index in
// the object array, the key search of the link tables, and the reset of the current
// record's loop and view.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t frame_width = 0x801149E0;
constexpr std::uint32_t frame_height = 0x801149E4;
constexpr std::uint32_t flag_not_indexed = 0x80000;
constexpr std::uint32_t link_entry_size = 24;

struct LinkTable {
    std::uint32_t count, keys, entries;
};
constexpr LinkTable table_a{world::object_link_count, world::object_link_keys, world::object_links};
constexpr LinkTable table_b{world::key_link_count, world::key_link_keys, world::key_links};

}  // namespace

// a0 world record, a1 index: v0 element a1 of the block at +0xA0 (its word +0 the stride).
GAME_FUNCTION(scene_block_a0_elem) {
    const std::uint32_t block = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + level::world::blockA0);
    const std::uint32_t stride = vexo::load_u32(rdram, block + level::counted::element_size);
    vexo::return_s32(ctx, static_cast<std::int32_t>(block + level::counted::first + vexo::arg_u32(ctx, 1) * stride));
}

// No loop and the whole frame as the view of the current record.
GAME_FUNCTION(scene_reset_current) {
    abi::call(rdram, ctx, current_rec_loop_set, {0});
    abi::call(rdram, ctx, current_rec_view_set,
              {vexo::load_u32(rdram, frame_width), vexo::load_u32(rdram, frame_height), 0, 0});
}

// a0 world record, a1 object: v0 its index in the object array, or -1.
GAME_FUNCTION(world_obj_index) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t base = vexo::load_u32(rdram, w + world::object_array);
    const std::int32_t count = vexo::load_s32(rdram, w + world::object_count);
    const std::uint32_t last = base + static_cast<std::uint32_t>(count - 1) * object::size;
    if ((vexo::load_u32(rdram, obj + object::flags) & flag_not_indexed) != 0 || obj < base || obj > last) {
        vexo::return_s32(ctx, -1);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>((obj - base) / object::size));
}

// a0 world record, a1 0 for link table A else B, a2 key, a3 first entry out, stack word
// count out: the run of entries of the key, or 0 and 0.
GAME_FUNCTION(world_link_lookup) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const LinkTable& table = vexo::arg_u32(ctx, 1) == 0 ? table_a : table_b;
    const std::uint32_t key = vexo::arg_u32(ctx, 2);
    const std::uint32_t first_out = vexo::arg_u32(ctx, 3);
    const std::uint32_t count_out = vexo::stack_arg_u32(rdram, ctx, 0);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t found =
        abi::call(rdram, ctx, util_bsearch_int,
                  {vexo::load_u32(rdram, w + table.keys), vexo::load_u32(rdram, w + table.count), key, frame.at(0),
                   frame.at(4)});
    if (found == 0) {
        vexo::store_u32(rdram, first_out, 0);
        vexo::store_u32(rdram, count_out, 0);
        return;
    }
    const std::uint32_t lo = vexo::load_u32(rdram, frame.at(0));
    const std::uint32_t hi = vexo::load_u32(rdram, frame.at(4));
    vexo::store_u32(rdram, first_out, vexo::load_u32(rdram, w + table.entries) + link_entry_size * lo);
    vexo::store_u32(rdram, count_out, hi - lo + 1);
}

}  // namespace game
