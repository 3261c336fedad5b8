// The lights of a model draw: the model's light record, or in the view's special mode,
// for highlighted materials, a light pointing from the model to the first large record.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "material_flags.hpp"
#include "model_block_records.hpp"
#include "model_lights_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;

void append_lights(std::uint8_t* rdram, std::uint32_t record) {
    gbi::append(rdram, model_lights::one_light, model_lights::one_light_value);
    gbi::append(rdram, model_lights::load_light_1, record + model_lights::record::directional);
    gbi::append(rdram, model_lights::load_light_2, record + model_lights::record::ambient);
}

bool lit_towards_player(const std::uint8_t* rdram, std::uint32_t material_record) {
    return vexo::load_s32(rdram, gfx_state::mode_word) != 0 &&
           (vexo::load_u32(rdram, material_record + material::flags) & material::flag::highlight) != 0;
}

// The fixed light's direction: from the model's origin towards the first large record.
void aim_fixed_light(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t fixed_matrix) {
    abi::StackFrame frame(ctx, 0x10 + 64 + 16);
    const std::uint32_t matrix = frame.at(0x10);
    const std::uint32_t origin = frame.at(0x10 + 64);
    abi::call(rdram, ctx, game::math_mtx_l2f, {matrix, fixed_matrix});
    abi::call(rdram, ctx, game::math_mtx_get_translation, {matrix, origin});
    const std::uint32_t target = abi::call(rdram, ctx, game::obj_get_34, {bigrec::holder}) + bigrec::pending_pos;

    float d[3];
    for (std::uint32_t axis = 0; axis < 3; ++axis) d[axis] = load_f32(rdram, target + 4 * axis) - load_f32(rdram, origin + 4 * axis);
    vexo::set_fpr_f32(ctx, 12, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    abi::call(rdram, ctx, game::sqrtf, {});
    const float length = vexo::fpr_f32(ctx, 0);
    if (length != 0.0f) {
        const float factor = load_f32(rdram, model_lights::direction_length) / length;
        for (float& component : d) component *= factor;
    }
    const float scale = load_f32(rdram, model_lights::direction_scale);
    const std::uint32_t direction = model_lights::fixed_record + model_lights::record::direction;
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        vexo::store_u8(rdram, direction + axis, static_cast<std::uint8_t>(abi::truncate_to_s32(d[axis] * scale)));
    }
}

}  // namespace

// a0 fixed-point matrix, a1 light record or 0, a2 material record; v0 = 1 when the fixed
// light record was used.
GAME_FUNCTION(gfx_lights) {
    const std::uint32_t fixed_matrix = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 1);
    const std::uint32_t material_record = vexo::arg_u32(ctx, 2);
    if (lit_towards_player(rdram, material_record)) {
        aim_fixed_light(rdram, ctx, fixed_matrix);
        append_lights(rdram, model_lights::fixed_record);
        vexo::return_s32(ctx, 1);
        return;
    }
    if (record != 0) append_lights(rdram, record);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
