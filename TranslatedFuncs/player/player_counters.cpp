// Item counters of a player record: whether a class is full, and a pick-up by item id
// through the three pick-up tables.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/class_limits.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::int32_t no_class = -1;
// Ids the character types 1 and 2 cannot take.
constexpr std::uint32_t id_refused_by_type_1 = 1807;
constexpr std::uint32_t id_refused_by_type_2 = 2024;
constexpr std::uint8_t type_1 = 1, type_2 = 2;
constexpr std::uint32_t apply_now = 1;

}  // namespace

// a0 player record, a1 type id: v0 1 when the type's class has no room left (or the type
// counts in no class), 0 otherwise.
GAME_FUNCTION(player_class_full) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t info = abi::call(rdram, ctx, obj_type_info, {vexo::arg_u32(ctx, 1)});
    if (info == 0 || vexo::load_s8(rdram, info + type_desc::info_kind) == no_class) return vexo::return_s32(ctx, 1);
    const std::uint32_t item_class = vexo::load_u8(rdram, info + type_desc::info_kind);
    const std::int32_t limit = item_class < item_class::count ? item_class::limit(rdram, ctx, item_class) : 0;
    const std::int32_t counter = vexo::load_s16(rdram, player + bigrec::counts + 2 * item_class);
    vexo::return_s32(ctx, counter >= limit ? 1 : 0);
}

// a0 player record, a1 item id: the answer of the pick-up table routine that knows the
// id, 1 for an id no table knows, 0 when the player cannot pick anything up.
GAME_FUNCTION(player_try_pickup) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    if (vexo::load_s32(rdram, player + bigrec::value) <= 0 ||
        vexo::load_u32(rdram, player + bigrec::link_saved_record) != 0)
        return vexo::return_s32(ctx, 0);
    const std::uint8_t type = vexo::load_u8(rdram, player + bigrec::char_type);
    if ((id == id_refused_by_type_2 && type == type_2) || (id == id_refused_by_type_1 && type == type_1))
        return vexo::return_s32(ctx, 0);

    if (const std::uint32_t entry = abi::call(rdram, ctx, pickup_find_a, {id}); entry != 0)
        return vexo::return_s32(
            ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, pickup_take_kind, {player, entry, apply_now})));
    if (const std::uint32_t entry = abi::call(rdram, ctx, table24b_find, {id}); entry != 0)
        return vexo::return_s32(ctx, abi::call(rdram, ctx, pickup_take_stock, {player, entry, apply_now}) != 0 ? 1 : 0);
    if (const std::uint32_t entry = abi::call(rdram, ctx, pickup_find_d, {id}); entry != 0)
        return vexo::return_s32(
            ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, pickup_take_life, {player, entry, apply_now})));
    vexo::return_s32(ctx, 1);
}

}  // namespace game
