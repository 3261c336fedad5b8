// The ripple warp (slot type 2): a circular wave around a fixed centre that lifts points by
// a sine of their distance and time and tints them one way on its crests and the other in
// its troughs. Its amplitude grows with the square of its age, then decays, and the slot
// frees itself when the wave has died out.

#include "../core/model_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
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
using vexo::store_f32;
namespace q = warp::wave;

constexpr std::int32_t ripple_type = 2;
constexpr std::uint32_t decay_unit = 0x800F47C0;   // f32, k of the decay curve
constexpr std::uint32_t radial_unit = 0x800F47C4;  // f32, k of the radial weight
constexpr std::uint32_t wave_scale = 0x800F47C8;   // f32
constexpr std::uint32_t channel_maxima[] = {0x800F47CC, 0x800F47D0, 0x800F47D4};
constexpr std::uint32_t channel_thresholds[] = {0x800F47D8, 0x800F47DC, 0x800F47E0};
constexpr std::uint32_t start_amplitude = 0x800F47E4;

constexpr std::uint32_t points_frame = 0x18;
constexpr std::uint32_t point_in = 0x00;
constexpr std::uint32_t point_out = 0x0C;

float q_at(const std::uint8_t* rdram, std::uint32_t block, std::uint32_t field) { return load_f32(rdram, block + field); }

void transform(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t matrix, std::uint32_t in, std::uint32_t out) {
    abi::call(rdram, ctx, math_mtx_xform_point, {matrix, in, out});
}

void copy_vec3(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    math::store_vec3(rdram, to, math::load_vec3(rdram, from));
}

}  // namespace

// a0 point (its height changes), a1 centre, a2 radius squared (float bits), a3 colour in,
// stack words 0 colour out and 1 the parameter block: v0 = 1 inside, 0 outside (a point
// on the rim is outside and nothing is written).
GAME_FUNCTION(warp_ripple_apply) {
    const std::uint32_t point = vexo::arg_u32(ctx, 0);
    const std::uint32_t colour_in = vexo::arg_u32(ctx, 3);
    const std::uint32_t colour_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t block = vexo::stack_arg_u32(rdram, ctx, 1);
    const float r2 = math::float_arg(ctx, 2);
    const Vec3 p = math::load_vec3(rdram, point);
    const Vec3 c = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 d{p.x - c.x, p.y - c.y, p.z - c.z};
    const float d2 = ((d.x * d.x) + (d.y * d.y)) + (d.z * d.z);
    if (!(r2 > d2)) return vexo::return_s32(ctx, 0);

    const float e = load_f32(rdram, radial_unit) - d2 / r2;
    const float distance = math::call_sqrtf(rdram, ctx, d2);
    const float phase = (distance * q_at(rdram, block, q::distance_factor) -
                         q_at(rdram, block, q::time) * q_at(rdram, block, q::time_factor)) *
                        load_f32(rdram, wave_scale);
    const float lift = math::call_sinf(rdram, ctx, phase) * q_at(rdram, block, q::amplitude) * (e * e);
    const float m = lift / q_at(rdram, block, q::peak);

    float channel[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto v = static_cast<float>(vexo::load_u8(rdram, colour_in + i));
        channel[i] = m > 0.0f ? v - m * q_at(rdram, block, q::crest_tint + 4 * i)
                              : v + m * q_at(rdram, block, q::trough_tint + 4 * i);
    }
    // Green's upper bound is red's maximum when red was held at its own.
    bool red_at_maximum = false;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float upper = load_f32(rdram, channel_maxima[i == 1 && red_at_maximum ? 0 : i]);
        if (channel[i] < 0.0f) {
            channel[i] = 0.0f;
        } else if (channel[i] > upper) {
            channel[i] = upper;
            if (i == 0) red_at_maximum = true;
        }
    }
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, colour_out + i, warp::colour_byte(channel[i], load_f32(rdram, channel_thresholds[i])));
    store_f32(rdram, point + 4, p.y + lift);
    vexo::return_s32(ctx, 1);
}

// a0 point, a1 colour in, a2 colour out, a3 slot index: the slot's wave on the point.
GAME_FUNCTION(warp_ripple_point) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, warp_ripple_apply,
                              {vexo::arg_u32(ctx, 0), slot + warp::centre, load_u32(rdram, slot + warp::radius_squared),
                               vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), slot + warp::ripple})));
}

// a0 model object, a1 source vertex list, a2 destination vertex list, a3 slot index. A
// vertex the wave does not reach is copied as it is.
GAME_FUNCTION(warp_ripple_vertices) {
    const std::uint32_t model_object = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    const std::uint32_t destination = vexo::arg_u32(ctx, 2);
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 3));
    const auto count = vexo::load_s32(rdram, source + warp::vertex_list::count);
    abi::StackFrame frame(ctx, points_frame);
    const std::uint32_t in = frame.at(point_in);
    const std::uint32_t world = frame.at(point_out);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = warp::vertex_list::first + warp::vertex::size * static_cast<std::uint32_t>(i);
        const std::uint32_t from = source + offset;
        const std::uint32_t to = destination + offset;
        math::store_vec3(rdram, in, warp::vertex_position(rdram, from));
        transform(rdram, ctx, model_object + model::object::matrix, in, world);
        const std::uint32_t inside =
            abi::call(rdram, ctx, warp_ripple_apply,
                      {world, slot + warp::centre, load_u32(rdram, slot + warp::radius_squared), from + warp::vertex::colour,
                       to + warp::vertex::colour, slot + warp::ripple});
        if (inside == 1) {
            transform(rdram, ctx, model_object + model::object::inverse_matrix, world, in);
            warp::store_position(rdram, to, math::load_vec3(rdram, in));
            continue;
        }
        for (std::uint32_t c = 0; c < 3; ++c)
            vexo::store_u8(rdram, to + warp::vertex::colour + c, vexo::load_u8(rdram, from + warp::vertex::colour + c));
        for (std::uint32_t axis = 0; axis < 6; axis += 2)
            vexo::store_u16(rdram, to + warp::vertex::x + axis, vexo::load_u16(rdram, from + warp::vertex::x + axis));
    }
}

// a0 model object, a1 slot index: v0 = 1 when the cube around the wave meets the object's box.
GAME_FUNCTION(warp_ripple_reach) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, coll_sphere_box_overlap,
                                                              {slot + warp::centre, load_u32(rdram, slot + warp::radius),
                                                               vexo::arg_u32(ctx, 0) + model::object::box})));
}

// a0 slot index. The age and the wave time run with the frame time; growing, the
// amplitude is the peak times the square of the age's share of the growth time, and the
// wave decays from the overshoot once that time has passed; decaying, the slot is freed
// when the decay time has passed.
GAME_FUNCTION(warp_ripple_update) {
    const std::uint32_t slot = warp::slot(vexo::arg_u32(ctx, 0));
    const std::uint32_t block = slot + warp::ripple;
    const float step = load_f32(rdram, math::frame_time_factor);
    float age = load_f32(rdram, slot + warp::age) + step;
    store_f32(rdram, block + q::time, q_at(rdram, block, q::time) + step);
    const float peak = q_at(rdram, block, q::peak);
    if (vexo::load_s32(rdram, slot + warp::state) == warp::growing) {
        const float share = age * q_at(rdram, block, q::growth) / peak;
        store_f32(rdram, block + q::amplitude, peak * (share * share));
        const float growth_time = peak / q_at(rdram, block, q::growth);
        if (!(age < growth_time)) {
            vexo::store_u32(rdram, slot + warp::state, static_cast<std::uint32_t>(warp::decaying));
            age = age - growth_time;
        }
    } else {
        const float share = age * q_at(rdram, block, q::decay) / peak;
        store_f32(rdram, block + q::amplitude, peak * (load_f32(rdram, decay_unit) - share * share));
        if (!(age < peak / q_at(rdram, block, q::decay)))
            vexo::store_u32(rdram, slot + warp::type, static_cast<std::uint32_t>(warp::free_slot));
    }
    store_f32(rdram, slot + warp::age, age);
    const float radius = load_f32(rdram, slot + warp::radius);
    store_f32(rdram, slot + warp::radius_squared, radius * radius);
}

// f12 radius, f14 growth rate, a2 decay rate, a3 peak amplitude (floats), stack words 0
// distance factor and 1 time factor (floats), 2 crest tint, 3 trough tint and 4 centre
// (three floats each): v0 = 1, whether or not a slot was free.
GAME_FUNCTION(warp_ripple_start) {
    const float radius = vexo::fpr_f32(ctx, 12);
    const std::uint32_t growth = std::bit_cast<std::uint32_t>(vexo::fpr_f32(ctx, 14));
    const std::uint32_t decay = vexo::arg_u32(ctx, 2);
    const std::uint32_t peak = vexo::arg_u32(ctx, 3);
    std::uint32_t stack[5];
    for (unsigned i = 0; i < 5; ++i) stack[i] = vexo::stack_arg_u32(rdram, ctx, i);
    const std::uint32_t index = abi::call(rdram, ctx, warp_slot_alloc, {static_cast<std::uint32_t>(ripple_type)});
    vexo::return_s32(ctx, 1);
    if (index >= warp::slot_count) return;

    const std::uint32_t slot = warp::slot(index);
    const std::uint32_t block = slot + warp::ripple;
    store_f32(rdram, slot + warp::radius, radius);
    vexo::store_u32(rdram, block + q::peak, peak);
    vexo::store_u32(rdram, block + q::amplitude, load_u32(rdram, start_amplitude));
    vexo::store_u32(rdram, block + q::distance_factor, stack[0]);
    vexo::store_u32(rdram, block + q::time_factor, stack[1]);
    copy_vec3(rdram, block + q::crest_tint, stack[2]);
    copy_vec3(rdram, block + q::trough_tint, stack[3]);
    vexo::store_u32(rdram, block + q::growth, growth);
    vexo::store_u32(rdram, block + q::decay, decay);
    store_f32(rdram, slot + warp::radius_squared, radius * radius);
    copy_vec3(rdram, slot + warp::centre, stack[4]);
    store_f32(rdram, slot + warp::age, 0.0f);
    store_f32(rdram, block + q::time, 0.0f);
    vexo::store_u32(rdram, slot + warp::state, static_cast<std::uint32_t>(warp::growing));
}

}  // namespace game
