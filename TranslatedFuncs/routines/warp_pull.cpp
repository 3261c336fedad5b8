// The pull warp (slot type 0): a sphere that follows the object holding it, grows while it
// is held and shrinks after release, and inside it draws points toward its centre and
// darkens their colours, most strongly at the centre.

#include "../core/model_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "warp_records.hpp"
#include "warp_shading.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;

constexpr std::int32_t pull_type = 0;
constexpr std::uint32_t largest_radius = 0x800F4780;  // f32
constexpr std::uint32_t growth_rate = 0x800F4784;     // f32
constexpr std::uint32_t shrink_rate = 0x800F4788;     // f32
constexpr std::uint32_t vertex_unit = 0x800F478C;     // f32, the vertex form's k
constexpr std::uint32_t vertex_threshold = 0x800F4790;
constexpr std::uint32_t large_start_radius = 0x800F4794;
constexpr std::uint32_t small_start_radius = 0x800F4798;
constexpr std::uint32_t reach_factor = 0x800F479C;
// The point form: k and the threshold of each channel, r, g, b.
constexpr std::uint32_t point_units[] = {0x800F47A0, 0x800F47A8, 0x800F47B0};
constexpr std::uint32_t point_thresholds[] = {0x800F47A4, 0x800F47AC, 0x800F47B4};

// Working points of the vertex handler.
constexpr std::uint32_t point_in = 0x00;
constexpr std::uint32_t point_out = 0x0C;
constexpr std::uint32_t points_frame = 0x18;

// Where a point lies in the sphere: inside when the squared radius is above its squared
// distance (a point on the sphere is outside), then t = distance² / radius².
struct Falloff {
    bool inside;
    Vec3 d;
    float t;
};

Falloff falloff(Vec3 p, Vec3 c, float radius_squared) {
    const Vec3 d{p.x - c.x, p.y - c.y, p.z - c.z};
    const float d2 = ((d.x * d.x) + (d.y * d.y)) + (d.z * d.z);
    if (!(radius_squared > d2)) return {false, d, 0.0f};
    return {true, d, d2 / radius_squared};
}

float pull_of(float k, float t) {
    const float u = k - t;
    return u * u;
}

Vec3 pulled(Vec3 p, Vec3 d, float f) { return {p.x - d.x * f, p.y - d.y * f, p.z - d.z * f}; }

std::uint8_t darkened(const std::uint8_t* rdram, std::uint8_t channel, float k, float f, std::uint32_t threshold) {
    return warp::colour_byte(static_cast<float>(channel) * (k - f), load_f32(rdram, threshold));
}

void transform(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t matrix, std::uint32_t in, std::uint32_t out) {
    abi::call(rdram, ctx, math_mtx_xform_point, {matrix, in, out});
}

}  // namespace

// a0 point (moved), a1 centre, a2 radius squared (float bits), a3 colour in, stack word 0
// colour out: v0 = 1 inside, when the colour and the point were written; 0 outside. The
// red channel's k gives the pull.
GAME_FUNCTION(warp_pull_apply) {
    const std::uint32_t point = vexo::arg_u32(ctx, 0);
    const std::uint32_t colour_in = vexo::arg_u32(ctx, 3);
    const std::uint32_t colour_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const Vec3 p = math::load_vec3(rdram, point);
    const Falloff fall = falloff(p, math::load_vec3(rdram, vexo::arg_u32(ctx, 1)), math::float_arg(ctx, 2));
    if (!fall.inside) return vexo::return_s32(ctx, 0);
    const float f = pull_of(load_f32(rdram, point_units[0]), fall.t);
    std::uint8_t in[3];
    for (std::uint32_t c = 0; c < 3; ++c) in[c] = vexo::load_u8(rdram, colour_in + c);
    for (std::uint32_t c = 0; c < 3; ++c)
        vexo::store_u8(rdram, colour_out + c, darkened(rdram, in[c], load_f32(rdram, point_units[c]), f, point_thresholds[c]));
    math::store_vec3(rdram, point, pulled(p, fall.d, f));
    vexo::return_s32(ctx, 1);
}

// a0 point, a1 colour in, a2 colour out, a3 slot index: the slot's pull on the point.
GAME_FUNCTION(warp_pull_point) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, warp_pull_apply,
                              {vexo::arg_u32(ctx, 0), slot + warp::centre, load_u32(rdram, slot + warp::radius_squared),
                               vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)})));
}

// a0 model object, a1 source vertex list, a2 destination vertex list, a3 slot index. A
// vertex outside the sphere is copied as it is.
GAME_FUNCTION(warp_pull_vertices) {
    const std::uint32_t model_object = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    const std::uint32_t destination = vexo::arg_u32(ctx, 2);
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 3));
    const auto count = vexo::load_s32(rdram, source + warp::vertex_list::count);
    abi::StackFrame frame(ctx, points_frame);
    const std::uint32_t in = frame.at(point_in);
    const std::uint32_t out = frame.at(point_out);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = warp::vertex_list::first + warp::vertex::size * static_cast<std::uint32_t>(i);
        const std::uint32_t from = source + offset;
        const std::uint32_t to = destination + offset;
        math::store_vec3(rdram, in, warp::vertex_position(rdram, from));
        transform(rdram, ctx, model_object + model::object::matrix, in, out);
        const Vec3 w = math::load_vec3(rdram, out);
        const Falloff fall =
            falloff(w, math::load_vec3(rdram, slot + warp::centre), load_f32(rdram, slot + warp::radius_squared));
        if (!fall.inside) {
            for (std::uint32_t c = 0; c < 3; ++c)
                vexo::store_u8(rdram, to + warp::vertex::colour + c, vexo::load_u8(rdram, from + warp::vertex::colour + c));
            for (std::uint32_t axis = 0; axis < 6; axis += 2)
                vexo::store_u16(rdram, to + warp::vertex::x + axis, vexo::load_u16(rdram, from + warp::vertex::x + axis));
            continue;
        }
        const float k = load_f32(rdram, vertex_unit);
        const float f = pull_of(k, fall.t);
        for (std::uint32_t c = 0; c < 3; ++c)
            vexo::store_u8(rdram, to + warp::vertex::colour + c,
                           darkened(rdram, vexo::load_u8(rdram, from + warp::vertex::colour + c), k, f, vertex_threshold));
        math::store_vec3(rdram, in, pulled(w, fall.d, f));
        transform(rdram, ctx, model_object + model::object::inverse_matrix, in, out);
        warp::store_position(rdram, to, math::load_vec3(rdram, out));
    }
}

// a0 model object, a1 slot index: v0 = 1 when the cube around the sphere, widened by the
// reach factor, meets the object's box.
GAME_FUNCTION(warp_pull_reach) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 1));
    const float half_width = load_f32(rdram, slot + warp::radius) * load_f32(rdram, reach_factor);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, coll_sphere_box_overlap,
                              {slot + warp::centre, math::bits(half_width), vexo::arg_u32(ctx, 0) + model::object::box})));
}

// a0 owner object, a1 non-zero for the large start radius: starts a pull on the object,
// unless every slot is in use.
GAME_FUNCTION(warp_pull_attach) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    const bool large = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t index = abi::call(rdram, ctx, warp_slot_alloc, {static_cast<std::uint32_t>(pull_type)});
    if (index >= warp::slot_count) return;
    const std::uint32_t slot = warp::slot(index);
    const float radius = load_f32(rdram, large ? large_start_radius : small_start_radius);
    vexo::store_u32(rdram, slot + warp::owner, owner);
    vexo::store_f32(rdram, slot + warp::radius, radius);
    vexo::store_f32(rdram, slot + warp::radius_squared, radius * radius);
    math::store_vec3(rdram, slot + warp::centre, math::load_vec3(rdram, owner + object::position));
}

// a0 owner object, a1 non-zero to end the pull at the next frame: releases the lowest slot
// the object holds.
GAME_FUNCTION(warp_pull_detach) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 0);
    for (std::uint32_t index = 0; index < warp::slot_count; ++index) {
        const std::uint32_t slot = warp::slot(index);
        if (vexo::load_s32(rdram, slot + warp::type) == warp::free_slot || load_u32(rdram, slot + warp::owner) != owner)
            continue;
        vexo::store_u32(rdram, slot + warp::owner, 0);
        if (vexo::arg_u32(ctx, 1) != 0) vexo::store_f32(rdram, slot + warp::radius, 0.0f);
        return;
    }
}

// a0 slot index. Held, the sphere follows its owner and grows until it passes the largest
// radius; released, it shrinks, and the first frame that finds no radius left frees it.
GAME_FUNCTION(warp_pull_update) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 0));
    const std::uint32_t owner = load_u32(rdram, slot + warp::owner);
    const float step = load_f32(rdram, math::frame_time_factor);
    float radius = load_f32(rdram, slot + warp::radius);
    if (owner != 0) {
        math::store_vec3(rdram, slot + warp::centre, math::load_vec3(rdram, owner + object::position));
        if (!(radius > load_f32(rdram, largest_radius))) radius = radius + step * load_f32(rdram, growth_rate);
    } else if (radius > 0.0f) {
        radius = radius - step * load_f32(rdram, shrink_rate);
    } else {
        vexo::store_u32(rdram, slot + warp::type, static_cast<std::uint32_t>(warp::free_slot));
    }
    vexo::store_f32(rdram, slot + warp::radius, radius);
    vexo::store_f32(rdram, slot + warp::radius_squared, radius * radius);
}

}  // namespace game
