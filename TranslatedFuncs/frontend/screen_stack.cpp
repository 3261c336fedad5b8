// The screen stack: opening and dropping screens, deciding which screens are shown and which
// take input, and the front end's start and stop.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "screen_stack_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace st = ui_stack;
namespace sc = ui_stack::screen;
using vexo::arg_u32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::return_s32;
using vexo::store_u32;

constexpr std::uint32_t msg_activate = 2;

// The number of records in use, as an index bound: the count word lives in game memory, so a
// value outside 0..30 is taken as the nearest end rather than used to index past the stack.
std::int32_t screen_count(const std::uint8_t* rdram) {
    return std::clamp(load_s32(rdram, st::screen_count), 0, st::max_screens);
}

std::uint32_t field(const std::uint8_t* rdram, std::int32_t index, std::uint32_t offset) {
    return load_u32(rdram, st::screen_at(index) + offset);
}

void set_shown(std::uint8_t* rdram, std::uint32_t object, bool shown) {
    if (object == 0) return;
    const std::uint32_t state = load_u32(rdram, object + uiobj::state);
    store_u32(rdram, object + uiobj::state, shown ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// The common steps of every removal: the root is marked and queued for the reaping pass
// (unless the queue is full), and the records above close the gap.
void remove_screen(std::uint8_t* rdram, MipsContext* ctx, std::int32_t index) {
    const std::uint32_t record = st::screen_at(index);
    const std::uint32_t object = load_u32(rdram, record + sc::object);
    const std::int32_t released = std::clamp(load_s32(rdram, st::release_count), 0, st::max_released);
    if (object != 0 && released < st::max_released) {
        abi::call(rdram, ctx, ui_obj_mark_removed, {object});
        store_u32(rdram, st::release_queue + 4 * static_cast<std::uint32_t>(released), object);
        store_u32(rdram, st::release_count, static_cast<std::uint32_t>(released + 1));
    }
    store_u32(rdram, record + sc::object, 0);
    const std::int32_t count = screen_count(rdram);
    const std::uint32_t moved_words = count > index ? (static_cast<std::uint32_t>(count - 1 - index) * sc::size) / 4 : 0;
    for (std::uint32_t w = 0; w < moved_words; ++w)
        store_u32(rdram, record + 4 * w, load_u32(rdram, record + sc::size + 4 * w));
    store_u32(rdram, st::screen_count, static_cast<std::uint32_t>(std::max(count - 1, 0)));
    abi::call(rdram, ctx, ui_screen_stack_refresh, {});
}

// The lowest record holding the object, or -1.
std::int32_t find_object(const std::uint8_t* rdram, std::uint32_t object) {
    const std::int32_t count = screen_count(rdram);
    for (std::int32_t i = 0; i < count; ++i)
        if (field(rdram, i, sc::object) == object) return i;
    return -1;
}

}  // namespace

GAME_FUNCTION(ui_frontend_start) {
    if (load_u32(rdram, st::started) != 0) return;
    vexo::fill_rdram(rdram, st::block, 0, st::block_bytes);
    store_u32(rdram, st::started, 1);
    store_u32(rdram, st::screen_count, 0);
    store_u32(rdram, st::input_port, 0xFFFFFFFFu);
    abi::call(rdram, ctx, font_tables_build, {});
    abi::call(rdram, ctx, ui_obj_pool_init, {});
    abi::call(rdram, ctx, state_new_setup, {});
}

GAME_FUNCTION(ui_frontend_stop) {
    if (load_u32(rdram, st::started) == 0) return;
    store_u32(rdram, st::started, 0);
    abi::call(rdram, ctx, ui_obj_pool_release, {});
}

GAME_FUNCTION(ui_push_screen) {
    const std::uint32_t object = arg_u32(ctx, 0);
    const std::uint32_t flags = arg_u32(ctx, 1);
    const std::uint32_t port_mask = arg_u32(ctx, 2);
    if (object == 0) return;
    // The newest screen gives way, so the oldest screens stay open.
    if (screen_count(rdram) >= st::max_screens) abi::call(rdram, ctx, ui_drop_screen, {});
    const std::int32_t index = screen_count(rdram);
    const std::uint32_t record = st::screen_at(index);
    store_u32(rdram, st::screen_count, static_cast<std::uint32_t>(index + 1));
    vexo::fill_rdram(rdram, record, 0, sc::size);
    store_u32(rdram, record + sc::flags, flags);
    store_u32(rdram, record + sc::port_mask, port_mask);
    store_u32(rdram, record + sc::object, object);
    abi::call(rdram, ctx, ui_screen_stack_refresh, {});
    abi::call(rdram, ctx, obj_send_message, {object, msg_activate, 0, 0});
}

GAME_FUNCTION(ui_screen_stack_refresh) {
    const std::int32_t count = screen_count(rdram);
    for (std::int32_t i = 0; i < count; ++i) {
        store_u32(rdram, st::screen_at(i) + sc::input_blocked, 0);
        store_u32(rdram, st::screen_at(i) + sc::hidden, 0);
        set_shown(rdram, field(rdram, i, sc::object), true);
    }
    // Each record covers by its own flags, whether or not a record above covers it.
    for (std::int32_t upper = count - 1; upper >= 0; --upper) {
        const std::uint32_t flags = field(rdram, upper, sc::flags);
        if ((flags & (st::block_input | st::hide_below)) == 0) continue;
        const std::uint32_t group = field(rdram, upper, sc::group);
        for (std::int32_t lower = upper - 1; lower >= 0; --lower) {
            if (group != 0 && group != field(rdram, lower, sc::group)) continue;
            const std::uint32_t lower_flags = field(rdram, lower, sc::flags);
            if ((flags & st::hide_below) != 0 && (lower_flags & st::keep_shown) == 0) {
                store_u32(rdram, st::screen_at(lower) + sc::hidden, 1);
                set_shown(rdram, field(rdram, lower, sc::object), false);
            }
            if ((flags & st::block_input) != 0 && (lower_flags & st::keep_input) == 0)
                store_u32(rdram, st::screen_at(lower) + sc::input_blocked, 1);
        }
    }
}

GAME_FUNCTION(ui_drop_screen) {
    const std::int32_t count = screen_count(rdram);
    if (count > 0) remove_screen(rdram, ctx, count - 1);
}

GAME_FUNCTION(ui_drop_screen_by_tag) {
    const std::uint32_t tag = arg_u32(ctx, 0);
    if (tag != 0) {
        const std::int32_t count = screen_count(rdram);
        for (std::int32_t i = 0; i < count; ++i) {
            if (field(rdram, i, sc::tag) != tag) continue;
            remove_screen(rdram, ctx, i);
            return_s32(ctx, 1);
            return;
        }
    }
    return_s32(ctx, 0);
}

GAME_FUNCTION(ui_drop_input_screens) {
    // A removal moves the next record into the same index, which is examined again.
    for (std::int32_t i = 0; i < screen_count(rdram);) {
        if (field(rdram, i, sc::port_mask) != 0)
            remove_screen(rdram, ctx, i);
        else
            ++i;
    }
}

GAME_FUNCTION(ui_clear_input_screens) { abi::call(rdram, ctx, ui_drop_input_screens, {}); }

GAME_FUNCTION(ui_drop_all_screens) {
    while (screen_count(rdram) > 0) remove_screen(rdram, ctx, 0);
}

GAME_FUNCTION(ui_set_screen_flags) {
    const std::uint32_t object = arg_u32(ctx, 0);
    const std::uint32_t flags = arg_u32(ctx, 1);
    const std::int32_t index = object != 0 ? find_object(rdram, object) : -1;
    if (index < 0) {
        return_s32(ctx, 0);
        return;
    }
    store_u32(rdram, st::screen_at(index) + sc::flags, flags);
    abi::call(rdram, ctx, ui_screen_stack_refresh, {});
    return_s32(ctx, 1);
}

GAME_FUNCTION(ui_set_screen_tag) {
    const std::uint32_t object = arg_u32(ctx, 0);
    const std::uint32_t tag = arg_u32(ctx, 1);
    const std::int32_t index = object != 0 && tag != 0 ? find_object(rdram, object) : -1;
    if (index >= 0) store_u32(rdram, st::screen_at(index) + sc::tag, tag);
    return_s32(ctx, index >= 0 ? 1 : 0);
}

}  // namespace game
