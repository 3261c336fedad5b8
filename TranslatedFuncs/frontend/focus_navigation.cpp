// Focus changes and focus navigation: `ui_focus` walks the focus links from a target up to
// the top object, and the navigation messages pick the target among the focus's siblings by
// step bytes or by overlapping rectangles, wrapping round where the style allows.

#include "focus_navigation.hpp"

#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t usable_state = uiobj::state_alive | uiobj::state_visible;

// How one navigation message searches.
struct Direction {
    std::uint32_t step_byte;     // offset of the step count in the focused child
    std::uint32_t pos;           // the extent compared: x and w, or y and h
    std::uint32_t size;
    bool backwards;              // earlier siblings, and the wrap starts at the last child
    std::uint32_t enable_bits;
    std::uint32_t wrap_bit;
    std::uint32_t search_margin;  // f32 game constants
    std::uint32_t wrap_margin;
    std::uint32_t entry;          // the focus argument the target receives with message 10
};

constexpr std::uint32_t style_vertical = 0x8000;
constexpr std::uint32_t style_vertical_wrap = 0x20000;
constexpr std::uint32_t style_horizontal = 0x10000;
constexpr std::uint32_t style_horizontal_wrap = 0x40000;

Direction direction_of(std::uint32_t msg) {
    constexpr std::uint32_t vertical = style_vertical | style_vertical_wrap;
    constexpr std::uint32_t horizontal = style_horizontal | style_horizontal_wrap;
    switch (msg) {
        case uimsg::navigate_up:
            return {uiobj::nav_step + 2, uiobj::x, uiobj::w, true, vertical, style_vertical_wrap, 0x800F5B10, 0x800F5B14, 1};
        case uimsg::navigate_down:
            return {uiobj::nav_step + 3, uiobj::x, uiobj::w, false, vertical, style_vertical_wrap, 0x800F5B18, 0x800F5B1C, 2};
        case uimsg::navigate_left:
            return {uiobj::nav_step + 0, uiobj::y, uiobj::h, true, horizontal, style_horizontal_wrap, 0x800F5B20, 0x800F5B24, 3};
        default:
            return {uiobj::nav_step + 1, uiobj::y, uiobj::h, false, horizontal, style_horizontal_wrap, 0x800F5B28, 0x800F5B2C, 4};
    }
}

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) {
    return load_u32(rdram, obj + offset);
}

float f32(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) { return load_f32(rdram, obj + offset); }

bool input_blocked(const std::uint8_t* rdram, std::uint32_t obj) {
    return (word(rdram, obj, uiobj::state) & uiobj::state_input_blocked) != 0;
}

bool usable(const std::uint8_t* rdram, std::uint32_t obj) {
    return (word(rdram, obj, uiobj::state) & usable_state) == usable_state &&
           (word(rdram, obj, uiobj::style) & uiobj::style_focusable) != 0;
}

std::uint32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param,
                   std::uint32_t extra) {
    return abi::call(rdram, ctx, obj_send_message, {obj, msg, param, extra});
}

bool is_proper_ancestor(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t ancestor) {
    for (std::uint32_t up = word(rdram, obj, uiobj::parent); up != 0; up = word(rdram, up, uiobj::parent))
        if (up == ancestor) return true;
    return false;
}

// The step rule: from the focus, each unusable child sends the walk on by its own step count.
// The counts are game data, so a walk that has taken more steps than there are children is
// going round in a circle and finds nothing.
std::uint32_t step_target(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t focus, const Direction& d) {
    const std::uint32_t children = word(rdram, obj, uiobj::child_count);
    std::uint32_t candidate = focus;
    for (std::uint32_t moves = 0; moves <= children; ++moves) {
        if (usable(rdram, candidate)) return candidate;
        const std::int8_t k = vexo::load_s8(rdram, candidate + d.step_byte);
        if (k == 0) return candidate;
        const std::uint32_t link = k < 0 ? uiobj::prev : uiobj::next;
        const int distance = k < 0 ? -k : k;
        for (int i = 0; i < distance; ++i) {
            candidate = word(rdram, candidate, link);
            if (candidate == 0) return 0;
        }
    }
    return 0;
}

bool overlaps(const std::uint8_t* rdram, std::uint32_t candidate, std::uint32_t focus, const Direction& d, float margin) {
    if (!usable(rdram, candidate)) return false;
    const float c_pos = f32(rdram, candidate, d.pos);
    const float f_pos = f32(rdram, focus, d.pos);
    return c_pos + f32(rdram, candidate, d.size) - margin >= f_pos + margin &&
           f_pos + f32(rdram, focus, d.size) - margin >= c_pos + margin;
}

std::uint32_t scan(const std::uint8_t* rdram, std::uint32_t from, std::uint32_t focus, const Direction& d,
                   float margin) {
    const std::uint32_t link = d.backwards ? uiobj::prev : uiobj::next;
    for (std::uint32_t c = from; c != 0; c = word(rdram, c, link))
        if (overlaps(rdram, c, focus, d, margin)) return c;
    return 0;
}

// The geometric rule: the nearest sibling in the message's direction whose extent overlaps the
// focus's, else, with the wrap bit, the first such child from the far end.
std::uint32_t geometric_target(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t focus, const Direction& d) {
    const std::uint32_t style = word(rdram, obj, uiobj::style);
    if ((style & d.enable_bits) == 0) return 0;
    const std::uint32_t neighbour = word(rdram, focus, d.backwards ? uiobj::prev : uiobj::next);
    const std::uint32_t found = scan(rdram, neighbour, focus, d, load_f32(rdram, d.search_margin));
    if (found != 0 || (style & d.wrap_bit) == 0) return found;
    const std::uint32_t wrap_start = word(rdram, obj, d.backwards ? uiobj::last_child : uiobj::first_child);
    return scan(rdram, wrap_start, focus, d, load_f32(rdram, d.wrap_margin));
}

}  // namespace

namespace frontend {

std::uint32_t navigate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg,
                       std::uint32_t param, std::uint32_t extra) {
    if (input_blocked(rdram, obj)) return 0;
    const std::uint32_t focus = word(rdram, obj, uiobj::focus);
    if (focus == 0) return 0;
    // A focused child that moves its own focus has handled the message.
    if (!input_blocked(rdram, focus) && send(rdram, ctx, focus, msg, param, extra) != 0) return 1;
    const std::uint32_t current = word(rdram, obj, uiobj::focus);
    if (current == 0) return 0;
    const Direction d = direction_of(msg);
    const std::uint32_t target = vexo::load_s8(rdram, current + d.step_byte) != 0
                                     ? step_target(rdram, obj, current, d)
                                     : geometric_target(rdram, obj, current, d);
    if (target == 0) return 0;
    abi::call(rdram, ctx, ui_focus, {obj, target, d.entry});
    return 1;
}

}  // namespace frontend

GAME_FUNCTION(ui_obj_has_ancestor) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t ancestor = arg_u32(ctx, 1);
    vexo::return_s32(ctx, obj != 0 && is_proper_ancestor(rdram, obj, ancestor) ? 1 : 0);
}

// Walking up from the target, every object whose focus does not yet point down the walk
// loses its old focus (message 11) and gives the new one message 10.
GAME_FUNCTION(ui_focus) {
    const std::uint32_t top = arg_u32(ctx, 0);
    const std::uint32_t target = arg_u32(ctx, 1);
    const std::uint32_t arg = arg_u32(ctx, 2);
    if (top == 0) return;
    if (target == 0) {
        send(rdram, ctx, word(rdram, top, uiobj::focus), uimsg::focus_lost, 0, 0);
        store_u32(rdram, top + uiobj::focus, 0);
        return;
    }
    if (abi::call(rdram, ctx, ui_obj_has_ancestor, {target, top}) == 0) return;
    for (std::uint32_t current = target;;) {
        const std::uint32_t parent = word(rdram, current, uiobj::parent);
        if (parent == 0) return;
        if (word(rdram, parent, uiobj::focus) != current) {
            send(rdram, ctx, word(rdram, parent, uiobj::focus), uimsg::focus_lost, 0, 0);
            store_u32(rdram, parent + uiobj::focus, current);
            send(rdram, ctx, current, uimsg::focus_gained, arg, 0);
        }
        if (parent == top) return;
        current = parent;
    }
}

GAME_FUNCTION(ui_focus_child) { abi::call(rdram, ctx, ui_focus, {arg_u32(ctx, 0), arg_u32(ctx, 1), 0}); }

}  // namespace game
