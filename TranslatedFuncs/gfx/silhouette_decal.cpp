// The silhouette decal: a quad mesh that lies on the ground under an object, flattened
// along the eye-to-object direction and textured with the silhouette image (in one piece,
// or in four strips for the large image); the texture load it uses; and the mesh and image
// buffer allocated at start-up.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "silhouette_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_f32;
using vexo::load_u32;
namespace sil = silhouette;

// Floats read at draw time: the length the eye-to-object direction is scaled to, the numerator
// that k is divided into, and the factor the lift is multiplied by.
constexpr std::uint32_t direction_length = 0x800FA0EC;
constexpr std::uint32_t scale_numerator = 0x800FA0F0;
constexpr std::uint32_t lift_factor = 0x800FA0F4;

constexpr std::uint32_t small_image_bytes = 0x103F;  // 64 x 64 bytes and the alignment slack
constexpr std::uint32_t large_image_bytes = 0x403F;  // 128 x 128
// Each strip of the large image starts strip_bytes after the one before. Four strips make 0x4000
// bytes, the large buffer less its slack.
constexpr std::uint32_t strip_bytes = 0x1000;
constexpr std::uint32_t strips = 4;

constexpr std::uint32_t load_mesh = 0x01014028;  // G_VTX of the 20 vertices into slots 0-19
constexpr std::uint32_t texture_on = 0xD7FF0002;
constexpr std::uint32_t texture_scale = 0x80008000;
constexpr std::uint32_t one_cycle = 0xE3000A01;
constexpr std::uint32_t cycle_one = 0;
constexpr std::uint32_t cycle_two = 0x100000;
constexpr std::uint32_t decal_rendermode = 0x00404E50;
constexpr std::uint32_t decal_combine_w0 = 0xFC11FE23;
constexpr std::uint32_t decal_combine_w1 = 0xFFFFF3F9;
constexpr std::uint32_t half_alpha = 0x80;
// Each of these first words is appended with a second word of 0. The small image uses one pair,
// and each strip uses its own pair.
constexpr std::uint32_t small_quad[2] = {0x05000402, 0x05020406};
constexpr std::uint32_t strip_quads[strips][2] = {
    {0x05080C0A, 0x050A0C0E}, {0x05101412, 0x05121416}, {0x05181C1A, 0x051A1C1E}, {0x05202422, 0x05222426}};

struct MeshVertex {
    std::int16_t x, y, s, t;
};

// Vertices 0-3 are the corners of a quad 20 wide and 20 high, with s and t running from 0 to
// 0x1000. From vertex 4 on, vertices form left/right pairs, and each group of four is one strip 5
// units high with t 0 at its top and 0x800 at its bottom. k = 2 (vertex 6) gives x -10, y (4 >> 2)
// * 5 - 20 = -15, s 0 and t 0x800.
MeshVertex mesh_vertex(std::uint32_t i) {
    if (i < 4) {
        const bool right = (i & 1) != 0;
        const bool lower = i >= 2;
        return {static_cast<std::int16_t>(right ? 10 : -10), static_cast<std::int16_t>(lower ? 0 : -20),
                static_cast<std::int16_t>(right ? 0x1000 : 0), static_cast<std::int16_t>(lower ? 0x1000 : 0)};
    }
    const std::uint32_t k = i - 4;
    const bool odd = (k & 1) != 0;
    return {static_cast<std::int16_t>(odd ? 10 : -10), static_cast<std::int16_t>(((k + 2) >> 2) * 5 - 20),
            static_cast<std::int16_t>(odd ? 0x2000 : 0), static_cast<std::int16_t>(((k + 2) & 2) != 0 ? 0 : 0x800)};
}

// Writes mesh_vertices vertices from `at`, each with z 0 and an all-ones colour word.
void write_mesh(std::uint8_t* rdram, std::uint32_t at) {
    for (std::uint32_t i = 0; i < sil::mesh_vertices; ++i) {
        const MeshVertex v = mesh_vertex(i);
        const std::uint32_t p = at + sil::vertex_bytes * i;
        vexo::store_u16(rdram, p + sil::vertex::x, static_cast<std::uint16_t>(v.x));
        vexo::store_u16(rdram, p + sil::vertex::y, static_cast<std::uint16_t>(v.y));
        vexo::store_u16(rdram, p + sil::vertex::z, 0);
        vexo::store_u16(rdram, p + sil::vertex::s, static_cast<std::uint16_t>(v.s));
        vexo::store_u16(rdram, p + sil::vertex::t, static_cast<std::uint16_t>(v.t));
        vexo::store_u32(rdram, p + sil::vertex::colour, 0xFFFFFFFF);
    }
}

// The model-view matrix that lays the mesh flat on the ground along the eye-to-object
// direction, converted into `unit`.
void decal_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t unit, math::Vec3 pos, math::Vec3 eye, float k,
                  float lift) {
    // When the eye and the object coincide, d stays the zero vector rather than being divided by a
    // zero length.
    math::Vec3 d{pos.x - eye.x, pos.y - eye.y, pos.z - eye.z};
    const float length = math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z);
    if (length != 0.0f) {
        const float f = load_f32(rdram, direction_length) / length;
        d = {d.x * f, d.y * f, d.z * f};
    }
    constexpr std::uint32_t m = 64;
    // Nine 64-byte matrices and the direction vector share one frame past a 0x10-byte area. The
    // names below are their offsets in order.
    abi::StackFrame frame(ctx, 0x10 + 9 * m + math::vec3_bytes + 4);
    const std::uint32_t a = frame.at(0x10), t1 = a + m, s = t1 + m, m1 = s + m, m2 = m1 + m, t2 = m2 + m,
                        m3 = t2 + m, p = m3 + m, m4 = p + m, dir = m4 + m;
    math::store_vec3(rdram, dir, d);
    abi::call(rdram, ctx, game::math_mtx_from_dir_b, {a, dir});
    abi::call(rdram, ctx, game::math_mtx_translation, {t1, math::bits(pos.x), math::bits(pos.y), math::bits(pos.z)});
    // The mesh scale is scale_numerator / k, so a larger k makes the decal smaller.
    const float scale = load_f32(rdram, scale_numerator) / k;
    abi::call(rdram, ctx, game::math_mtx_scale, {s, math::bits(scale), math::bits(scale), math::bits(scale)});
    // The products are taken in this sequence: s with t1, then a with that, then the lift
    // translation t2 with that, then the result with the projection p. p is built from the unit
    // direction and the plane height pos.y.
    abi::call(rdram, ctx, game::math_mtx_mul, {m1, s, t1});
    abi::call(rdram, ctx, game::math_mtx_mul, {m2, a, m1});
    abi::call(rdram, ctx, game::math_mtx_translation, {t2, 0, math::bits(load_f32(rdram, lift_factor) * lift), 0});
    abi::call(rdram, ctx, game::math_mtx_mul, {m3, t2, m2});
    abi::call(rdram, ctx, game::math_mtx_plane_project_y, {p, dir, math::bits(pos.y)});
    abi::call(rdram, ctx, game::math_mtx_mul, {m4, m3, p});
    abi::call(rdram, ctx, game::math_mtx_op_b, {m4});
    abi::call(rdram, ctx, game::math_mtx_f2l_u, {m4, unit});
}

// Both cache words are set to none_cached because the commands below set the combine and render
// mode directly, bypassing those caches.
void forget_cached_modes(std::uint8_t* rdram) {
    vexo::store_u32(rdram, gfx_state::combine_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
    vexo::store_u32(rdram, gfx_state::rendermode_cache, static_cast<std::uint32_t>(gfx_state::none_cached));
}

void load_texture(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t log_w, std::uint32_t log_h) {
    abi::call(rdram, ctx, game::gfx_load_texture_c, {image, log_w, log_h});
}

}  // namespace

// a0 image, a1 object position, a2 eye point; stack: image scale k, lift (floats),
// large-image flag. Nothing is drawn without the mesh or a matrix unit.
GAME_FUNCTION(gfx_draw_immediate) {
    const std::uint32_t image = vexo::arg_u32(ctx, 0);
    const math::Vec3 pos = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const math::Vec3 eye = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const float k = math::stack_float_arg(rdram, ctx, 0);
    const float lift = math::stack_float_arg(rdram, ctx, 1);
    const bool large = vexo::stack_arg_u32(rdram, ctx, 2) != 0;
    const std::uint32_t mesh_handle = load_u32(rdram, sil::mesh_handle);
    // The draw needs both the mesh block and a matrix unit from the pool. A missing one returns
    // before any command is appended.
    if (mesh_handle == 0) return;
    const std::uint32_t unit = abi::call(rdram, ctx, game::gfx_mtx_take, {sil::matrix_pool, 1});
    if (unit == 0) return;
    decal_matrix(rdram, ctx, unit, pos, eye, k, lift);

    forget_cached_modes(rdram);
    // The matrix, texture, colour and mode commands go in ahead of any texture load. The cycle
    // word set here to cycle_one is set to cycle_two after the last quad.
    gbi::append(rdram, gbi::mtx_load_modelview, unit);
    gbi::append(rdram, texture_on, texture_scale);
    gbi::append(rdram, gbi::set_prim_color, half_alpha);
    gbi::append(rdram, gbi::set_env_color, half_alpha);
    gbi::append(rdram, one_cycle, cycle_one);
    gbi::append(rdram, gbi::set_rendermode, decal_rendermode);
    gbi::append(rdram, decal_combine_w0, decal_combine_w1);
    const std::uint32_t mesh = load_u32(rdram, mesh_handle);
    // The small image is one 64 x 64 texture (log sizes 6, 6) drawn as one quad pair. The large
    // image is four 128 x 32 strips (log sizes 7, 5), each loaded before its own quads, and the
    // mesh is loaded once, with the first strip.
    if (!large) {
        load_texture(rdram, ctx, image, 6, 6);
        gbi::append(rdram, gbi::rdp_pipe_sync, 0);
        gbi::append(rdram, load_mesh, mesh);
        for (std::uint32_t w0 : small_quad) gbi::append(rdram, w0, 0);
    } else {
        gbi::append(rdram, gbi::rdp_pipe_sync, 0);
        for (std::uint32_t i = 0; i < strips; ++i) {
            load_texture(rdram, ctx, image + strip_bytes * i, 7, 5);
            gbi::append(rdram, gbi::rdp_pipe_sync, 0);
            if (i == 0) gbi::append(rdram, load_mesh, mesh);
            for (std::uint32_t w0 : strip_quads[i]) gbi::append(rdram, w0, 0);
            // The last strip gets no sync here because the closing sync follows the loop.
            if (i + 1 < strips) gbi::append(rdram, gbi::rdp_pipe_sync, 0);
        }
    }
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, one_cycle, cycle_two);
}

// a0 8-bit image, a1 log2 of its width, a2 log2 of its height: the image loaded as a
// texture on tile 0.
GAME_FUNCTION(gfx_load_texture_c) {
    const std::uint32_t log_w = vexo::arg_u32(ctx, 1);
    const std::uint32_t log_h = vexo::arg_u32(ctx, 2);
    // Width and height are powers of two, and the shift counts are kept to 0-31.
    const std::uint32_t w = 1u << (log_w & 31);
    const std::uint32_t h = 1u << (log_h & 31);
    const std::uint32_t masks = ((log_w & 0xF) << 4) | ((log_h & 0xF) << 14);
    // An 8-bit line of w texels is w / 8 64-bit words, and dxt is (0x7FF + words) / words. A width
    // of 64 gives 8 words and (2047 + 8) / 8 = 256. A width under 8 makes words 0, and dxt is then
    // 0x800.
    const std::uint32_t words_per_line = w / 8;
    const std::uint32_t dxt = words_per_line != 0 ? (0x7FF + words_per_line) / words_per_line : 0x800;
    // Texels are counted in pairs, rounded up, and capped at 0x800. 64 x 64 and 128 x 32 both give
    // exactly 2048.
    std::uint32_t texels = (w * h + 1) >> 1;
    if (texels > 0x800) texels = 0x800;
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, 0xFD700000, vexo::arg_u32(ctx, 0));
    gbi::append(rdram, 0xF5700000, 0x07080200 | masks);
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_block, 0x07000000 | ((texels - 1) << 12) | dxt);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    // The line width in 64-bit words, (w + 7) / 8, is kept to 9 bits; a width of 64 gives 8.
    gbi::append(rdram, 0xF5680000 | ((((w + 7) >> 3) & 0x1FF) << 9), 0x00080200 | masks);
    // Tile size in quarter pixels: (w - 1) * 4 in the upper field and (h - 1) * 4 in the lower. A
    // 64 x 64 image gives 252 and 252.
    gbi::append(rdram, gbi::set_tile_size, (((w - 1) * 4) << 12) | ((h - 1) * 4));
    gbi::append(rdram, gbi::set_tlut_mode, 0);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
}

// a0 world record: the silhouette mesh written into a new block and the image buffer
// allocated. A block the heap cannot give leaves its handle 0, which the silhouette draws
// take as "not available".
GAME_FUNCTION(gfx_silhouette_init) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    // The mesh handle is stored even when it is 0. The vertices are written through the pointer
    // word the handle holds.
    const std::uint32_t mesh = abi::call(rdram, ctx, game::mem_alloc_block,
                                         {sil::mesh_vertices * sil::vertex_bytes, sil::mesh_alloc_flags, sil::mesh_tag});
    vexo::store_u32(rdram, world + sil::world_mesh_handle, mesh);
    if (mesh != 0) write_mesh(rdram, load_u32(rdram, mesh));
    // The buffer size follows the memory size: the small image buffer when util_mem_size equals
    // small_memory, otherwise the large one. The image handle is stored either way.
    const bool small = abi::call(rdram, ctx, game::util_mem_size, {}) == sil::small_memory;
    const std::uint32_t image = abi::call(rdram, ctx, game::mem_alloc_block,
                                          {small ? small_image_bytes : large_image_bytes, sil::mesh_alloc_flags, sil::image_tag});
    vexo::store_u32(rdram, world + sil::world_image_handle, image);
}

}  // namespace game
