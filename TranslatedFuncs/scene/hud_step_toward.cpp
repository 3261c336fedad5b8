// Moving an overlay value toward its target by a step, remembering the direction taken.

#include <cstdint>

#include "../math/game_math.hpp"
#include "camera_hud_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a1 value, a2 target, a3 step (f32 bit patterns): f0 the value moved by the step, never past
// the target. An equal value is returned as it is and leaves the direction word alone.
GAME_FUNCTION(hud_step_toward) {
    float value = math::float_arg(ctx, 1);
    const float target = math::float_arg(ctx, 2);
    const float step = math::float_arg(ctx, 3);
    if (value < target) {
        vexo::store_u32(rdram, camera_hud::step_direction, vexo::load_u32(rdram, camera_hud::step_up_direction));
        value += step;
        if (value > target) value = target;
    } else if (value > target) {
        vexo::store_u32(rdram, camera_hud::step_direction, vexo::load_u32(rdram, camera_hud::step_down_direction));
        value -= step;
        if (value < target) value = target;
    }
    math::return_f32(ctx, value);
}

}  // namespace game
