// Services that handlers call on their objects: local data and an owned text buffer, walks
// over a subtree with a routine, moving a subtree, focus-path tests, the opacity fade, a
// wrap-around position among 17 and the full-screen tinted rectangle of the fades.

#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_calls.hpp"
#include "../support/heap_exhausted.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using frontend::random_between;

namespace ob = uiobj;

constexpr std::uint32_t default_text_length = 100;
constexpr std::uint32_t game_flags_high = 0x801659C8;  // u16, the upper half of the flags word
constexpr std::uint16_t flag_shake = 0x1;
constexpr std::uint32_t screen_scale_x = 0x801149E8;     // f32
constexpr std::uint32_t screen_scale_y = 0x801149EC;     // f32
constexpr std::uint32_t shake_amplitude_x = 0x800F5C54;  // f32
constexpr std::uint32_t shake_amplitude_y = 0x800F5C58;  // f32
constexpr std::uint32_t unsigned_bias = 0x800F5C5C;      // f32 2^31
constexpr std::uint32_t overlay_record = 0x8013D8C0;     // the display-list record of the frame
constexpr std::uint32_t positions = 17;

using screen_helpers::f32;
using screen_helpers::put;
using screen_helpers::u32;
float arg_f32(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }

void move_by(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float dx, float dy) {
    abi::call(rdram, ctx, ui_obj_move_by, {obj, std::bit_cast<std::uint32_t>(dx), std::bit_cast<std::uint32_t>(dy)});
}

// The float-to-unsigned conversion of the compiled code: values from 2^31 on are biased down
// before the truncation and get the top bit back.
std::uint32_t to_unsigned(const std::uint8_t* rdram, float value) {
    const float bias = f32(rdram, unsigned_bias);
    if (value < bias) return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value - bias)) | 0x80000000u;
}

}  // namespace

// a0 object, a1 size: v0 the object's local data, a zeroed heap block once more than the
// inline area was asked for.
GAME_FUNCTION(obj_local_data) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t size = vexo::arg_u32(ctx, 1);
    if (obj == 0) return vexo::return_s32(ctx, 0);
    const std::uint32_t inline_area = obj + ob::inline_data;
    std::uint32_t data = u32(rdram, obj + ob::local_data);
    if (data == 0 || data == inline_area) {
        if (size > ob::inline_data_size) {
            data = abi::call(rdram, ctx, mem_alloc, {size});
            if (data == 0) heap_exhausted("obj_local_data", "object's local data", 1, "block", size);
            abi::call(rdram, ctx, memset, {data, 0, size});
        } else {
            data = inline_area;
        }
        put(rdram, obj + ob::local_data, data);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(data));
}

// a0 object, a1 length (0 for 100): v0 the characters of a new buffer the object owns and
// shows as its text; the buffer it owned before is freed.
GAME_FUNCTION(obj_alloc_text) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t requested = vexo::arg_u32(ctx, 1);
    if (obj == 0) return vexo::return_s32(ctx, 0);
    abi::call(rdram, ctx, mem_free_if_set, {u32(rdram, obj + ob::text_buf)});
    put(rdram, obj + ob::text_buf, 0);
    const std::uint32_t length = requested == 0 ? default_text_length : requested;
    const std::uint32_t buffer = abi::call(rdram, ctx, text_block_alloc, {length});
    if (buffer == 0) heap_exhausted("obj_alloc_text", "object's text buffer", length, "characters", length);
    put(rdram, obj + ob::text_buf, buffer);
    const std::uint32_t characters = u32(rdram, buffer);
    put(rdram, obj + ob::text, characters);
    vexo::return_s32(ctx, static_cast<std::int32_t>(characters));
}

GAME_FUNCTION(obj_field_3c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, obj == 0 ? 0 : vexo::load_s32(rdram, obj + ob::text));
}

// a0 object, a1 routine: the routine on each child; the next is read after the call, so the
// routine may detach the child it is given.
GAME_FUNCTION(ui_obj_for_each_child) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t routine = vexo::arg_u32(ctx, 1);
    if (obj == 0 || routine == 0) return;
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        abi::call_at(rdram, ctx, routine, {child});
}

// a0 root, a1 current or 0: the pre-order successor inside the root's subtree.
GAME_FUNCTION(ui_obj_next_in_tree) {
    const std::uint32_t root = vexo::arg_u32(ctx, 0);
    const std::uint32_t cur = vexo::arg_u32(ctx, 1);
    if (root == 0) return vexo::return_s32(ctx, 0);
    if (cur == 0) return vexo::return_s32(ctx, vexo::load_s32(rdram, root + ob::first_child));
    if (const std::uint32_t child = u32(rdram, cur + ob::first_child); child != 0)
        return vexo::return_s32(ctx, static_cast<std::int32_t>(child));
    if (const std::uint32_t next = u32(rdram, cur + ob::next); next != 0)
        return vexo::return_s32(ctx, static_cast<std::int32_t>(next));
    for (std::uint32_t a = u32(rdram, cur + ob::parent); a != 0 && a != root; a = u32(rdram, a + ob::parent))
        if (const std::uint32_t next = u32(rdram, a + ob::next); next != 0)
            return vexo::return_s32(ctx, static_cast<std::int32_t>(next));
    vexo::return_s32(ctx, 0);
}

// a0 root, a1 routine: the routine on every descendant in pre-order, the root left out.
GAME_FUNCTION(ui_obj_for_each_descendant) {
    const std::uint32_t root = vexo::arg_u32(ctx, 0);
    const std::uint32_t routine = vexo::arg_u32(ctx, 1);
    if (root == 0 || routine == 0) return;
    for (std::uint32_t d = abi::call(rdram, ctx, ui_obj_next_in_tree, {root, 0}); d != 0;) {
        abi::call_at(rdram, ctx, routine, {d});
        d = abi::call(rdram, ctx, ui_obj_next_in_tree, {root, d});
    }
}

GAME_FUNCTION(ui_obj_for_each_in_tree) {
    const std::uint32_t root = vexo::arg_u32(ctx, 0);
    const std::uint32_t routine = vexo::arg_u32(ctx, 1);
    if (root == 0 || routine == 0) return;
    abi::call_at(rdram, ctx, routine, {root});
    abi::call(rdram, ctx, ui_obj_for_each_descendant, {root, routine});
}

// a0 object, a1 dx, a2 dy (floats): the effective position of the subtree moves.
GAME_FUNCTION(ui_obj_move_by) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const float dx = arg_f32(ctx, 1);
    const float dy = arg_f32(ctx, 2);
    if (obj == 0) return;
    vexo::store_f32(rdram, obj + ob::x, f32(rdram, obj + ob::x) + dx);
    vexo::store_f32(rdram, obj + ob::y, f32(rdram, obj + ob::y) + dy);
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        move_by(rdram, ctx, child, dx, dy);
}

// a0 object, a1 x, a2 y (floats): the subtree moves so that the object stands at (x, y).
GAME_FUNCTION(ui_obj_move_to) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    const float dx = arg_f32(ctx, 1) - f32(rdram, obj + ob::x);
    const float dy = arg_f32(ctx, 2) - f32(rdram, obj + ob::y);
    vexo::store_f32(rdram, obj + ob::x, f32(rdram, obj + ob::x) + dx);
    vexo::store_f32(rdram, obj + ob::y, f32(rdram, obj + ob::y) + dy);
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        move_by(rdram, ctx, child, dx, dy);
}

GAME_FUNCTION(ui_obj_is_focused) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return vexo::return_s32(ctx, 0);
    const std::uint32_t parent = u32(rdram, obj + ob::parent);
    vexo::return_s32(ctx, parent == 0 || u32(rdram, parent + ob::focus) == obj ? 1 : 0);
}

// a0 object: 1 when every ancestor that tracks a focus points towards it, up to the root.
GAME_FUNCTION(ui_obj_on_focus_path) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t parent = obj == 0 ? 0 : u32(rdram, obj + ob::parent);
    if (parent == 0 || u32(rdram, parent + ob::focus) != obj) return vexo::return_s32(ctx, 0);
    std::uint32_t left = parent;
    for (std::uint32_t a = u32(rdram, parent + ob::parent); a != 0; left = a, a = u32(rdram, a + ob::parent)) {
        const std::uint32_t focus = u32(rdram, a + ob::focus);
        if (focus == 0) return vexo::return_s32(ctx, 1);
        if (focus != left) return vexo::return_s32(ctx, 0);
    }
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(obj_apply_fade) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    vexo::store_f32(rdram, obj + ob::eff_opacity, f32(rdram, obj + ob::eff_opacity) * f32(rdram, ob::fade_factor));
}

// a0 position 1..17, a1 step: the position moved by the step with wrap-around. The sum
// wraps in 32 bits as the console's addition does.
GAME_FUNCTION(ui_wrap17) {
    const auto sum = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) + vexo::arg_u32(ctx, 1) - 1);
    std::int32_t wrapped = sum % static_cast<std::int32_t>(positions);
    if (wrapped < 0) wrapped += static_cast<std::int32_t>(positions);
    vexo::return_s32(ctx, wrapped + 1);
}

GAME_FUNCTION(obj_handler_none) { vexo::return_s32(ctx, 0); }

// a0 four floats x, y, w, h; a1 four bytes red, green, blue, alpha; a2 the float alpha scale.
GAME_FUNCTION(ui_draw_fade_rect) {
    const std::uint32_t rect = vexo::arg_u32(ctx, 0);
    const std::uint32_t rgba = vexo::arg_u32(ctx, 1);
    const float alpha_scale = arg_f32(ctx, 2);
    float dx = 0.0f;
    float dy = 0.0f;
    if ((vexo::load_u16(rdram, game_flags_high) & flag_shake) != 0) {
        const float ay = f32(rdram, shake_amplitude_y);
        dy = random_between(rdram, ctx, 0.0f, f32(rdram, screen_scale_y) * ay) - ay;
        const float ax = f32(rdram, shake_amplitude_x);
        dx = random_between(rdram, ctx, 0.0f, f32(rdram, screen_scale_x) * ax) - ax;
    }
    const float x = f32(rdram, rect), y = f32(rdram, rect + 4), w = f32(rdram, rect + 8), h = f32(rdram, rect + 12);
    const float alpha = static_cast<float>(vexo::load_u8(rdram, rgba + 3)) * alpha_scale;

    abi::StackFrame frame(ctx, 8);
    const std::uint32_t colour = frame.at(0);
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, colour + i, vexo::load_u8(rdram, rgba + i));
    vexo::store_u8(rdram, colour + 3, static_cast<std::uint8_t>(to_unsigned(rdram, alpha)));
    auto word = [](float v) { return static_cast<std::uint32_t>(abi::truncate_to_s32(v)); };
    abi::call(rdram, ctx, frame_overlay_dl,
              {overlay_record, colour, word(x + dx), word(y + dy), word(x + w + dx), word(y + h + dy)});
}

}  // namespace game
