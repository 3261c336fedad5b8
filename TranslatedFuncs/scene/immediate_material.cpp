// Material modes of the immediate triangles.

#include "immediate_material.hpp"

#include "../gfx/dl_words.hpp"
#include "../gfx/texture_records.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::immediate {

namespace {

// Writes the material for immediate triangles in a fixed order. It starts with a pipe sync and a
// graphics cache reset. The untextured path then sets its render mode, shade combiner and geometry
// modes. The textured path sets geometry, cycle and perspective modes, fetches the texture, reads
// its header and picks a combiner by format. The fetched data address is stored in the drawer's
// word even when it is zero. A zero address stops set-up before the combiner and render mode.
// load_size reads the header that set_modes recorded, so it is used only after a textured set-up
// succeeds.
constexpr std::uint32_t frame_buffer_index = 0x80104E6C;

constexpr std::uint32_t clear_lighting_and_culling = 0xD9F8FB7F;  // clears 0x070480
constexpr std::uint32_t shading_and_smooth_shading = 0x00200004;
constexpr std::uint32_t one_cycle_w0 = 0xE3000A01;
constexpr std::uint32_t perspective_texture_w0 = 0xE3000C00;
constexpr std::uint32_t perspective_texture_w1 = 0x00080000;
constexpr std::uint32_t mtx_load_projection = 0xDA380007;

constexpr std::uint32_t palette_combiner = 40;     // formats 0 and 1
constexpr std::uint32_t intensity_combiner = 41;   // format 3
constexpr std::uint32_t shade_combiner = 28;       // untextured
constexpr std::uint32_t textured_rendermode = 13;
constexpr std::uint32_t untextured_rendermode = 2;
constexpr std::uint32_t texture_record_bytes = 16;

void geometry_modes(std::uint8_t* rdram) {
    gbi::append(rdram, clear_lighting_and_culling, 0);
    gbi::append(rdram, gbi::geometry_keep_all, shading_and_smooth_shading);
}

}  // namespace

bool set_modes(std::uint8_t* rdram, MipsContext* ctx, bool textured, const MaterialTexture& texture,
               LoadedTexture& loaded) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    abi::call(rdram, ctx, gfx_cache_reset, {});
    if (!textured) {
        abi::call(rdram, ctx, gfx_set_rendermode, {untextured_rendermode});
        abi::call(rdram, ctx, gfx_set_combine, {shade_combiner});
        geometry_modes(rdram);
        return true;
    }
    geometry_modes(rdram);
    gbi::append(rdram, one_cycle_w0, 0);
    gbi::append(rdram, perspective_texture_w0, perspective_texture_w1);
    abi::call(rdram, ctx, tex_cache_reset, {});
    loaded.data = abi::call(rdram, ctx, tex_res_get, {texture.record, 0xFFFFFFFFu});
    vexo::store_u32(rdram, texture.data_word, loaded.data);
    // Returning here leaves the geometry, cycle and perspective modes written but no combiner or
    // render mode for the texture.
    if (loaded.data == 0) return false;

    // 16 bytes of emulated stack receive the record that tex_read_header fills.
    abi::StackFrame frame(ctx, texture_record_bytes);
    abi::call(rdram, ctx, tex_read_header, {loaded.data, frame.at(0)});
    loaded.frame_counts[0] = vexo::load_u32(rdram, frame.at(texture::info::images));
    loaded.frame_counts[1] = vexo::load_u32(rdram, frame.at(texture::info::palettes));
    loaded.header = vexo::load_u32(rdram, frame.at(texture::info::header));
    const std::uint8_t format = vexo::load_u8(rdram, loaded.header + texture::header::format);
    // Formats below rgba32 take the palette combiner. ci4_ia_palette takes the intensity combiner
    // plus the drawer's env and prim colours. Any other format keeps whatever combiner was set
    // before.
    if (format < texture::rgba32) {
        abi::call(rdram, ctx, gfx_set_combine, {palette_combiner});
    } else if (format == texture::ci4_ia_palette) {
        abi::call(rdram, ctx, gfx_set_combine, {intensity_combiner});
        gbi::append(rdram, gbi::set_env_color, texture.env_colour);
        gbi::append(rdram, gbi::set_prim_color, texture.prim_colour);
    }
    abi::call(rdram, ctx, gfx_set_rendermode, {textured_rendermode});
    return true;
}

std::uint32_t load_size(const std::uint8_t* rdram, const LoadedTexture& loaded, std::uint32_t byte) {
    // The shift is the byte plus 6, wrapped at 31: a byte of 0 gives 64, and a byte of 2 gives
    // 256.
    return 1u << ((vexo::load_u8(rdram, loaded.header + byte) + 6u) & 31u);
}

void load_projection(std::uint8_t* rdram, std::uint32_t camera) {
    // The index picks which fixed matrix of the camera to load, one fixed_matrix_size further per
    // step; it is used as given, while layer_draw masks its copy with 1.
    const std::uint32_t half = vexo::load_u32(rdram, frame_buffer_index);
    gbi::append(rdram, mtx_load_projection, camera + camera::fixed_view_projection + camera::fixed_matrix_size * half);
}

}  // namespace game::immediate
