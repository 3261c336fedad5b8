// The model draws: one instance of a model written at once, each part with its own
// material, a given material or the effect material.

#include <initializer_list>

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "model_block_records.hpp"
#include "model_draw.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using model_draw::Instance;
using vexo::arg_u32;
using vexo::stack_arg_u32;

constexpr std::int32_t timed_image = -1;
constexpr std::uint32_t effect_render_mode = 0x0C184F50;
constexpr std::uint32_t effect_combiner = 2;

std::uint32_t part_kind(const std::uint8_t* rdram, const model_parts::Part& part) {
    return vexo::load_u8(rdram, part.material + material::part_kind);
}

}  // namespace

// a0 source handle, a1 model handle, a2 matrix, a3 segment-1 flag; stack: lights,
// segment-2 base, image selector.
GAME_FUNCTION(gfx_draw_model_a) {
    const Instance instance{arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3),
                            stack_arg_u32(rdram, ctx, 0), stack_arg_u32(rdram, ctx, 1)};
    const auto selector = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 2));
    model_draw::draw(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part& part) {
        return model_draw::set_up_material(rdram, ctx, part.material, selector);
    });
}

// a0 source handle, a1 model handle, a2 matrix, a3 segment-1 flag; stack: lights,
// segment-2 base. Every part with the effect material, render mode and combiner.
GAME_FUNCTION(gfx_draw_model_fx) {
    const Instance instance{arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3),
                            stack_arg_u32(rdram, ctx, 0), stack_arg_u32(rdram, ctx, 1)};
    model_draw::draw(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part&) {
        if (!model_draw::set_up_material(rdram, ctx, model_draw::override_material, timed_image)) return false;
        gbi::append(rdram, gbi::set_rendermode, effect_render_mode);
        abi::call(rdram, ctx, game::gfx_set_combine, {effect_combiner});
        return true;
    });
}

// a0 material record, a1 source handle, a2 model handle, a3 matrix; stack: segment-1
// flag, lights, segment-2 base. Every part with the given material.
GAME_FUNCTION(gfx_draw_model_mat) {
    const std::uint32_t material_record = arg_u32(ctx, 0);
    const Instance instance{arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
                            stack_arg_u32(rdram, ctx, 1), stack_arg_u32(rdram, ctx, 2)};
    model_draw::draw(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part&) {
        return model_draw::set_up_material(rdram, ctx, material_record, timed_image);
    });
}

// a0 source handle, a1 model handle, a3 matrix; stack: segment-1 flag, lights, segment-2
// base, selector of the kind-1 parts (the others are timed).
GAME_FUNCTION(gfx_draw_model_sel) {
    const Instance instance{arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
                            stack_arg_u32(rdram, ctx, 1), stack_arg_u32(rdram, ctx, 2)};
    const auto selector = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 3));
    model_draw::draw(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part& part) {
        if ((part_kind(rdram, part) & 3) != 1) return model_draw::set_up_material(rdram, ctx, part.material, timed_image);
        abi::call(rdram, ctx, game::res_set_sync_frames, {1});
        return model_draw::set_up_material(rdram, ctx, part.material, selector);
    });
}

}  // namespace game
