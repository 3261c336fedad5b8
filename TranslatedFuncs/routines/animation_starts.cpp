// Starting an object's animation by index unless the object has its animation locked.

#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 object, a1 animation index, a2 force: v0 = 1 when the animation was requested. A negative
// index is refused; a locked object takes an index only when forced.
GAME_FUNCTION(obj_start_checked) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const bool force = vexo::arg_u32(ctx, 2) != 0;
    if (index < 0 || (!force && (object::flags_of(rdram, obj) & object::flag_anim_locked) != 0)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, obj_set_anim, {obj, static_cast<std::uint32_t>(index)});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
