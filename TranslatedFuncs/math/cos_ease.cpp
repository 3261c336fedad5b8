// The game's easing curve: a raised cosine over a clamped input.

#include "constants.hpp"
#include "float_call.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

// f12 input; f0 = (offset - cos(x * angle scale)) * gain, x clamped to 0 .. max.
GAME_FUNCTION(math_cos_ease) {
    using namespace math::ease_data;
    float x = vexo::fpr_f32(ctx, 12);
    if (x < 0.0f) x = 0.0f;
    const float max = vexo::load_f32(rdram, max_input);
    if (x > max) x = max;
    const float cosine = math::call_f32(rdram, ctx, cosf, x * vexo::load_f32(rdram, angle_scale));
    vexo::set_fpr_f32(ctx, 0, (vexo::load_f32(rdram, offset) - cosine) * vexo::load_f32(rdram, gain));
}

}  // namespace game
