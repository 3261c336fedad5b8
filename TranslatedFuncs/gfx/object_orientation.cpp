// The orientation an object is drawn with, solved into its record before drawing.

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 object: its orientation (+0x5C) solved anew; v0 the object.
GAME_FUNCTION(obj_orient_and_return) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, obj_orient_solve, {obj + object::orientation, obj});
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

}  // namespace game
