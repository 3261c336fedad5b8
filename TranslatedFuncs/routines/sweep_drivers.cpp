// The four one-pass sweep drivers: a segment is swept with a point, a uniform size, a
// body shape or the caller's own query; a hit is handed to the result record and
// answered. They return the number of hits handled, 0 or 1.

#include <array>
#include <bit>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

namespace q = sweep::query;

using Point = std::array<std::uint32_t, 3>;  // float bits x, y, z

struct Segment {
    std::uint32_t mover;
    Point start;
    Point end;
    std::uint32_t filter;
};

bool same_point(const Point& a, const Point& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::bit_cast<float>(a[i]) != std::bit_cast<float>(b[i])) return false;
    return true;
}

bool own_object(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj != 0 && vexo::load_u8(rdram, obj + object::record_class) == object::class_actor &&
           (load_u32(rdram, obj + object::flags) & object::flag_player) != 0;
}

void copy_vec(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, to + i, load_u32(rdram, from + i));
}

// Everything after the shape: the cleared result, the query's fields and one pass.
std::int32_t sweep_once(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t query, const Segment& s) {
    abi::call(rdram, ctx, sweep_result_clear, {});
    if (same_point(s.start, s.end)) return 0;
    store_u32(rdram, query + q::mover, s.mover);
    store_u32(rdram, query + q::own_object, own_object(rdram, s.mover) ? 1 : 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        store_u32(rdram, query + q::start + 4 * i, s.start[i]);
        store_u32(rdram, query + q::end + 4 * i, s.end[i]);
    }
    for (const std::uint32_t field : {q::wall_height, q::wall_probe, q::step_flag, q::gravity_flag, q::velocity_flag,
                                      q::budget_horizontal, q::budget_vertical, q::floor_triangle})
        store_u32(rdram, query + field, 0);
    store_u32(rdram, query + q::filter, s.filter);
    abi::call(rdram, ctx, sweep_query_clear_words_call, {query});

    if (abi::call(rdram, ctx, sweep_test_pass, {query}) == 0) {
        copy_vec(rdram, query + q::start, query + q::end);
        return 0;
    }
    abi::call(rdram, ctx, sweep_result_store, {query});
    abi::call(rdram, ctx, sweep_respond, {query});
    copy_vec(rdram, query + q::start, query + q::hit + sweep::hit::contact);
    copy_vec(rdram, query + q::end, query + q::next_end);
    copy_vec(rdram, query + q::velocity, query + q::next_velocity);
    return 1;
}

// a0 object, a1..a3 start, stack words 0..2 end, 3 filter.
Segment register_segment(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 0),
            {vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)},
            {vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 2)},
            vexo::stack_arg_u32(rdram, ctx, 3)};
}

}  // namespace

// A point swept from the start to the end.
GAME_FUNCTION(sweep_segment_once) {
    const Segment s = register_segment(rdram, ctx);
    abi::StackFrame frame(ctx, q::size);
    abi::call(rdram, ctx, sweep_query_shape_uniform, {frame.at(0), 0});
    vexo::return_s32(ctx, sweep_once(rdram, ctx, frame.at(0), s));
}

// Stack word 4: the size of a uniform shape.
GAME_FUNCTION(sweep_segment_radius) {
    const Segment s = register_segment(rdram, ctx);
    const std::uint32_t size = vexo::stack_arg_u32(rdram, ctx, 4);
    abi::StackFrame frame(ctx, q::size);
    abi::call(rdram, ctx, sweep_query_shape_uniform, {frame.at(0), size});
    vexo::return_s32(ctx, sweep_once(rdram, ctx, frame.at(0), s));
}

// Stack words 4..7: the shape values A, B, C and D.
GAME_FUNCTION(s0_float_1240) {
    const Segment s = register_segment(rdram, ctx);
    std::array<std::uint32_t, 4> shape{};
    for (unsigned i = 0; i < 4; ++i) shape[i] = vexo::stack_arg_u32(rdram, ctx, 4 + i);
    abi::StackFrame frame(ctx, q::size);
    abi::call(rdram, ctx, sweep_query_shape, {frame.at(0), shape[0], shape[1], shape[2], shape[3]});
    vexo::return_s32(ctx, sweep_once(rdram, ctx, frame.at(0), s));
}

// a0 object, a1 the caller's query (its shape already set), a2, a3 and stack word 0 the
// start, stack words 1..3 the end, 4 the filter. The hit stays in the caller's query.
GAME_FUNCTION(sweep_segment_query) {
    const Segment s{vexo::arg_u32(ctx, 0),
                    {vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0)},
                    {vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 2), vexo::stack_arg_u32(rdram, ctx, 3)},
                    vexo::stack_arg_u32(rdram, ctx, 4)};
    vexo::return_s32(ctx, sweep_once(rdram, ctx, vexo::arg_u32(ctx, 1), s));
}

}  // namespace game
