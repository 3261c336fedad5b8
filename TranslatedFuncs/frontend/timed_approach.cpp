// Values that approach a target over a remaining time (records of one, two or four float
// components), a lone float stepped toward a target, and the grid placement of an object's
// children.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "tween_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put_f32;
float arg_f32(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }

int sign(float value) { return value > 0.0f ? 1 : value < 0.0f ? -1 : 0; }

void finish(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i)
        put_f32(rdram, rec + tween::current(n) + 4 * i, f32(rdram, rec + tween::target(n) + 4 * i));
}

// One step of an n-component record; true when every component has reached its target.
bool step(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t n, float dt, float rate, std::uint32_t end_threshold,
          std::uint32_t default_rate) {
    float distance[4];
    bool all_still = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        distance[i] = f32(rdram, rec + tween::target(n) + 4 * i) - f32(rdram, rec + tween::current(n) + 4 * i);
        if (distance[i] != 0.0f) all_still = false;
    }
    const float remaining = f32(rdram, rec + tween::remaining(n)) - dt;
    put_f32(rdram, rec + tween::remaining(n), remaining);
    if (remaining <= f32(rdram, end_threshold) || all_still) {
        finish(rdram, rec, n);
        return true;
    }
    if (rate == 0.0f) rate = f32(rdram, default_rate);
    bool done = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t cur = rec + tween::current(n) + 4 * i;
        const float target = f32(rdram, rec + tween::target(n) + 4 * i);
        const float moved = f32(rdram, cur) + distance[i] / remaining * rate * dt;
        put_f32(rdram, cur, moved);
        if (sign(distance[i]) == sign(target - moved)) {
            done = false;
        } else {
            put_f32(rdram, cur, target);
        }
    }
    if (done) finish(rdram, rec, n);
    return done;
}

// The multi-component initialiser: given start and target blocks copied in, the time kept
// when it is 0, and the current values reset to the start.
void init(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t from = vexo::arg_u32(ctx, 1);
    const std::uint32_t to = vexo::arg_u32(ctx, 2);
    const float time = arg_f32(ctx, 3);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (from != 0) vexo::store_u32(rdram, rec + tween::start(n) + 4 * i, vexo::load_u32(rdram, from + 4 * i));
        if (to != 0) vexo::store_u32(rdram, rec + tween::target(n) + 4 * i, vexo::load_u32(rdram, to + 4 * i));
    }
    if (time != 0.0f) put_f32(rdram, rec + tween::remaining(n), std::max(time, 0.0f));
    for (std::uint32_t i = 0; i < n; ++i)
        vexo::store_u32(rdram, rec + tween::current(n) + 4 * i, vexo::load_u32(rdram, rec + tween::start(n) + 4 * i));
}

// The byte comparison of the current values with the targets: +0.0 and -0.0 differ.
bool same_bytes(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (vexo::load_u32(rdram, rec + tween::current(n) + 4 * i) !=
            vexo::load_u32(rdram, rec + tween::target(n) + 4 * i))
            return false;
    }
    return true;
}

void return_flag(MipsContext* ctx, bool flag) { vexo::return_s32(ctx, flag ? 1 : 0); }

}  // namespace

// a0 record, a1 start, a2 target, a3 time; f0 the start.
GAME_FUNCTION(tween1_init) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const float start = arg_f32(ctx, 1);
    put_f32(rdram, rec + tween::start(1), start);
    put_f32(rdram, rec + tween::current(1), start);
    put_f32(rdram, rec + tween::target(1), arg_f32(ctx, 2));
    put_f32(rdram, rec + tween::remaining(1), std::max(arg_f32(ctx, 3), 0.0f));
    vexo::set_fpr_f32(ctx, 0, start);
}

// a0 record, a1 time step, a2 rate (0 = the default); v0 1 when the target is reached.
GAME_FUNCTION(tween1_step) {
    return_flag(ctx, step(rdram, vexo::arg_u32(ctx, 0), 1, arg_f32(ctx, 1), arg_f32(ctx, 2), tween::one::end_threshold,
                          tween::one::default_rate));
}

GAME_FUNCTION(tween1_finish) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    finish(rdram, rec, 1);
    vexo::set_fpr_f32(ctx, 0, f32(rdram, rec + tween::target(1)));
}

// A float comparison, unlike the byte comparison of the larger records.
GAME_FUNCTION(tween1_done) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    return_flag(ctx, f32(rdram, rec + tween::current(1)) == f32(rdram, rec + tween::target(1)));
}

GAME_FUNCTION(tween2_init) { init(rdram, ctx, 2); }

GAME_FUNCTION(tween2_step) {
    return_flag(ctx, step(rdram, vexo::arg_u32(ctx, 0), 2, arg_f32(ctx, 1), arg_f32(ctx, 2), tween::two::end_threshold,
                          tween::two::default_rate));
}

GAME_FUNCTION(tween2_finish) { finish(rdram, vexo::arg_u32(ctx, 0), 2); }

GAME_FUNCTION(tween2_done) { return_flag(ctx, same_bytes(rdram, vexo::arg_u32(ctx, 0), 2)); }

GAME_FUNCTION(tween4_init) { init(rdram, ctx, 4); }

GAME_FUNCTION(tween4_step) {
    return_flag(ctx, step(rdram, vexo::arg_u32(ctx, 0), 4, arg_f32(ctx, 1), arg_f32(ctx, 2), tween::four::end_threshold,
                          tween::four::default_rate));
}

GAME_FUNCTION(tween4_finish) { finish(rdram, vexo::arg_u32(ctx, 0), 4); }

GAME_FUNCTION(tween4_done) { return_flag(ctx, same_bytes(rdram, vexo::arg_u32(ctx, 0), 4)); }

// a0 address of the value, a1 target, a2 rate, a3 time step; v0 1 when the value reached or
// passed the target (and was stopped there). The caller gives the step its direction.
GAME_FUNCTION(float_step_toward) {
    const std::uint32_t value = vexo::arg_u32(ctx, 0);
    const float target = arg_f32(ctx, 1);
    const float before = f32(rdram, value);
    float after = before + arg_f32(ctx, 2) * arg_f32(ctx, 3);
    const bool arrived = sign(target - after) != sign(target - before);
    if (arrived) after = target;
    put_f32(rdram, value, after);
    return_flag(ctx, arrived);
}

// a0 parent, a1 columns (0 = as many as fit), a2 cell width, a3 cell height (0 = automatic),
// stack +0x10 horizontal margin, +0x14 vertical margin.
GAME_FUNCTION(ui_obj_place) {
    const std::uint32_t parent = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, 0);
    if (parent == 0) return;
    const auto n = static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_child_count, {parent}));
    if (n <= 0) return;
    const auto columns_arg = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    float cw = arg_f32(ctx, 2);
    float ch = arg_f32(ctx, 3);
    const float mx = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 0));
    const float my = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 1));
    const float aw = f32(rdram, grid::extent) - 2.0f * mx;
    const float ah = f32(rdram, grid::extent) - 2.0f * my;
    if (cw == 0.0f) cw = aw / static_cast<float>(columns_arg) * f32(rdram, grid::auto_width);
    std::int32_t cols = columns_arg != 0 ? columns_arg : abi::truncate_to_s32(aw / cw);
    // No column fits (a cell of width 0 or wider than the area): one column rather than a
    // division by zero, and rather than rows that never take a child.
    if (cols < 1) cols = 1;
    const auto spread = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(cols) - 1);
    const std::int32_t rows = abi::div_s32_unguarded(spread, cols).quotient;
    const float gx = cols < 2 ? 0.0f : (aw - static_cast<float>(cols) * cw) / static_cast<float>(cols - 1);
    if (ch == 0.0f) ch = ah / static_cast<float>(rows) * f32(rdram, grid::auto_height);
    const float gy = rows < 2 ? 0.0f : (ah - static_cast<float>(rows) * ch) / static_cast<float>(rows - 1);

    std::uint32_t child = vexo::load_u32(rdram, parent + uiobj::first_child);
    float y = my;
    while (child != 0) {
        float x = mx;
        for (std::int32_t c = 0; c < cols && child != 0; ++c) {
            abi::call(rdram, ctx, ui_obj_set_words_28, {child, bits(x), bits(y)});
            abi::call(rdram, ctx, ui_obj_set_words_30, {child, bits(cw), bits(ch)});
            x += cw + gx;
            child = vexo::load_u32(rdram, child + uiobj::next);
        }
        y += ch + gy;
    }
}

}  // namespace game
