// The ground mark under an element: a ray down to the level, then a textured square laid on the
// surface it hit, smaller and fainter the higher the element is.

#include <algorithm>

#include "../gfx/dl_words.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_draw_records.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u32;
namespace el = effect::element;
namespace gm = effect::ground_mark;
namespace dp = effect::draw_pass;

// The frame holds a copy of the element's leading bytes, then three 16-byte quaternions, a 64-byte
// matrix and a 16-byte position. Each offset is the previous one plus its size.
constexpr std::uint32_t body_bytes = effect::draw::ray_record_bytes;
constexpr std::uint32_t q1 = body_bytes;   // frame layout: body, three quaternions, matrix, position
constexpr std::uint32_t q2 = q1 + 16;
constexpr std::uint32_t q = q2 + 16;
constexpr std::uint32_t matrix = q + 16;
constexpr std::uint32_t position = matrix + 64;
constexpr std::uint32_t frame_bytes = position + 16;
constexpr std::uint32_t variant_mark = 1;

}  // namespace

// a0 element, a1 view record (not needed).
GAME_FUNCTION(fx_draw_ground_mark) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    // One fixed-point matrix unit comes from the draw pool. When the pool gives none, nothing is
    // drawn and no frame is reserved.
    const std::uint32_t unit = call(rdram, ctx, gfx_mtx_take, {effect::draw::matrix_pool, 1});
    if (unit == 0) return;

    abi::StackFrame frame(ctx, frame_bytes);
    const std::uint32_t body = frame.at(0);
    // The ray query is given this copy rather than the element. It sees the element's own fields,
    // but with velocity zero and y lifted, and the element itself stays unchanged.
    for (std::uint32_t i = 0; i < body_bytes; i += 4) vexo::store_u32(rdram, body + i, load_u32(rdram, e + i));
    math::store_vec3(rdram, body + el::velocity, {0.0f, 0.0f, 0.0f});
    const float x = load_f32(rdram, e + el::position), y = load_f32(rdram, e + el::position + 4),
                z = load_f32(rdram, e + el::position + 8);
    // The ray runs straight down at the element's x and z, from ray_lift above the element to
    // ray_reach below that start.
    const float start = y + load_f32(rdram, gm::ray_lift);
    vexo::store_f32(rdram, body + el::position + 4, start);
    call(rdram, ctx, s0_float_1237,
         {body, math::bits(x), math::bits(start - load_f32(rdram, gm::ray_reach)), math::bits(z), effect::draw::sight_filter});
    // A zero hit word means the ray met no surface within its reach, so no mark is drawn.
    if (load_u32(rdram, gm::hit) == 0) return;

    // q1 faces the hit normal. q2 is built from the sine and cosine of one turn angle, with its
    // middle two components zero. q is their product in the order math_quat_mul receives them.
    call(rdram, ctx, math_quat_from_dir, {frame.at(q1), gm::hit_normal});
    const float angle = load_f32(rdram, gm::turn_angle);
    vexo::store_f32(rdram, frame.at(q2), math::call_sinf(rdram, ctx, angle));
    vexo::store_f32(rdram, frame.at(q2 + 4), 0.0f);
    vexo::store_f32(rdram, frame.at(q2 + 8), 0.0f);
    vexo::store_f32(rdram, frame.at(q2 + 12), math::call_cosf(rdram, ctx, angle));
    call(rdram, ctx, math_quat_mul, {frame.at(q), frame.at(q2), frame.at(q1)});

    const std::uint32_t definition = load_u32(rdram, e + el::definition);
    const float ground = load_f32(rdram, gm::hit_height);
    // h is the element's height above the surface. Alpha is alpha_base minus h times
    // alpha_falloff, held between 0 and alpha_cap; base 200, falloff 10 and h 5 give 150 before
    // the cap.
    const float h = y - ground;
    float alpha = std::clamp(load_f32(rdram, gm::alpha_base) - h * load_f32(rdram, gm::alpha_falloff), 0.0f,
                             load_f32(rdram, gm::alpha_cap));
    // The third size is scaled by a fixed factor, by a second factor when the definition has a
    // model, and by the mark size of the definition's size record.
    float size = load_f32(rdram, e + el::sizes + 8) * load_f32(rdram, gm::size_scale);
    if (load_u32(rdram, definition + dp::def_model) != 0) size *= load_f32(rdram, gm::model_size_scale);
    size *= load_f32(rdram, load_u32(rdram, definition + gm::size_record) + gm::mark_size);
    // The min subtracts only when h times the falloff is positive, so an element below the hit
    // height never enlarges the mark. For example, size 8, h 2 and falloff 1 give 6, and the
    // result never goes below 0.
    size = std::max(std::min(size, size - h * load_f32(rdram, gm::size_falloff)), 0.0f);
    const std::int16_t life = vexo::load_s16(rdram, e + el::lifetime);
    // Alpha is scaled by the remaining share of the lifetime: lifetime 30 and age 20 leave a
    // third. A lifetime of zero or less skips this, so there is no division by zero.
    if ((load_u32(rdram, definition + effect::entry::flags) & effect::draw::def_fades_with_life) != 0 && life > 0)
        alpha = alpha * (static_cast<float>(life) - load_f32(rdram, e + el::age)) / static_cast<float>(life);

    const std::uint32_t at = frame.at(position);
    // The mark sits at the element's x and z, but at the surface height rather than the element's.
    math::store_vec3(rdram, at, {x, ground, z});
    call(rdram, ctx, math_vec_op_a, {at, math::bits(gm::position_bound)});
    // The matrix is the rotation of q with rows scaled by size, 1 and size, so only the two axes
    // across the square grow. It is then moved to the position and converted into the taken unit.
    call(rdram, ctx, math_quat_to_mtx, {frame.at(q), frame.at(matrix)});
    call(rdram, ctx, math_mtx_scale_rows, {frame.at(matrix), math::bits(size), math::bits(1.0f), math::bits(size)});
    call(rdram, ctx, math_mtx_translate,
         {frame.at(matrix), load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8)});
    call(rdram, ctx, math_mtx_f2l, {frame.at(matrix), unit});

    // Two-cycle mode is set only around the texture load, with a pipe sync before each mode
    // change. One-cycle mode is restored after it. Alpha reaches gfx_load_texture truncated to an
    // integer.
    gbi::append(rdram, dp::pipe_sync, 0);
    gbi::append(rdram, dp::cycle_type, dp::cycle_two);
    call(rdram, ctx, gfx_load_texture, {unit, variant_mark, static_cast<std::uint32_t>(abi::truncate_to_s32(alpha))});
    gbi::append(rdram, dp::pipe_sync, 0);
    gbi::append(rdram, dp::cycle_type, dp::cycle_one);
}

}  // namespace game
