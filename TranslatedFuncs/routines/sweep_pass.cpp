// One test pass of a collision sweep: the segment's delta, length, direction and bounds,
// then the geometry tests the caller's filter selects. Also the small routines that fill
// a query's shape, clear its cached words and clear the shared result record.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t reach_margin = 0x800F8B8C;       // f32
constexpr std::uint32_t inverse_numerator = 0x800F8AB8;  // f64

namespace q = sweep::query;

// Minimum and maximum of one axis as the compiled comparisons pick them: an unordered
// pair gives the start for both.
void store_axis_bounds(std::uint8_t* rdram, std::uint32_t query, std::uint32_t axis) {
    const float start = load_f32(rdram, query + q::start + axis);
    const float end = load_f32(rdram, query + q::end + axis);
    store_f32(rdram, query + q::bounds_min + axis, start >= end ? end : start);
    store_f32(rdram, query + q::bounds_max + axis, end >= start ? end : start);
}

bool filter_has(const std::uint8_t* rdram, std::uint32_t filter, std::uint32_t bit) {
    return (load_u32(rdram, filter + sweep::filter::bits) & bit) != 0;
}

}  // namespace

// a0 query: v0 = 1 when one of the selected tests left a hit in the query.
GAME_FUNCTION(sweep_test_pass) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t filter = load_u32(rdram, query + q::filter);
    abi::call(rdram, ctx, sweep_hit_reset, {query + q::hit});

    const math::Vec3 start = math::load_vec3(rdram, query + q::start);
    const math::Vec3 end = math::load_vec3(rdram, query + q::end);
    const math::Vec3 delta{end.x - start.x, end.y - start.y, end.z - start.z};
    math::store_vec3(rdram, query + q::delta, delta);
    const float length = math::call_sqrtf(rdram, ctx, ((delta.x * delta.x) + (delta.y * delta.y)) + (delta.z * delta.z));
    store_f32(rdram, query + q::length, length);
    if (length == 0.0f && load_u32(rdram, query + q::own_object) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }

    if (length == 0.0f) {
        math::store_vec3(rdram, query + q::direction, delta);
    } else {
        const auto f = static_cast<float>(vexo::load_f64(rdram, inverse_numerator) / static_cast<double>(length));
        math::store_vec3(rdram, query + q::direction, {delta.x * f, delta.y * f, delta.z * f});
    }
    for (std::uint32_t axis = 0; axis < 12; axis += 4) store_axis_bounds(rdram, query, axis);
    store_f32(rdram, query + q::rect, load_f32(rdram, query + q::bounds_min));
    store_f32(rdram, query + q::rect + 8, load_f32(rdram, query + q::bounds_max));
    store_f32(rdram, query + q::rect + 12, load_f32(rdram, query + q::bounds_max + 8));
    store_f32(rdram, query + q::rect + 4, load_f32(rdram, query + q::bounds_min + 8));

    if (filter_has(rdram, filter, sweep::filter::test_objects)) abi::call(rdram, ctx, sweep_objects_all, {query});
    if (filter_has(rdram, filter, sweep::filter::test_scene_triangles)) abi::call(rdram, ctx, sweep_scene_tri, {query});
    if (length != 0.0f) {
        if (filter_has(rdram, filter, sweep::filter::test_boxed_objects))
            abi::call(rdram, ctx, sweep_objects_boxed, {query});
        if (filter_has(rdram, filter, sweep::filter::test_level_blocks)) abi::call(rdram, ctx, sweep_level_blocks, {query});
    }
    vexo::return_s32(ctx, load_u32(rdram, query + q::hit + sweep::hit::kind) != 0 ? 1 : 0);
}

// a0 query, a1 A, a2 B, a3 C (float bits), stack word D: the reach is the larger of A and
// C (A when the comparison fails, unordered included) plus a margin.
GAME_FUNCTION(sweep_query_shape) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const float a = math::float_arg(ctx, 1);
    const float c = math::float_arg(ctx, 3);
    store_f32(rdram, query + q::shape_a, a);
    store_u32(rdram, query + q::shape_b, vexo::arg_u32(ctx, 2));
    store_f32(rdram, query + q::shape_c, c);
    store_u32(rdram, query + q::shape_d, vexo::stack_arg_u32(rdram, ctx, 0));
    store_f32(rdram, query + q::reach, (c >= a ? c : a) + load_f32(rdram, reach_margin));
}

// a0 query, a1 value (float bits): every size the value, no base offset.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_query_shape_uniform) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    store_u32(rdram, query + q::shape_d, 0);
    store_u32(rdram, query + q::shape_b, value);
    store_u32(rdram, query + q::shape_c, value);
    store_u32(rdram, query + q::reach, value);
    store_u32(rdram, query + q::shape_a, value);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_query_clear_words_call) {
    abi::call(rdram, ctx, sweep_query_clear_words, {vexo::arg_u32(ctx, 0)});
}

// a0 query: forgets the cached face normal.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_query_clear_words) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    for (std::uint32_t word = 0; word < 12; word += 4) store_u32(rdram, query + q::cached_normal + word, 0);
}

// Clears the kind and slot words of the current result record.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sweep_result_clear) {
    const std::uint32_t result = load_u32(rdram, sweep::result_pointer);
    namespace r = sweep::result;
    for (const std::uint32_t word :
         {r::object, r::trigger_object, r::word_9c, r::word_b0, r::medium_floor, r::last_kind, r::last_surface_flags})
        store_u32(rdram, result + word, 0);
}

}  // namespace game
