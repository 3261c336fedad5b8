// Drawing with textures at fixed addresses: a small alpha-faded intensity shape under a
// matrix, and the set-up of a reflection-mapped intensity texture.

#include <cstdint>

#include "../support/abi.hpp"
#include "dl_count.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t shape_image = 0x80103920;    // 16 x 16, 8-bit intensity
constexpr std::uint32_t shape_list = 0x80103698;
constexpr std::uint32_t shape_list_alt = 0x80103720;
constexpr std::uint32_t reflection_image = 0x00448AC0;  // 32 x 32, 4-bit intensity
constexpr std::uint32_t reflection_rendermode = 29;
constexpr std::uint32_t reflection_geometry = 0x00260404;  // shade, cull back, lighting, texture gen, smooth
constexpr std::uint32_t white = 0xFFFFFF00;

}  // namespace

// a0 matrix, a1 0 for the first list, a2 alpha.
GAME_FUNCTION(gfx_load_texture) {
    const std::uint32_t list = vexo::arg_u32(ctx, 1) == 0 ? shape_list : shape_list_alt;
    gbi::append_intensity_16x16_load(rdram, shape_image);
    gbi::append(rdram, gbi::set_prim_color, white | (vexo::arg_u32(ctx, 2) & 0xFF));
    gbi::append(rdram, gbi::mtx_load_modelview, vexo::arg_u32(ctx, 0));
    gbi::append(rdram, gbi::call_dl, list);
    gfx_counting::count_drawn_list(rdram, ctx, list);
    // The list sets its own combiner and render mode.
    vexo::store_u32(rdram, gfx_state::rendermode_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    vexo::store_u32(rdram, gfx_state::combine_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    abi::call(rdram, ctx, game::tex_cache_reset, {});
}

GAME_FUNCTION(gfx_load_texture_b) {
    abi::call(rdram, ctx, game::tex_cache_reset, {});
    gbi::append(rdram, 0xFD900000, reflection_image);
    gbi::append(rdram, 0xF5900000, 0x07014050);
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_block, 0x070FF400);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, 0xF5800400, 0x00014050);
    gbi::append(rdram, gbi::set_tile_size, 0x0007C07C);
    gbi::append(rdram, gbi::texture_on_tile0, 0x08000800);
    gbi::append(rdram, gbi::set_tlut_mode, 0);
    gbi::append(rdram, gbi::geometry_keep_all, reflection_geometry | vexo::load_u32(rdram, gfx_state::fog_geom));
    abi::call(rdram, ctx, game::gfx_set_rendermode, {reflection_rendermode});
}

}  // namespace game
