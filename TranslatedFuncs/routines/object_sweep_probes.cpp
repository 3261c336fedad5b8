// Sweeps of an object for other ends than its frame's motion: a horizontal move that keeps
// its height above the floor, trial sweeps that only learn what the object would hit and put
// its record back, and the line of sight between two objects.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t plain_filter = 0x80126FC0;
constexpr std::uint32_t actor_weak_flag8_filter = 0x80126F60;
constexpr std::uint32_t actor_weak_filter = 0x80126FA0;
constexpr std::uint32_t flag1_filter = 0x80126F80;
constexpr std::uint32_t sight_filter = 0x80126E00;
constexpr std::uint32_t sight_height_factor = 0x800F8E00;  // f64

// The part of an object record a sweep may change: head, position, floor, type, velocities,
// movement flags and the words up to +0x4C.
constexpr std::uint32_t swept_bytes = 80;
constexpr std::uint32_t filter_bytes = 28;

void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t k = 0; k < bytes; k += 4) store_u32(rdram, to + k, load_u32(rdram, from + k));
}

std::uint32_t sweep_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t x, std::uint32_t y,
                    std::uint32_t z, std::uint32_t filter) {
    return abi::call(rdram, ctx, s0_float_1237, {obj, x, y, z, filter});
}

// A sweep whose changes to the object are undone; v0 of the sweep.
std::uint32_t trial(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t x, std::uint32_t y,
                    std::uint32_t z, std::uint32_t filter) {
    abi::StackFrame saved(ctx, swept_bytes);
    copy_words(rdram, saved.at(0), obj, swept_bytes);
    const std::uint32_t result = sweep_to(rdram, ctx, obj, x, y, z, filter);
    copy_words(rdram, obj, saved.at(0), swept_bytes);
    return result;
}

float floor_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    abi::call(rdram, ctx, coll_tri_point_query, {load_u32(rdram, obj + object::floor_ref), math::bits(p.x), math::bits(p.z)});
    return vexo::fpr_f32(ctx, 0);
}

// An object's reference point for sight lines: its position raised by part of its extent.
float sight_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call(rdram, ctx, util_1361, {obj});
    const double extent = vexo::fpr_f32(ctx, 0);
    const float y = load_f32(rdram, obj + object::position + 4);
    return static_cast<float>(static_cast<double>(y) + vexo::load_f64(rdram, sight_height_factor) * extent);
}

std::uint32_t trial_filter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if (object::class_of(rdram, obj) == object::class_actor && (object::flags_of(rdram, obj) & object::flag_player) != 0)
        return plain_filter;
    const bool flag1 = abi::call(rdram, ctx, obj_kind1_flag1, {obj}) != 0;
    if (abi::call(rdram, ctx, obj_kind1_check_184, {obj}) != 0)
        return abi::call(rdram, ctx, obj_kind1_flag8, {obj}) != 0 ? actor_weak_flag8_filter : actor_weak_filter;
    return flag1 ? flag1_filter : plain_filter;
}

}  // namespace

// a0 object, a1 x, a2 z (float bits): moved there by a sweep that keeps its height above
// the floor.
GAME_FUNCTION(obj_move_xz_keep_height) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t x = vexo::arg_u32(ctx, 1);
    const std::uint32_t z = vexo::arg_u32(ctx, 2);
    const float clearance = load_f32(rdram, obj + object::position + 4) - floor_height(rdram, ctx, obj);
    abi::StackFrame saved(ctx, math::vec3_bytes);
    copy_words(rdram, saved.at(0), obj + object::velocity, math::vec3_bytes);
    math::store_vec3(rdram, obj + object::velocity, {0.0f, 0.0f, 0.0f});
    const std::uint32_t filter_word = load_u32(rdram, plain_filter);
    sweep_to(rdram, ctx, obj, x, load_u32(rdram, obj + object::position + 4), z, plain_filter);
    store_u32(rdram, plain_filter, filter_word);
    copy_words(rdram, obj + object::velocity, saved.at(0), math::vec3_bytes);
    vexo::store_f32(rdram, obj + object::position + 4, floor_height(rdram, ctx, obj) + clearance);
}

// a0 object, a1-a3 target (float bits), stack word the address that receives the filter
// used (0 none): v0 = the sweep's result; the object is put back as it was.
GAME_FUNCTION(obj_sweep_trial) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t x = vexo::arg_u32(ctx, 1);
    const std::uint32_t y = vexo::arg_u32(ctx, 2);
    const std::uint32_t z = vexo::arg_u32(ctx, 3);
    const std::uint32_t filter_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t filter = trial_filter(rdram, ctx, obj);
    if (filter_out != 0) store_u32(rdram, filter_out, filter);
    const std::uint32_t result = trial(rdram, ctx, obj, x, y, z, filter);
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 object A, a1 object B: v0 = 1 when nothing lies between their reference points.
GAME_FUNCTION(obj_line_clear) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    abi::StackFrame saved(ctx, swept_bytes);
    copy_words(rdram, saved.at(0), a, swept_bytes);
    vexo::store_f32(rdram, a + object::position + 4, sight_height(rdram, ctx, a));
    const float target_y = sight_height(rdram, ctx, b);
    const std::uint32_t result = sweep_to(rdram, ctx, a, load_u32(rdram, b + object::position), math::bits(target_y),
                                       load_u32(rdram, b + object::position + 8), sight_filter);
    copy_words(rdram, a, saved.at(0), swept_bytes);
    vexo::return_s32(ctx, result == 0 ? 1 : 0);
}

// a0 object, a1-a3 target (float bits), stack word a filter: the object swept with a copy
// of the filter whose first response byte is 0 and second 1; v0 = 1 when nothing was hit
// (v1 the opposite); the object is put back as it was.
GAME_FUNCTION(obj_sweep_trial_filter) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t filter = vexo::stack_arg_u32(rdram, ctx, 0);
    abi::StackFrame copy(ctx, filter_bytes);
    copy_words(rdram, copy.at(0), filter, filter_bytes);
    vexo::store_u8(rdram, copy.at(sweep::filter::response), 0);
    vexo::store_u8(rdram, copy.at(sweep::filter::response_b), 1);
    trial(rdram, ctx, obj, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), copy.at(0));
    const bool clear = load_u32(rdram, sweep::default_result + sweep::result::object) == 0 &&
                       load_u32(rdram, sweep::default_result + sweep::result::word_9c) == 0;
    vexo::return_s32(ctx, clear ? 1 : 0);
    ctx->gpr[vexo::reg::v1] = clear ? 0 : 1;
}

}  // namespace game
