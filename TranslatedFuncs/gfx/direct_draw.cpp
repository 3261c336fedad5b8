// Direct model draws outside the draw batch: a translucent overlay in one colour, a model
// with a caller's material and render mode, and a model tinted towards a colour through
// the override material and fog mode 3.

#include <initializer_list>

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "material_flags.hpp"
#include "model_block_records.hpp"
#include "model_draw.hpp"
#include "model_instance.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using model_draw::Instance;
using vexo::arg_u32;
using vexo::stack_arg_u32;

// Passing this value in a1 of gfx_draw_model_direct skips gfx_set_rendermode, so the render mode
// already in the list stays in effect.
constexpr std::int32_t no_render_mode = -1;
constexpr std::uint32_t overlay_texture = 0xD7FF0002;
constexpr std::uint32_t overlay_texture_scales = 0x80008000;
constexpr std::uint32_t prim_colour_combine_w0 = 0xFCFFFFFF;
constexpr std::uint32_t prim_colour_combine_w1 = 0xFFFDF6FB;
constexpr std::uint32_t overlay_render_mode = 0x00104E50;
constexpr std::uint32_t overlay_geometry_clear = 0xD9D8FBFB;
// This is ORed with gfx_state::fog_geom to form the w1 of the geometry_keep_all word that
// append_overlay_state writes.
constexpr std::uint32_t geometry_cull_back = 0x00000400;

// prepare_tint ORs these flags into the override material. Nothing in this code clears them, so
// they remain set after the tinted draw.
constexpr std::uint32_t tint_flags = material::flag::flat | material::flag::environment | material::flag::no_fog;
constexpr std::uint32_t tint_fog_mode = 3;
// The selector is (selector index + 1) modulo 18. For example, index 4 gives 5, 17 gives 0, and -1
// gives 0.
constexpr std::int32_t tint_selectors = 18;
constexpr std::uint32_t tint_render_mode = 0x0C184DD8;
constexpr std::uint32_t tint_combiner = 1;
// A part passes only when all three bits are set. For example, a byte of 0x3C passes, while 0x18
// does not.
constexpr std::uint8_t tinted_kinds = 0x38;  // all of these bits of the material's byte +6

// The overlay writes its combiner and render mode directly, so the cached indices no longer match
// the list. Resetting both caches makes the next gfx_set_combine or gfx_set_rendermode call append
// its command rather than skip it as a repeat.
void forget_cached_modes(std::uint8_t* rdram) {
    vexo::store_u32(rdram, gfx_state::combine_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    vexo::store_u32(rdram, gfx_state::rendermode_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
}

// The pipe sync comes first, before the mode words. The primitive colour's w1 carries only the low
// byte of alpha. The render mode takes the shade fog blend word, and the geometry word takes
// fog_geom plus back-face culling.
void append_overlay_state(std::uint8_t* rdram, std::uint32_t alpha) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, gbi::set_tlut_mode, 0);
    gbi::append(rdram, overlay_texture, overlay_texture_scales);
    gbi::append(rdram, gbi::set_prim_color, alpha & 0xFF);
    gbi::append(rdram, prim_colour_combine_w0, prim_colour_combine_w1);
    gbi::append(rdram, gbi::set_rendermode, overlay_render_mode | vexo::load_u32(rdram, gfx_state::fog_blend_shade));
    gbi::append(rdram, overlay_geometry_clear, 0);
    gbi::append(rdram, gbi::geometry_keep_all, vexo::load_u32(rdram, gfx_state::fog_geom) | geometry_cull_back);
}

// The override material blends towards the colour by fog mode 3.
void prepare_tint(std::uint8_t* rdram, std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    // The shared override material and the global fog mode are changed in place. Every later user
    // of them sees these values until something resets them.
    const std::uint32_t record = model_draw::override_material;
    vexo::store_u32(rdram, record + material::flags, vexo::load_u32(rdram, record + material::flags) | tint_flags);
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, record + material::environment + i, 0);
    vexo::store_u8(rdram, record + material::second_alpha, static_cast<std::uint8_t>(alpha));
    vexo::store_u32(rdram, gfx_state::fog_mode, tint_fog_mode);
    const std::uint32_t colour[4] = {red & 0xFF, green & 0xFF, blue & 0xFF, alpha};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Red, green and blue are masked to 0–255, but alpha is stored unmasked. For example, red
        // 0x1FF becomes 255.0, while alpha 0x1FF becomes 511.0.
        vexo::store_f32(rdram, gfx_state::fog_colour + 4 * i, static_cast<float>(static_cast<std::int32_t>(colour[i])));
    }
}

// If the override material fails to set up, nothing is appended. The render mode is appended
// directly, bypassing the cache, while combiner 1 goes through gfx_set_combine and its cache. Each
// part is drawn only if its kind byte has all tinted_kinds bits and its own material sets up.
void draw_tinted(std::uint8_t* rdram, MipsContext* ctx, const Instance& instance, std::int32_t selector) {
    if (!model_draw::set_up_material(rdram, ctx, model_draw::override_material, selector)) return;
    gbi::append(rdram, gbi::set_rendermode, tint_render_mode);
    abi::call(rdram, ctx, game::gfx_set_combine, {tint_combiner});
    model_draw::append_placement(rdram, ctx, instance);
    model_draw::draw_parts(rdram, ctx, instance, [&](std::int32_t, const model_parts::Part& part) {
        return (vexo::load_u8(rdram, part.material + material::part_kind) & tinted_kinds) == tinted_kinds &&
               model_draw::set_up_material(rdram, ctx, part.material, selector);
    });
}

}  // namespace

// a0 alpha, a1 source handle, a2 model handle, a3 matrix; stack: segment-1 flag, (unread),
// segment-2 base.
GAME_FUNCTION(gfx_draw_model_overlay) {
    const std::uint32_t alpha = arg_u32(ctx, 0);
    // The lights field is 0, and stack slot 1 is skipped.
    const Instance instance{arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0), 0,
                            stack_arg_u32(rdram, ctx, 2)};
    // If the list has no room, nothing is appended and the caches are left unchanged.
    if (!model_instance::list_has_room(rdram)) return;
    model_instance::append_matrix(rdram, instance.matrix, instance.segment1_flag);
    // The caches are cleared before the direct words and again after the part lists. The later
    // clear ensures the next indexed combiner and render-mode calls append their commands.
    forget_cached_modes(rdram);
    model_draw::append_segment2(rdram, ctx, instance);
    append_overlay_state(rdram, alpha);
    const std::uint32_t block = model_parts::block_of(rdram, instance.model_handle);
    const std::int32_t parts = model_parts::part_count(rdram, block);
    // Each part's display list is appended as it is, under the single overlay state. The parts'
    // own materials are not set up.
    for (std::int32_t i = 0; i < parts; ++i) {
        model_instance::append_part_list(rdram, ctx, model_parts::part(rdram, ctx, block, i).display_list);
    }
    forget_cached_modes(rdram);
}

// a0 material record, a1 render-mode index or -1, a2 source handle, a3 model handle;
// stack: matrix, segment-1 flag, lights, segment-2 base, image selector.
GAME_FUNCTION(gfx_draw_model_direct) {
    const std::uint32_t material_record = arg_u32(ctx, 0);
    const auto render_mode = static_cast<std::int32_t>(arg_u32(ctx, 1));
    const Instance instance{arg_u32(ctx, 2), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0), stack_arg_u32(rdram, ctx, 1),
                            stack_arg_u32(rdram, ctx, 2), stack_arg_u32(rdram, ctx, 3)};
    const auto selector = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 4));
    if (!model_instance::list_has_room(rdram)) return;
    // The material is set up before the matrix is appended. If setup fails, the list is left
    // without a dangling matrix.
    if (!model_draw::set_up_material(rdram, ctx, material_record, selector)) return;
    model_instance::append_matrix(rdram, instance.matrix, instance.segment1_flag);
    if (render_mode != no_render_mode) {
        // The call goes through gfx_set_rendermode, so it appends nothing when the index equals
        // the cached one.
        abi::call(rdram, ctx, game::gfx_set_rendermode, {static_cast<std::uint32_t>(render_mode)});
    }
    model_draw::append_segment2(rdram, ctx, instance);
    // Every part is accepted, so each part's material setup is left to draw_parts.
    model_draw::draw_parts(rdram, ctx, instance, [](std::int32_t, const model_parts::Part&) { return true; });
}

// a0 source handle, a1 model handle, a3 matrix; stack: segment-1 flag, lights, segment-2
// base, selector index, red, green, blue, alpha.
GAME_FUNCTION(gfx_draw_model_tinted) {
    // a2 is not read; the matrix comes from a3.
    const Instance instance{arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 3), stack_arg_u32(rdram, ctx, 0),
                            stack_arg_u32(rdram, ctx, 1), stack_arg_u32(rdram, ctx, 2)};
    const auto selector_index = static_cast<std::int32_t>(stack_arg_u32(rdram, ctx, 3));
    // The tint state is written before the room check, so the material flags and fog colour change
    // even when nothing is drawn.
    prepare_tint(rdram, stack_arg_u32(rdram, ctx, 4), stack_arg_u32(rdram, ctx, 5), stack_arg_u32(rdram, ctx, 6),
                 stack_arg_u32(rdram, ctx, 7));
    const std::int32_t selector =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(selector_index) + 1) % tint_selectors;
    if (model_instance::list_has_room(rdram)) draw_tinted(rdram, ctx, instance, selector);
    // Fog mode is reset to 0 whether or not the model was drawn, ending the fog mode 3 that
    // prepare_tint set.
    vexo::store_u32(rdram, gfx_state::fog_mode, 0);
}

}  // namespace game
