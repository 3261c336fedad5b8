// The floor under a point with a hint: the hint stays while the point is still on it,
// otherwise the full floor search runs.

#include <cstdint>

#include "floor_search.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// A level whose name equals this text never keeps a plain hint when a3 asks for the check.
constexpr std::uint32_t hint_free_level_name = 0x800FAC84;

bool keeps_hint(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t hint, math::Vec3 p, bool check_level) {
    const bool volume = (floor::flags(rdram, hint) & floor::flag_volume) != 0;
    if (check_level) {
        const bool named = abi::call(rdram, ctx, strcmp,
                                     {hint_free_level_name, level::world_record + level::world::scene_name}) == 0;
        if (named && !volume) return false;
    }
    if (!floor::contains_xz(rdram, ctx, hint, p.x, p.z)) return false;
    if (!volume) return true;
    return floor::lower_height(rdram, ctx, hint, p.x, p.z) <= p.y && p.y <= floor::upper_height(rdram, ctx, hint, p.x, p.z);
}

}  // namespace

// a0 hint triangle or 0, a1 point, a2 filter passed to the search, a3 level-name check
// switch: v0 the floor triangle or 0.
GAME_FUNCTION(scene_floor_query) {
    const std::uint32_t hint = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t filter = vexo::arg_u32(ctx, 2);
    if (hint != 0 && keeps_hint(rdram, ctx, hint, math::load_vec3(rdram, point), vexo::arg_u32(ctx, 3) != 0)) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(hint));
        return;
    }
    const std::uint32_t found = abi::call(rdram, ctx, scene_helper_a, {level::world_record, point, filter, hint});
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

}  // namespace game
