// Setting, selecting and resetting the graphics state words: the view's mode word, the
// material flag masks, the fog words, the colour and alpha overrides and the frame
// totals.

#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::store_u32;

constexpr std::uint32_t set_rgb_dither = 0xE3001801;  // G_SETOTHERMODE_H, shift 6, 2 bits
// Written in place of the caller's value whenever the view's mode word is nonzero.
constexpr std::uint32_t dither_noise = 0x80;

// Stores only the low byte of the argument register.
void store_byte_arg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr, unsigned arg) {
    vexo::store_u8(rdram, addr, static_cast<std::uint8_t>(arg_u32(ctx, arg)));
}

bool fog_requested(const std::uint8_t* rdram) {
    // Fog is on when either the fog switch or the view's mode word is nonzero.
    return vexo::load_u32(rdram, gfx_state::fog_switch) != 0 || vexo::load_u32(rdram, gfx_state::mode_word) != 0;
}

}  // namespace

GAME_FUNCTION(gfx_frame_reset) {
    // Resets the state caches and the two masks, then zeroes the frame totals that append_quad
    // adds to.
    game::gfx_cache_reset(rdram, ctx);
    game::gfx_mask_and_reset(rdram, ctx);
    game::gfx_mask_or_reset(rdram, ctx);
    store_u32(rdram, gfx_state::frame_tris, 0);
    store_u32(rdram, gfx_state::frame_verts, 0);
}

// The bodies below are shorter than the 12-byte redirect the mod system writes over an
// entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_cache_reset) {
    // Both caches become -1 (no index cached), and -1 is also returned.
    store_u32(rdram, gfx_state::rendermode_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    store_u32(rdram, gfx_state::combine_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    vexo::return_s32(ctx, gfx_state::none_cached);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_mask_and_reset) {
    // An all-ones AND mask clears no material flag bits.
    store_u32(rdram, gfx_state::mask_and, 0xFFFFFFFF);
    vexo::return_s32(ctx, -1);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_mask_or_reset) {
    // An OR mask of 0 sets no material flag bits.
    store_u32(rdram, gfx_state::mask_or, 0);
}

GAME_FUNCTION(gfx_fog_select) {
    const bool on = fog_requested(rdram);
    // With fog off, no fog geometry flag is set and both blender words pass through.
    store_u32(rdram, gfx_state::fog_geom, on ? gfx_state::fog_on_geom : 0);
    store_u32(rdram, gfx_state::fog_blend_prim, on ? gfx_state::blend_fog_prim : gfx_state::blend_pass);
    const std::uint32_t shade = on ? gfx_state::blend_fog_shade : gfx_state::blend_pass;
    store_u32(rdram, gfx_state::fog_blend_shade, shade);
    // The shade-alpha blender word is also returned.
    vexo::return_s32(ctx, static_cast<std::int32_t>(shade));
}

GAME_FUNCTION(gfx_set_rgb_dither) {
    // A nonzero mode word overrides the caller's dither value.
    const bool special = vexo::load_u32(rdram, gfx_state::mode_word) != 0;
    gbi::append(rdram, set_rgb_dither, special ? dither_noise : arg_u32(ctx, 0));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_set_mode_word) {
    store_u32(rdram, gfx_state::mode_word, arg_u32(ctx, 0));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_state_word) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, gfx_state::mode_word));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_set_mask_and) {
    store_u32(rdram, gfx_state::mask_and, arg_u32(ctx, 0));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_set_mask_or) {
    store_u32(rdram, gfx_state::mask_or, arg_u32(ctx, 0));
}

// Green arrives in a3 and blue in a2.
GAME_FUNCTION(gfx_set_colour_override) {
    store_byte_arg(rdram, ctx, gfx_state::colour_override_on, 0);
    store_byte_arg(rdram, ctx, gfx_state::colour_override_red, 1);
    store_byte_arg(rdram, ctx, gfx_state::colour_override_green, 3);
    store_byte_arg(rdram, ctx, gfx_state::colour_override_blue, 2);
}

GAME_FUNCTION(gfx_set_alpha_override) {
    // a0 is the override switch and a1 the alpha, each stored as a byte.
    store_byte_arg(rdram, ctx, gfx_state::alpha_override_on, 0);
    store_byte_arg(rdram, ctx, gfx_state::alpha_override, 1);
}

}  // namespace game
