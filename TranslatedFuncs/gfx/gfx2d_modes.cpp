// The 2D render states: images with an environment alpha, flat fills, and the colour
// blend of two colours over a texture. The mode word remembers the last one appended so
// that callers can ask for a state every time they draw.

#include <cstdint>

#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t cycle_type = 0xE3000A01;
constexpr std::uint32_t two_cycle = 0x00100000;
constexpr std::uint32_t one_cycle = 0;
constexpr std::uint32_t texture_on_scaled = 0x80008000;
constexpr std::uint32_t perspective = 0xE3000C00;
constexpr std::uint32_t texture_filter = 0xE3001201;
constexpr std::uint32_t filter_point = 0;
constexpr std::uint32_t filter_bilinear = 0x00002000;
constexpr std::uint32_t blend_combine_w0 = 0xFC509BFF;
constexpr std::uint32_t blend_combine_w1 = 0x3FFDFE38;

// These ids are passed to gfx_set_combine or gfx_set_rendermode, so equal numbers select from
// different tables.
constexpr std::uint32_t combine_image = 27;
constexpr std::uint32_t combine_primitive = 25;
constexpr std::uint32_t rendermode_image = 25;
constexpr std::uint32_t rendermode_translucent = 21;

// The shared tail of the image and blend set-ups; the caller chooses the filter.
void texture_states(std::uint8_t* rdram, std::uint32_t filter) {
    gbi::append(rdram, gbi::texture_on_tile0, texture_on_scaled);
    gbi::append(rdram, gbi::set_tlut_mode, 0);
    gbi::append(rdram, perspective, 0);
    gbi::append(rdram, texture_filter, filter);
}

// Packs three bytes into the top three bytes of a word and leaves the low byte free for alpha:
// bytes 0x10, 0x20, 0x30 give 0x10203000.
std::uint32_t rgb_word(const std::uint8_t* rdram, std::uint32_t rgb) {
    return static_cast<std::uint32_t>(vexo::load_u8(rdram, rgb)) << 24 |
           static_cast<std::uint32_t>(vexo::load_u8(rdram, rgb + 1)) << 16 |
           static_cast<std::uint32_t>(vexo::load_u8(rdram, rgb + 2)) << 8;
}

void append_blend_setup(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t alpha) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, cycle_type, two_cycle);
    gbi::append(rdram, blend_combine_w0, blend_combine_w1);
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_translucent});
    abi::call(rdram, ctx, gfx_cache_reset, {});
    texture_states(rdram, filter_bilinear);
    // Recording the blend mode and alpha lets gfx2d_set_combine skip this set-up on its next call
    // with the same alpha.
    store_u32(rdram, gfx2d::mode_word, gfx2d::mode_blend);
    store_u32(rdram, gfx2d::mode_alpha, alpha);
}

}  // namespace

// a0 alpha.
GAME_FUNCTION(gfx2d_begin) {
    const std::uint32_t alpha = arg_u32(ctx, 0);
    // The mode and alpha are recorded so that gfx2d_begin_cached can skip a repeat set-up.
    store_u32(rdram, gfx2d::mode_word, gfx2d::mode_image);
    store_u32(rdram, gfx2d::mode_alpha, alpha);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, cycle_type, two_cycle);
    abi::call(rdram, ctx, gfx_set_combine, {combine_image});
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_image});
    // Bits of alpha above the low byte land on bits that are already set, so only the low byte has
    // any effect.
    gbi::append(rdram, gbi::set_env_color, alpha | 0xFFFFFF00);
    // Video mode 0 uses point filtering; any other mode uses bilinear.
    const bool point = abi::call(rdram, ctx, video_mode_word, {}) == 0;
    texture_states(rdram, point ? filter_point : filter_bilinear);
}

GAME_FUNCTION(gfx2d_begin_cached) {
    const std::uint32_t alpha = arg_u32(ctx, 0);
    // Example: two calls with alpha 128 in a row append the set-up only once; a different alpha,
    // or any other mode in between, rebuilds it.
    if (load_u32(rdram, gfx2d::mode_word) == gfx2d::mode_image && load_u32(rdram, gfx2d::mode_alpha) == alpha) return;
    abi::call(rdram, ctx, gfx2d_begin, {alpha});
}

GAME_FUNCTION(gfx2d_begin_global_alpha) {
    // The byte is loaded unsigned, so the alpha is 0 to 255.
    abi::call(rdram, ctx, gfx2d_begin, {vexo::load_u8(rdram, gfx2d::global_alpha_byte)});
}

GAME_FUNCTION(gfx2d_fill_begin) {
    // The fill changes the combiner and render mode, so marking no mode makes the next cached
    // image or blend request append a full set-up.
    store_u32(rdram, gfx2d::mode_word, gfx2d::mode_none);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, cycle_type, one_cycle);
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_translucent});
    abi::call(rdram, ctx, gfx_set_combine, {combine_primitive});
}

// a0 primitive RGB, a1 environment RGB, a2 alpha.
GAME_FUNCTION(gfx2d_set_combine) {
    const std::uint32_t prim = arg_u32(ctx, 0);
    const std::uint32_t env = arg_u32(ctx, 1);
    const std::uint32_t alpha = arg_u32(ctx, 2);
    // The set-up is rebuilt only when the last set-up was not a blend or its alpha differs; the
    // two colours below are appended on every call.
    if (load_u32(rdram, gfx2d::mode_word) != gfx2d::mode_blend || load_u32(rdram, gfx2d::mode_alpha) != alpha) {
        append_blend_setup(rdram, ctx, alpha);
    }
    // The environment colour carries the caller's alpha, while the primitive colour is always
    // fully opaque.
    gbi::append(rdram, gbi::set_env_color, rgb_word(rdram, env) | (alpha & 0xFF));
    gbi::append(rdram, gbi::set_prim_color, rgb_word(rdram, prim) | 0xFF);
}

GAME_FUNCTION(gfx2d_set_combine_forced) {
    const std::uint32_t prim = arg_u32(ctx, 0);
    const std::uint32_t env = arg_u32(ctx, 1);
    const std::uint32_t alpha = arg_u32(ctx, 2);
    // After this unconditional set-up, gfx2d_set_combine finds the blend mode with the same alpha,
    // so it appends only the two colours and not a second set-up.
    append_blend_setup(rdram, ctx, alpha);
    abi::call(rdram, ctx, gfx2d_set_combine, {prim, env, alpha});
}

// patchable_function_entry(16) reserves sixteen no-op instructions at the entry; clearing the mode
// word forces the next cached 2D request to append its full set-up.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx2d_reset_state) {
    store_u32(rdram, gfx2d::mode_word, gfx2d::mode_none);
    (void)ctx;
}

// Does nothing beyond its reserved entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx2d_stub) {
    (void)rdram;
    (void)ctx;
}

}  // namespace game
