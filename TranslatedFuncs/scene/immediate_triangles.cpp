// Weather particles drawn as immediate triangles: each particle turned to face the camera,
// one textured quad of two triangles or one untextured streak triangle.

#include "../gfx/dl_words.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "immediate_material.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;

// view_draw_immediate chooses a textured or untextured material from the weather source's type
// record. It runs view_material through the game's call path to write the modes, texture load and
// projection, then walks the particle array. For each particle it may recompute the width from the
// camera distance. It then builds a fixed-point modelview matrix into the particle's first bytes,
// loads it, and emits either four vertices and two triangles or three vertices and one. The
// particle count comes from the type record, except in emitter mode or without a source. In
// emitter mode every slot is checked and ownerless ones are skipped.
constexpr std::uint32_t weather_source = level::world_record + 0x1D144;
constexpr std::uint32_t weather_mode = level::world_record + 0x1D160;
constexpr std::int32_t mode_around_player = 1;
constexpr std::int32_t mode_emitters = 2;

constexpr std::uint32_t particles = 0x801688C0;
constexpr std::uint32_t particle_count = 64;
constexpr std::uint32_t particle_size = 0x70;
constexpr std::uint32_t particle_position = 0x40;
constexpr std::uint32_t particle_width = 0x4C;
constexpr std::uint32_t particle_height = 0x50;
constexpr std::uint32_t particle_owner = 0x68;

constexpr std::uint32_t shape_vertices = 0x801687F0;
constexpr std::uint32_t wind_a = 0x801688A0;
constexpr std::uint32_t wind_b = 0x801688B0;
constexpr std::uint32_t width_per_distance = 0x800FB2A4;
constexpr std::uint32_t least_width = 0x800FB2A0;

constexpr std::uint32_t object_type = 0x18;
constexpr std::uint32_t descriptor_flags = 0x18;  // u16 of the type record
constexpr std::uint32_t descriptor_count = 0x1A;  // u16
constexpr std::uint32_t descriptor_texture = 0x38;  // s16, -1 untextured
constexpr std::uint32_t width_grows_with_distance = 0x0040;

// Texture record, data word, then env and prim colours in MaterialTexture's order; the colours are
// used only when the texture's format is ci4_ia_palette.
constexpr immediate::MaterialTexture particle_texture{0x80168830, 0x801684F0, 0x000000FF, 0xFFFFFFFF};

std::uint32_t type_of(const std::uint8_t* rdram, std::uint32_t source) { return load_u32(rdram, source + object_type); }

void widen_with_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t camera, std::uint32_t particle) {
    // view_point_distance leaves its float result in f0. The width is that distance times the
    // factor at width_per_distance, raised to least_width when smaller.
    abi::call(rdram, ctx, view_point_distance, {camera, particle + particle_position});
    float width = vexo::fpr_f32(ctx, 0) * vexo::load_f32(rdram, width_per_distance);
    const float least = vexo::load_f32(rdram, least_width);
    if (width < least) width = least;
    vexo::store_f32(rdram, particle + particle_width, width);
}

// The particle's matrix: its size, turned to the camera, tilted by the wind, at its position.
void place(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t camera, std::uint32_t particle) {
    // Two matrix-sized scratch areas on the emulated stack: the scale matrix, then the matrix that
    // the later steps build and edit in place.
    abi::StackFrame frame(ctx, 2 * math::matrix_bytes);
    const std::uint32_t sized = frame.at(0);
    const std::uint32_t turned = frame.at(math::matrix_bytes);
    abi::call(rdram, ctx, math_mtx_scale,
              {sized, load_u32(rdram, particle + particle_width), load_u32(rdram, particle + particle_height),
               math::bits(1.0f)});
    // The scaled matrix and the camera's yaw matrix go into turned. The wind rotations, each with
    // its angle negated, and the translation then act on turned.
    abi::call(rdram, ctx, math_mtx_build_b, {turned, sized, camera + camera::yaw_matrix});
    abi::call(rdram, ctx, math_mtx_postrotate_z, {turned, math::bits(-vexo::load_f32(rdram, wind_a))});
    abi::call(rdram, ctx, math_mtx_postrotate_x, {turned, math::bits(-vexo::load_f32(rdram, wind_b))});
    const std::uint32_t at = particle + particle_position;
    abi::call(rdram, ctx, math_mtx_translate, {turned, load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8)});
    // The result is written in fixed point at the particle's own address, which the draw loop then
    // loads as the modelview matrix.
    abi::call(rdram, ctx, math_mtx_f2l_u, {turned, particle});
}

}  // namespace

// a0 camera, a1 non-zero for the textured material: v0 1, or 0 while the texture is not there.
GAME_FUNCTION(view_material) {
    const std::uint32_t camera = vexo::arg_u32(ctx, 0);
    const bool textured = vexo::arg_u32(ctx, 1) != 0;
    immediate::LoadedTexture loaded;
    // Failure means the texture data is not there; v0 0 then makes view_draw_immediate return
    // without drawing.
    if (!immediate::set_modes(rdram, ctx, textured, particle_texture, loaded)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (textured) {
        // Loads the texture with its width and height from header bytes 2 and 3 through
        // immediate::load_size.
        abi::call(rdram, ctx, tex_load_dl,
                  {particle_texture.record, loaded.data, 0, 0, immediate::load_size(rdram, loaded, 2),
                   immediate::load_size(rdram, loaded, 3), 1, 1, 0});
    }
    immediate::load_projection(rdram, camera);
    vexo::return_s32(ctx, 1);
}

// a0 camera.
GAME_FUNCTION(view_draw_immediate) {
    const std::uint32_t camera = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = load_u32(rdram, weather_source);
    // Without a weather source the material is untextured; with one, a texture field of -1 in its
    // type record also means untextured.
    const bool textured = source != 0 && vexo::load_s16(rdram, type_of(rdram, source) + descriptor_texture) != -1;
    // Called through the game's call path, so view_material's v0 is the value tested here.
    if (abi::call(rdram, ctx, view_material, {camera, textured ? 1u : 0u}) == 0) return;
    // Nothing is drawn when obj_get_34 returns 0, though the material has already been written.
    if (abi::call(rdram, ctx, obj_get_34, {bigrec::holder}) == 0) return;

    const std::int32_t mode = vexo::load_s32(rdram, weather_mode);
    // Emitter mode, or no source, checks all 64 slots. Otherwise the type's count is used, capped
    // at 64: a count of 100 draws 64 slots, and a count of 10 draws the first 10.
    std::uint32_t n = particle_count;
    if (mode != mode_emitters && source != 0) {
        n = vexo::load_u16(rdram, type_of(rdram, source) + descriptor_count);
        if (n > particle_count) n = particle_count;
    }
    // With a source, flag 0x40 of its type decides widening; without one, only the around-player
    // mode widens.
    const bool widen = source != 0
                           ? (vexo::load_u16(rdram, type_of(rdram, source) + descriptor_flags) & width_grows_with_distance) != 0
                           : mode == mode_around_player;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t particle = particles + particle_size * i;
        // Only emitter mode skips slots, and only those with no owner.
        if (mode == mode_emitters && load_u32(rdram, particle + particle_owner) == 0) continue;
        if (widen) widen_with_distance(rdram, ctx, camera, particle);
        place(rdram, ctx, camera, particle);
        gbi::append(rdram, gbi::mtx_load_modelview, particle);
        if (textured) {
            // Textured: four vertices, split along the 0-2 diagonal into triangles 0,1,2 and
            // 2,3,0.
            gbi::append(rdram, gbi::vtx(4, 0), shape_vertices);
            gbi::append(rdram, std::uint32_t{gbi::op_tri1} << 24 | gbi::triangle(0, 1, 2), 0);
            gbi::append(rdram, std::uint32_t{gbi::op_tri1} << 24 | gbi::triangle(2, 3, 0), 0);
        } else {
            // Untextured: only the first three vertices, as one triangle.
            gbi::append(rdram, gbi::vtx(3, 0), shape_vertices);
            gbi::append(rdram, std::uint32_t{gbi::op_tri1} << 24 | gbi::triangle(0, 1, 2), 0);
        }
    }
}

}  // namespace game
