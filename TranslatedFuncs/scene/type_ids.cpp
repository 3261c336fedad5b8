// Type ids of the level data: the position of an id in the type id table is its type
// index, which also selects the type's data in the type data table. The search reads only
// the ids that the table's heap block holds, whatever its count word claims.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "level_chunks.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::int32_t not_found = -1;

// The first position of the id's low 16 bits, or -1.
std::int32_t find_type_id(const std::uint8_t* rdram, std::uint32_t world, std::uint32_t id) {
    const std::uint32_t table = vexo::load_u32(rdram, world + level::world::type_id_table);
    const std::int32_t count = level::counted_held(rdram, table, 2);
    const auto wanted = static_cast<std::uint16_t>(id);
    for (std::int32_t i = 0; i < count; ++i) {
        if (vexo::load_u16(rdram, table + level::counted::first + 2 * static_cast<std::uint32_t>(i)) == wanted) return i;
    }
    return not_found;
}

}  // namespace

// a0 world record, a1 type id: v0 its type index or -1.
GAME_FUNCTION(scene_find_id) {
    vexo::return_s32(ctx, find_type_id(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
}

// a0 world record, a1 object, a2 type id: gives the object that type and loads its data;
// v0 0 when the object has it already, -1 for an unknown id, else what the load returns.
GAME_FUNCTION(scene_helper_b) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const auto id = static_cast<std::uint16_t>(vexo::arg_u32(ctx, 2));
    if (vexo::load_u16(rdram, obj + object::type_id) == id) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::int32_t index = find_type_id(rdram, world, id);
    if (index == not_found) {
        vexo::return_s32(ctx, not_found);
        return;
    }
    vexo::store_u16(rdram, obj + object::kind_id, static_cast<std::uint16_t>(index));
    vexo::store_u16(rdram, obj + object::type_id, id);
    const std::uint32_t loaded =
        abi::call(rdram, ctx, obj_bind_model,
                  {obj, vexo::load_u32(rdram, world + level::world::type_data_table),
                   vexo::load_u32(rdram, world + level::world::type_data_base)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(loaded));
}

// a0 world record, a1 type index: v0 the cartridge address of the type's data, 0 for an
// index at or past the table's count.
GAME_FUNCTION(scene_table58_entry) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t table = vexo::load_u32(rdram, world + level::world::type_data_table);
    if (index >= vexo::load_s32(rdram, table)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t address =
        abi::call(rdram, ctx, chunk_ptr_rebased,
                  {table, vexo::load_u32(rdram, world + level::world::type_data_base), static_cast<std::uint32_t>(index)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(address));
}

// a0 world record, a1 entry index, a2 address out, a3 size out: v0 the cartridge address
// of the entry of the table at +0x54. Before a level is loaded there is no table: address
// and size are 0.
GAME_FUNCTION(scene_table54_entry) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    const std::uint32_t address_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t size_out = vexo::arg_u32(ctx, 3);
    const std::uint32_t table = vexo::load_u32(rdram, world + level::world::table54);
    if (table == 0) {
        vexo::store_u32(rdram, size_out, 0);
        vexo::store_u32(rdram, address_out, 0);
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t address =
        abi::call(rdram, ctx, chunk_ptr_size_rebased,
                  {table, vexo::load_u32(rdram, world + level::world::table54_base), index, size_out});
    vexo::store_u32(rdram, address_out, address);
    vexo::return_s32(ctx, static_cast<std::int32_t>(address));
}

}  // namespace game
