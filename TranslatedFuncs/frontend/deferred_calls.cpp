// The front end's routine lists: the deferred-call stack of routines to come back to, the call
// list walked forward and backward, and the call of a routine named by its game address.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_stack_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {
namespace {

namespace st = ui_stack;
using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// The counts live in game memory: as index bounds they are kept within their lists.
std::int32_t deferred_count(const std::uint8_t* rdram) {
    return std::clamp(load_s32(rdram, st::deferred_count), 0, st::max_deferred);
}

std::int32_t call_list_count(const std::uint8_t* rdram) {
    return std::clamp(load_s32(rdram, st::call_list_count), 0, st::max_calls);
}

std::uint32_t entry(const std::uint8_t* rdram, std::uint32_t list, std::int32_t index) {
    return load_u32(rdram, list + 4 * static_cast<std::uint32_t>(index));
}

void call_routine(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t routine) {
    abi::call(rdram, ctx, util_call_routine, {routine});
}

void push_deferred(std::uint8_t* rdram, std::uint32_t routine) {
    const std::int32_t count = deferred_count(rdram);
    if (routine == 0 || count >= st::max_deferred) return;
    store_u32(rdram, st::deferred + 4 * static_cast<std::uint32_t>(count), routine);
    store_u32(rdram, st::deferred_count, static_cast<std::uint32_t>(count + 1));
}

void push_current_routine(std::uint8_t* rdram) { push_deferred(rdram, load_u32(rdram, st::current_routine)); }

// Pops and calls the top of the deferred stack when it names a routine; false when it does
// not, so the caller may turn to the call list.
bool run_top(std::uint8_t* rdram, MipsContext* ctx) {
    const std::int32_t count = deferred_count(rdram);
    if (count == 0) return false;
    const std::uint32_t top = entry(rdram, st::deferred, count - 1);
    if (top == 0) return false;
    store_u32(rdram, st::deferred_count, static_cast<std::uint32_t>(count - 1));
    call_routine(rdram, ctx, top);
    return true;
}

void pop_and_call(std::uint8_t* rdram, MipsContext* ctx) {
    const std::int32_t count = deferred_count(rdram);
    if (count == 0) return;
    const std::uint32_t top = entry(rdram, st::deferred, count - 1);
    store_u32(rdram, st::deferred_count, static_cast<std::uint32_t>(count - 1));
    call_routine(rdram, ctx, top);
}

void call_list_step(std::uint8_t* rdram, MipsContext* ctx, std::int32_t position) {
    store_u32(rdram, st::call_list_pos, static_cast<std::uint32_t>(position));
    const std::uint32_t routine = entry(rdram, st::call_list, position);
    if (routine != 0) call_routine(rdram, ctx, routine);
}

}  // namespace

GAME_FUNCTION(util_call_routine) {
    const std::uint32_t routine = arg_u32(ctx, 0);
    if (routine == 0) return;
    store_u32(rdram, st::current_routine, routine);
    // The routine sees the same registers: a0 is its own address, a1..a3 pass through.
    vexo::lookup_function(routine)(rdram, ctx);
}

GAME_FUNCTION(ui_defer_call) { push_deferred(rdram, arg_u32(ctx, 0)); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(ui_deferred_clear) {
    store_u32(rdram, st::deferred_count, 0);
}

GAME_FUNCTION(ui_deferred_reset) {
    store_u32(rdram, st::call_list_count, 0);
    store_u32(rdram, st::call_list_pos, 0xFFFFFFFFu);
    if (arg_u32(ctx, 0) != 0) store_u32(rdram, st::deferred_count, 0);
}

GAME_FUNCTION(ui_queue_call) {
    const std::uint32_t routine = arg_u32(ctx, 0);
    const std::int32_t count = call_list_count(rdram);
    if (routine == 0 || count >= st::max_calls) return;
    store_u32(rdram, st::call_list + 4 * static_cast<std::uint32_t>(count), routine);
    store_u32(rdram, st::call_list_count, static_cast<std::uint32_t>(count + 1));
}

GAME_FUNCTION(ui_queue_set_pos) {
    const auto index = static_cast<std::int32_t>(arg_u32(ctx, 0));
    const std::int32_t position = index < 0 ? -1 : std::min(index, call_list_count(rdram) - 1);
    store_u32(rdram, st::call_list_pos, static_cast<std::uint32_t>(position));
}

GAME_FUNCTION(ui_queue_truncate) {
    const std::uint32_t count = load_u32(rdram, st::call_list_pos) + 1;
    store_u32(rdram, st::call_list_count, count);
    vexo::return_s32(ctx, static_cast<std::int32_t>(count));
}

GAME_FUNCTION(ui_run_deferred) {
    if (run_top(rdram, ctx)) return;
    // A position below -1 in game memory is taken as -1, so the step never indexes before the list.
    const std::int32_t position = std::max(load_s32(rdram, st::call_list_pos), -1);
    if (position < call_list_count(rdram) - 1) call_list_step(rdram, ctx, position + 1);
}

GAME_FUNCTION(ui_run_deferred_back) {
    if (run_top(rdram, ctx)) return;
    // A position past the list in game memory steps back onto its last entry.
    const std::int32_t position = std::min(load_s32(rdram, st::call_list_pos), call_list_count(rdram));
    if (position > 0) call_list_step(rdram, ctx, position - 1);
}

GAME_FUNCTION(ui_run_deferred_or_back) {
    abi::call(rdram, ctx, arg_u32(ctx, 0) != 0 ? ui_run_deferred : ui_run_deferred_back, {});
}

GAME_FUNCTION(ui_deferred_return) { pop_and_call(rdram, ctx); }

GAME_FUNCTION(ui_defer_and_drop) {
    const std::uint32_t drop = arg_u32(ctx, 0);
    push_current_routine(rdram);
    if (drop != 0) abi::call(rdram, ctx, ui_drop_screen, {});
}

GAME_FUNCTION(ui_drop_and_return) {
    abi::call(rdram, ctx, ui_drop_screen, {});
    pop_and_call(rdram, ctx);
}

GAME_FUNCTION(ui_drop_and_call) {
    const std::uint32_t routine = arg_u32(ctx, 0);
    abi::call(rdram, ctx, ui_drop_screen, {});
    if (routine != 0)
        call_routine(rdram, ctx, routine);
    else
        pop_and_call(rdram, ctx);
}

GAME_FUNCTION(ui_defer_drop_and_call) {
    const std::uint32_t routine = arg_u32(ctx, 0);
    push_current_routine(rdram);
    abi::call(rdram, ctx, ui_drop_screen, {});
    if (routine != 0) call_routine(rdram, ctx, routine);
}

}  // namespace game
