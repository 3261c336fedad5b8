// Starting an object's animation by index unless the object has its animation locked, by
// id, and by a weighted pick among candidate ids that the object's model has.

#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "../world/weighted_choice_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 object, a1 animation index, a2 force: v0 = 1 when the animation was requested. A negative
// index is refused; a locked object takes an index only when forced.
GAME_FUNCTION(obj_start_checked) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const bool force = vexo::arg_u32(ctx, 2) != 0;
    if (index < 0 || (!force && (object::flags_of(rdram, obj) & object::flag_blending) != 0)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, obj_set_anim, {obj, static_cast<std::uint32_t>(index)});
    vexo::return_s32(ctx, 1);
}

// a0 object, a1 animation id, a2 force: v0 = 1 when an animation with the id was requested.
GAME_FUNCTION(obj_lookup_and_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t force = vexo::arg_u32(ctx, 2);
    const std::uint32_t index = abi::call(rdram, ctx, obj_anim_pick, {obj, id, 0xFFFFFFFFu});
    if (static_cast<std::int32_t>(index) == -1) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, obj_start_checked, {obj, index, force})));
}

// a0 object, a1 candidate list ({s16 id, s16 weight} entries ended by the id -1), a2 index
// to leave out in each lookup: v0 = an id the model has, drawn by the weights, or -1.
GAME_FUNCTION(obj_pick_anim_id) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t left_out = vexo::arg_u32(ctx, 2);
    abi::StackFrame frame(ctx, wchoice::size);
    const std::uint32_t list = frame.at(0);
    abi::call(rdram, ctx, wchoice_clear, {list});
    for (std::uint32_t entry = vexo::arg_u32(ctx, 1);; entry += 4) {
        const std::int16_t id = vexo::load_s16(rdram, entry);
        if (id == -1) break;
        const auto as_word = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
        if (static_cast<std::int32_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, as_word, left_out})) != -1)
            abi::call(rdram, ctx, wchoice_add,
                      {list, as_word,
                       static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, entry + 2)))});
    }
    vexo::return_s32(ctx, static_cast<std::int16_t>(abi::call(rdram, ctx, wchoice_pick, {list})));
}

}  // namespace game
