// Ground marks: placing them against a surface, drawing the visible ones (retiring the
// others) and dropping an owner's marks; and one quad drawn with a caller's matrix.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx_state_records.hpp"
#include "ground_mark_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gm = ground_mark;

inline constexpr std::uint32_t normal_length = 0x800F1FC0;  // f32
inline constexpr std::uint32_t lift = 0x800F1FC4;           // f32: offset along the normal
inline constexpr std::uint32_t quad_scale = 0x800F1FC8;     // f32
// Passed raw to math_mtx_prerotate_x, so the matrix is turned a quarter turn about x.
inline constexpr std::uint32_t quarter_turn = 0x3FC90FDC;   // 1.5707964 as float bits

// The primitive colour of the ordinary marks; faint_prim_colour is used for kind 5.
inline constexpr std::uint32_t prim_colour = 0xFFFFFFC8;
inline constexpr std::uint32_t faint_prim_colour = 0xFFFFFF32;
// The two words of the colour command used by draw3d_textured_dl.
inline constexpr std::uint32_t single_quad_prim = 0xFA00FFFF;
inline constexpr std::uint32_t single_quad_colour = 0xC8000096;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Adds to a word in memory, wrapping modulo 2^32.
void add_to(std::uint8_t* rdram, std::uint32_t counter, std::int32_t amount) {
    vexo::store_u32(rdram, counter, word(rdram, counter) + static_cast<std::uint32_t>(amount));
}

bool none_in_use(const std::uint8_t* rdram, std::uint32_t system) {
    // A free count equal to the record count means no mark is used, and the draw and removal
    // functions then return at once.
    return vexo::load_s32(rdram, system + gm::free_count) == static_cast<std::int32_t>(gm::record_count);
}

// The intensity texture loaded into tile 0, up to the primitive colour.
void append_texture_setup(std::uint8_t* rdram) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, 0xE3000A01, 0x00100000);
    gbi::append_intensity_16x16_load(rdram, gm::texture);
}

void append_quad(std::uint8_t* rdram, std::uint32_t fixed_matrix) {
    // The vertices, texture and set-up are shared by every mark; only the fixed-point matrix
    // changes. Each quad adds 4 vertices and 2 triangles to the frame totals.
    gbi::append(rdram, gbi::mtx_load_modelview, fixed_matrix);
    gbi::append(rdram, gbi::vtx(4, 0), gm::vertices);
    // Two triangles, 0-1-2 and 2-3-0, cover the four vertices.
    gbi::append(rdram, 0x06000000 | gbi::triangle(0, 1, 2), gbi::triangle(2, 3, 0));
    add_to(rdram, gfx_state::frame_verts, 4);
    add_to(rdram, gfx_state::frame_tris, 2);
}

// A mark is visible when min <= position < max on every axis. For example, with x bounds 0 and
// 100, x = 0 is kept and x = 100 is retired. A NaN bound fails its test.
bool visible(const std::uint8_t* rdram, std::uint32_t mark) {
    const float p[3] = {static_cast<float>(vexo::load_s16(rdram, mark + gm::position_x)),
                        static_cast<float>(vexo::load_s16(rdram, mark + gm::position_y)),
                        static_cast<float>(vexo::load_s16(rdram, mark + gm::position_z))};
    for (std::uint32_t i = 0; i < 3; ++i)
        if (!(vexo::load_f32(rdram, gm::visible_max + 4 * i) > p[i])) return false;
    for (std::uint32_t i = 0; i < 3; ++i)
        if (!(vexo::load_f32(rdram, gm::visible_min + 4 * i) <= p[i])) return false;
    return true;
}

void retire(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t list, std::uint32_t mark) {
    // A retired mark goes back onto the free list's tail.
    abi::call(rdram, ctx, list_remove, {list, mark});
    abi::call(rdram, ctx, list_push_back, {system + gm::free_list, mark});
}

void draw_kind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t kind) {
    // The list headers are 20 bytes apart, one per kind.
    const std::uint32_t list = system + gm::kind_lists + 20 * kind;
    for (std::uint32_t mark = word(rdram, list); mark != 0;) {
        // The next link is read before retire relinks the mark, so the walk survives removal.
        const std::uint32_t next = word(rdram, mark + gm::next);
        if (visible(rdram, mark))
            append_quad(rdram, mark + gm::matrix);
        else
            retire(rdram, ctx, system, list, mark);
        mark = next;
    }
}

}  // namespace

// a0 trail system, a1-a3 position, sp+0x10-0x18 surface normal (floats), sp+0x1C kind,
// sp+0x20 owner key: v0 the placed mark; the oldest of its kind when none is free, or 0.
GAME_FUNCTION(draw3d_mark_spawn) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const math::Vec3 at{math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
    const math::Vec3 normal{math::stack_float_arg(rdram, ctx, 0), math::stack_float_arg(rdram, ctx, 1),
                            math::stack_float_arg(rdram, ctx, 2)};
    const std::uint32_t kind = vexo::stack_arg_u32(rdram, ctx, 3);
    const std::uint32_t key = vexo::stack_arg_u32(rdram, ctx, 4);
    // Scratch space: a 64-byte float matrix, then the quaternion, then the normal that
    // math_quat_from_dir reads from memory.
    abi::StackFrame frame(ctx, 64 + math::quat_bytes + math::vec3_bytes);
    const std::uint32_t m = frame.at(0);
    const std::uint32_t q = frame.at(64);
    const std::uint32_t n = frame.at(64 + math::quat_bytes);
    math::store_vec3(rdram, n, normal);
    abi::call(rdram, ctx, math_quat_from_dir, {q, n});

    const std::uint32_t kind_list = system + gm::kind_lists + 20 * kind;
    // The head of the free list is taken first. If the free list is empty, the head of the mark's
    // own kind list is reused instead, which is the oldest mark there since marks are appended at
    // the tail.
    std::uint32_t from = system + gm::free_list;
    std::uint32_t mark = word(rdram, from);
    if (mark == 0) {
        from = kind_list;
        mark = word(rdram, from);
    }
    if (mark == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // Either way, the mark moves to the tail of its kind list.
    abi::call(rdram, ctx, list_remove, {from, mark});
    abi::call(rdram, ctx, list_push_back, {kind_list, mark});
    vexo::store_u32(rdram, mark + gm::owner_key, key);

    // The matrix is built in order: rotation from the normal, a quarter turn about x, the lifted
    // translation, scaling of x and z, then conversion to fixed point in the mark.
    abi::call(rdram, ctx, math_quat_to_mtx, {q, m});
    abi::call(rdram, ctx, math_mtx_prerotate_x, {m, quarter_turn});
    math::Vec3 dir = normal;
    // dir is the normal rescaled to the stored length; a zero normal leaves dir at zero, so the
    // mark gets no lift. For example, normal (0, 2, 0) gives dir (0, L, 0), where L is the stored
    // length.
    const float len = math::call_sqrtf(rdram, ctx, normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (len != 0.0f) {
        const float k = vexo::load_f32(rdram, normal_length) / len;
        dir = {normal.x * k, normal.y * k, normal.z * k};
    }
    const float up = vexo::load_f32(rdram, lift);
    abi::call(rdram, ctx, math_mtx_translate,
              {m, math::bits(at.x + dir.x * up), math::bits(at.y + dir.y * up), math::bits(at.z + dir.z * up)});
    // Raw float bits, passed as the first and third row scales while the second row keeps 1.0.
    const std::uint32_t s = word(rdram, quad_scale);
    abi::call(rdram, ctx, math_mtx_scale_rows, {m, s, math::bits(1.0f), s});
    abi::call(rdram, ctx, math_mtx_f2l, {m, mark + gm::matrix});
    vexo::return_s32(ctx, static_cast<std::int32_t>(mark));
}

// a0 trail system: the marks of kind 5 with their fainter set-up.
GAME_FUNCTION(draw3d_mark_draw_kind5) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    // Nothing is appended when no mark is in use.
    if (none_in_use(rdram, system)) return;
    append_texture_setup(rdram);
    gbi::append(rdram, gbi::set_prim_color, faint_prim_colour);
    gbi::append(rdram, gbi::call_dl, gm::faint_setup_list);
    draw_kind(rdram, ctx, system, gm::faint_kind);
}

// a0 trail system, a1 camera record: every visible mark drawn, kind 5 last; marks outside
// the visible box are retired.
GAME_FUNCTION(draw3d_mark_draw_all) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    if (none_in_use(rdram, system)) return;
    append_texture_setup(rdram);
    gbi::append(rdram, gbi::set_prim_color, prim_colour);
    gbi::append(rdram, gbi::call_dl, gm::setup_list);
    // Kind 5 is skipped here and drawn afterwards by the call below, with its fainter set-up.
    for (std::uint32_t kind = 0; kind < gm::kind_count; ++kind)
        if (kind != gm::faint_kind) draw_kind(rdram, ctx, system, kind);
    abi::call(rdram, ctx, draw3d_mark_draw_kind5, {system, camera});
    // The cached combiner and render-mode indices are cleared after these set-up lists.
    abi::call(rdram, ctx, gfx_cache_reset, {});
}

// a0 trail system, a1 owner key: every mark of that key retired.
GAME_FUNCTION(draw3d_mark_remove_owner) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    if (none_in_use(rdram, system)) return;
    for (std::uint32_t kind = 0; kind < gm::kind_count; ++kind) {
        const std::uint32_t list = system + gm::kind_lists + 20 * kind;
        // The next link is saved before a removal, as in draw_kind.
        for (std::uint32_t mark = word(rdram, list); mark != 0;) {
            const std::uint32_t next = word(rdram, mark + gm::next);
            if (word(rdram, mark + gm::owner_key) == key) retire(rdram, ctx, system, list, mark);
            mark = next;
        }
    }
}

// a0 fixed-point matrix: the mark quad drawn once with it, in red.
GAME_FUNCTION(draw3d_textured_dl) {
    const std::uint32_t matrix = vexo::arg_u32(ctx, 0);
    // The quad is drawn with no visibility test and no mark record, using the fainter set-up list
    // but its own primitive colour.
    append_texture_setup(rdram);
    gbi::append(rdram, single_quad_prim, single_quad_colour);
    gbi::append(rdram, gbi::call_dl, gm::faint_setup_list);
    append_quad(rdram, matrix);
    abi::call(rdram, ctx, gfx_cache_reset, {});
}

}  // namespace game
