// Water quads drawn as immediate triangles with an animated, translucent texture.

#include "../gfx/dl_words.hpp"
#include "../gfx/texture_records.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "immediate_material.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "water_records.hpp"
#include "water_triangles.hpp"

namespace game {

namespace {

using vexo::load_u32;

constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t quad_scale = 0x800FB2F4;
constexpr std::uint32_t whole_texture = 0x8000;

constexpr immediate::MaterialTexture water_texture{water::texture_record, water::texture_data, 0x8F955180, 0x15240F80};

// Triangles of a quad in slots 0..3 (slot 3 is B's free corner), by A's shared edge.
struct QuadTriangles {
    std::uint32_t first[3];
    std::uint32_t second[3];
};
constexpr QuadTriangles by_shared_edge[3] = {
    {{0, 1, 2}, {1, 3, 0}},
    {{0, 1, 2}, {2, 3, 0}},
    {{1, 2, 0}, {2, 3, 1}},
};

std::uint32_t tri1(const std::uint32_t (&slots)[3]) {
    return std::uint32_t{gbi::op_tri1} << 24 | gbi::triangle(slots[0], slots[1], slots[2]);
}

// The animation frame: the frame counter slowed by the header's period, wrapped by the
// record's counts. A period or first count of 0 keeps the first frame.
std::uint32_t wrapped_frame(std::uint32_t f, std::uint32_t count) { return count != 0 ? f % count : 0; }

}  // namespace

// a0 camera, a1 non-zero for the textured material: v0 1, or 0 while the texture is not there.
GAME_FUNCTION(view_water_material) {
    const std::uint32_t camera = vexo::arg_u32(ctx, 0);
    const bool textured = vexo::arg_u32(ctx, 1) != 0;
    immediate::LoadedTexture loaded;
    if (!immediate::set_modes(rdram, ctx, textured, water_texture, loaded)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (textured) {
        const std::uint32_t period = vexo::load_u8(rdram, loaded.header + texture::header::rate_divisor);
        const std::uint32_t f = period != 0 ? load_u32(rdram, frame_counter) / period : 0;
        abi::call(rdram, ctx, tex_load_dl,
                  {water_texture.record, loaded.data, wrapped_frame(f, loaded.frame_counts[0]),
                   wrapped_frame(f, loaded.frame_counts[1]), whole_texture, whole_texture, 0, 0, 0});
    }
    immediate::load_projection(rdram, camera);
    vexo::return_s32(ctx, 1);
}

// a0 camera. Each quad loads its own four display vertices into slots 0..3.
GAME_FUNCTION(view_water_draw) {
    const std::uint32_t camera = vexo::arg_u32(ctx, 0);
    const std::int32_t quads = vexo::load_s32(rdram, water::quad_count);
    const float s = vexo::load_f32(rdram, quad_scale);
    for (std::int32_t k = 0; k < quads && k < static_cast<std::int32_t>(water::max_quads); ++k) {
        const std::uint32_t quad = water::quads + water::quad::size * static_cast<std::uint32_t>(k);
        const std::uint32_t surface = water::surface_of(rdram, ctx, load_u32(rdram, quad + water::quad::triangle_a));
        if (vexo::load_u16(rdram, surface + water::surface::texture_id) == 0) continue;
        if (abi::call(rdram, ctx, view_water_material, {camera, load_u32(rdram, water::textures_on)}) == 0) continue;
        {
            abi::StackFrame frame(ctx, math::matrix_bytes);
            abi::call(rdram, ctx, math_mtx_scale, {frame.at(0), math::bits(s), math::bits(s), math::bits(s)});
            abi::call(rdram, ctx, math_mtx_f2l_u, {frame.at(0), water::quad_matrix});
        }
        gbi::append(rdram, gbi::mtx_load_modelview, water::quad_matrix);
        gbi::append(rdram, gbi::vtx(water::display_vertices_per_quad, 0),
                    water::display_vertex(static_cast<std::uint32_t>(k), 0));
        const std::uint32_t code = load_u32(rdram, quad + water::quad::shared_edge);
        if (code >= 3) continue;
        gbi::append(rdram, tri1(by_shared_edge[code].first), 0);
        gbi::append(rdram, tri1(by_shared_edge[code].second), 0);
    }
}

}  // namespace game
