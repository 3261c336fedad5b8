// The fixed pools a scene set-up prepares inside the world record (effect elements, pooled
// objects, the 888-byte run-time objects, the light items and the matrix pool), and the two
// items the main thread prepares once: the ground quad and the normalised direction record.

#include <cstdint>

#include "../behaviour/fx_element_records.hpp"
#include "../behaviour/fx_system_records.hpp"
#include "../core/object_pool_records.hpp"
#include "../gfx/light_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_pool_records.hpp"
#include "game/functions.hpp"
#include "scene_pool_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
namespace sp = scene_pools;
namespace fx = effect;
namespace vx = scene_pools::vertex;

constexpr std::uint32_t chain_record_count = 32;
constexpr std::uint32_t chain_record_size = 488;

constexpr std::uint32_t quarter_turn_bits = 0x3FC90FDB;  // pi / 2

// Cartridge constants (f32).
constexpr std::uint32_t light_item_intensity = 0x800F9E50;
constexpr std::uint32_t play_template_scale = 0x800FB020;
constexpr std::uint32_t frontend_template_scale = 0x800FB024;
constexpr std::uint32_t direction_source = 0x800FB070;  // x, y, z
constexpr std::uint32_t direction_length = 0x800FB07C;

// Both draw-list templates of pooled objects draw as kind 8 with these flags added.
constexpr std::uint32_t object_template_kind = 8;
constexpr std::uint32_t object_template_flags = 0x1800004;

struct QuadVertex {
    std::int16_t x, y, z;
    std::int16_t s, t;
};

// A quad of the console's vertices, flag 0 and opaque white.
void write_quad(std::uint8_t* rdram, std::uint32_t at, const QuadVertex (&quad)[4]) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t v = at + vx::size * i;
        vexo::store_u16(rdram, v + vx::x, static_cast<std::uint16_t>(quad[i].x));
        vexo::store_u16(rdram, v + vx::y, static_cast<std::uint16_t>(quad[i].y));
        vexo::store_u16(rdram, v + vx::z, static_cast<std::uint16_t>(quad[i].z));
        vexo::store_u16(rdram, v + vx::flag, 0);
        vexo::store_u16(rdram, v + vx::s, static_cast<std::uint16_t>(quad[i].s));
        vexo::store_u16(rdram, v + vx::t, static_cast<std::uint16_t>(quad[i].t));
        for (std::uint32_t c = 0; c < 4; ++c) vexo::store_u8(rdram, v + vx::colour + c, 0xFF);
    }
}

// The effect quad stands upright, one unit each way, its texture mapped over the negative
// quadrant; the quarter turn about X lays it flat.
constexpr QuadVertex effect_quad_vertices[4] = {
    {-1, 1, 0, -32768, -32768}, {1, 1, 0, 0, -32768}, {1, -1, 0, 0, 0}, {-1, -1, 0, -32768, 0}};
constexpr QuadVertex main_quad_vertices[4] = {
    {-1, 0, 1, 0, 0}, {1, 0, 1, 0x400, 0}, {1, 0, -1, 0x400, 0x400}, {-1, 0, -1, 0, 0x400}};

void init_object_template(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t scale) {
    namespace dt = sp::draw_template;
    call(rdram, ctx, rec_init_small, {t});
    vexo::store_u32(rdram, t + dt::kind, object_template_kind);
    vexo::store_u32(rdram, t + dt::word_18, 0);
    vexo::store_u8(rdram, t + dt::byte_16, 0);
    vexo::store_u32(rdram, t + dt::flags, vexo::load_u32(rdram, t + dt::flags) | object_template_flags);
    const std::uint32_t s = vexo::load_u32(rdram, scale);
    vexo::store_u32(rdram, t + dt::scale_a, s);
    vexo::store_u32(rdram, t + dt::scale_b, s);
}

}  // namespace

// a0 effect system (world +0x1BC8), a1 the definitions block's data: 128 free elements in
// address order, the other four lists empty, the shared quad and its turn written.
GAME_FUNCTION(scene_fx_pool_init) {
    namespace el = fx::element;
    namespace sys = fx::system;
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t definitions = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < sys::slot_count; ++i) {
        const std::uint32_t r = p + sys::slots + el::size * i;
        vexo::store_u32(rdram, r + el::type_record, sp::effect_template);
        vexo::store_u8(rdram, r + el::kind, el::kind_element);
        vexo::store_u32(rdram, r + el::flags, 0);
        vexo::store_u32(rdram, r + el::loop_sound, 0);
        vexo::store_u32(rdram, r + el::active_list, 0);
    }
    call(rdram, ctx, list_init, {p + sys::free_list, el::pool_prev, el::pool_next});
    for (std::uint32_t i = 0; i < sys::slot_count; ++i) {
        call(rdram, ctx, list_push_back, {p + sys::free_list, p + sys::slots + el::size * i});
    }
    call(rdram, ctx, list_init, {p + sys::draw_list, el::draw_prev, el::draw_next});
    for (std::uint32_t k = 0; k < sys::active_list_count; ++k) {
        call(rdram, ctx, list_init, {p + sys::active_lists + 20 * k, el::pool_prev, el::pool_next});
    }
    call(rdram, ctx, rec_init_small, {sp::effect_template});
    write_quad(rdram, sp::effect_quad, effect_quad_vertices);
    call(rdram, ctx, math_mtx_rot_x, {sp::effect_quad_turn, quarter_turn_bits});
    vexo::store_u32(rdram, p + sys::definitions, definitions);
    vexo::store_u32(rdram, p + sys::last_created, 0);
}

// a0 pooled-object container (world +0x12038): its 32 records chained in order, all free.
GAME_FUNCTION(scene_chain_init) {
    namespace e = objpool::elem;
    const std::uint32_t chain = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, chain + objpool::free_head, chain);
    vexo::store_u32(rdram, chain + objpool::active_head, 0);
    vexo::store_u32(rdram, chain + objpool::active_tail, 0);
    for (std::uint32_t i = 0; i < chain_record_count; ++i) {
        const std::uint32_t r = chain + chain_record_size * i;
        vexo::store_u32(rdram, r + e::prev, i == 0 ? 0 : r - chain_record_size);
        vexo::store_u32(rdram, r + e::next, i + 1 == chain_record_count ? 0 : r + chain_record_size);
    }
    init_object_template(rdram, ctx, sp::object_template_play, play_template_scale);
    init_object_template(rdram, ctx, sp::object_template_frontend, frontend_template_scale);
    for (std::uint32_t i = 0; i < chain_record_count; ++i) {
        call(rdram, ctx, objpool_elem_init, {chain + chain_record_size * i});
    }
}

// a0 run-time object pool (world +0x15D48): its 32 records free in address order.
GAME_FUNCTION(scene_pool888_init) {
    namespace op = object_pool;
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, list_init, {p + op::free_list, op::prev_link, op::next_link});
    call(rdram, ctx, list_init, {p + op::active_list, op::prev_link, op::next_link});
    for (std::uint32_t i = 0; i < op::capacity; ++i) {
        call(rdram, ctx, list_push_back, {p + op::free_list, p + op::record_size * i});
    }
}

// a0 light pool (world +0x1CD0C): no lit item, eight free items of full intensity.
GAME_FUNCTION(scene_node32_init) {
    namespace lp = sp::light_pool;
    namespace it = lights::item;
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, list_init, {q + lp::lit, lp::prev_link, lp::next_link});
    call(rdram, ctx, list_init, {q + lp::free, lp::prev_link, lp::next_link});
    const std::uint32_t intensity = vexo::load_u32(rdram, light_item_intensity);
    for (std::uint32_t i = 0; i < lp::item_count; ++i) {
        const std::uint32_t n = q + lp::items + lp::item_size * i;
        call(rdram, ctx, list_push_back, {q + lp::free, n});
        vexo::store_u32(rdram, n + it::definition, 0);
        vexo::store_u32(rdram, n + it::intensity, intensity);
        vexo::store_u16(rdram, n + it::on, 0);
        vexo::store_u32(rdram, n + it::flicker, intensity);
        vexo::store_u8(rdram, n + it::calls, 0);
    }
}

// a0 matrix pool header (world +0x128), a1 block of a2 matrices: every matrix the identity,
// each frame using one half of the block.
GAME_FUNCTION(scene_mtx_pool_init) {
    namespace mp = sp::matrix_pool;
    const std::uint32_t h = vexo::arg_u32(ctx, 0);
    const std::uint32_t base = vexo::arg_u32(ctx, 1);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, h + mp::base, base);
    vexo::store_u32(rdram, h + mp::half_count, static_cast<std::uint32_t>(count / 2));
    for (std::int32_t i = 0; i < count; ++i) {
        call(rdram, ctx, guMtxIdent, {base + mp::matrix_bytes * static_cast<std::uint32_t>(i)});
    }
    call(rdram, ctx, scene_advance_counter, {h});
}

GAME_FUNCTION(main_quad_init) { write_quad(rdram, sp::main_quad, main_quad_vertices); }

// a0 direction record: the game data's direction scaled to its set length (a zero vector
// stays zero), then marked ready.
GAME_FUNCTION(main_dir_init) {
    namespace dr = sp::direction;
    const std::uint32_t d = vexo::arg_u32(ctx, 0);
    math::Vec3 v = math::load_vec3(rdram, direction_source);
    const float len = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    if (len != 0.0f) {
        const float f = vexo::load_f32(rdram, direction_length) / len;
        v = {v.x * f, v.y * f, v.z * f};
    }
    math::store_vec3(rdram, d + dr::vector, v);
    vexo::store_u32(rdram, d + dr::ready, 1);
}

}  // namespace game
