// Message delivery to front-end objects: the gates of an object's state, its forward object
// around its own handlers, the handler chain ending in the default handler, the senders to
// children, descendants and ancestors, and controller buttons turned into messages.

#include <cstdint>

#include "../core/controller_records.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {
namespace {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::return_s32;
using vexo::store_u32;

// The button table: {button mask, message number}.
constexpr std::uint32_t button_table = 0x800F5A78;
// Seven entries of 8 bytes each. A pressed button uses the first entry whose mask contains its
// bit.
constexpr std::uint32_t button_table_entries = 7;
constexpr std::uint32_t button_entry_size = 8;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) {
    return load_u32(rdram, obj + offset);
}

std::uint32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param,
                   std::uint32_t extra) {
    // Goes through obj_send_message itself, so each child and ancestor send gets the full gating
    // and handler chain.
    return abi::call(rdram, ctx, obj_send_message, {obj, msg, param, extra});
}

// Only message 4 reaches an object that is no longer alive.
bool passes(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t msg) {
    return (word(rdram, obj, uiobj::state) & uiobj::state_alive) != 0 || msg == uimsg::destroy;
}

std::uint32_t call_handler(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler, std::uint32_t obj,
                           std::uint32_t msg, std::uint32_t param, std::uint32_t extra) {
    // The handler word is a game address, which lookup_function turns into something callable.
    return abi::call(rdram, ctx, vexo::lookup_function(handler), {obj, msg, param, extra});
}

// Children are read one after the other, the next one after the message to the current one.
void send_to_children(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg,
                      std::uint32_t param, std::uint32_t extra, bool deep) {
    for (std::uint32_t child = word(rdram, obj, uiobj::first_child); child != 0;
         child = word(rdram, child, uiobj::next)) {
        send(rdram, ctx, child, msg, param, extra);
        // With deep set, each child's descendants are reached right after the child itself. The
        // walk is therefore depth first, with a parent before its children.
        if (deep) abi::call(rdram, ctx, ui_obj_send_descendants, {child, msg, param, extra});
    }
}

}  // namespace

GAME_FUNCTION(obj_send_message) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    // A null object, or one that is no longer alive, gets 0. The only exception is destroy, which
    // still reaches a dead object.
    if (obj == 0 || !passes(rdram, obj, msg)) {
        return_s32(ctx, 0);
        return;
    }
    const std::uint32_t state = word(rdram, obj, uiobj::state);
    // draw needs the visible bit. activate is handled at most once per object, because
    // tree_activated is set below and is never cleared in this file.
    if ((msg == uimsg::draw && (state & uiobj::state_visible) == 0) ||
        (msg == uimsg::activate && (word(rdram, obj, uiobj::tree_flags) & uiobj::tree_activated) != 0)) {
        return_s32(ctx, 0);
        return;
    }
    // create and destroy skip the forward object, both before and after the handlers.
    const bool forwardable = msg != uimsg::create && msg != uimsg::destroy;
    // The wrapped message lives on this frame for the forward object's two looks at it.
    abi::StackFrame frame(ctx, uimsg::wrapped_size);
    const std::uint32_t wrapped = frame.at(0);
    store_u32(rdram, wrapped + uimsg::wrapped_msg, msg);
    store_u32(rdram, wrapped + uimsg::wrapped_param, param);
    store_u32(rdram, wrapped + uimsg::wrapped_extra, extra);

    std::uint32_t result = 0;
    const std::uint32_t before = word(rdram, obj, uiobj::forward);
    // forward_before receives the wrapped message's address as param and the object as extra. A
    // non-zero result skips both handlers and the default handler.
    if (before != 0 && forwardable) result = send(rdram, ctx, before, uimsg::forward_before, wrapped, obj);
    if (result == 0) {
        // A handler that ends the object's life stops the rest of the chain.
        for (const std::uint32_t slot : {uiobj::handler, uiobj::handler2}) {
            if (!passes(rdram, obj, msg)) break;
            const std::uint32_t handler = word(rdram, obj, slot);
            if (handler == 0) continue;
            // handler2 runs only if handler is absent or returned 0.
            result = call_handler(rdram, ctx, handler, obj, msg, param, extra);
            if (result != 0) break;
        }
        // The default handler runs only if nothing consumed the message and the object is still
        // alive, or the message is destroy.
        if (result == 0 && passes(rdram, obj, msg))
            result = abi::call(rdram, ctx, obj_default_handler, {obj, msg, param, extra});
    }
    if (msg == uimsg::activate) {
        // Children are activated even when a handler consumed the message.
        store_u32(rdram, obj + uiobj::tree_flags, word(rdram, obj, uiobj::tree_flags) | uiobj::tree_activated);
        abi::call(rdram, ctx, obj_broadcast_children, {obj, uimsg::activate, param, extra});
    }
    // The forward word is read again here, so a forward object installed or removed by a handler
    // is the one that gets forward_after.
    const std::uint32_t after = word(rdram, obj, uiobj::forward);
    if (after != 0 && forwardable) {
        const std::uint32_t r = send(rdram, ctx, after, uimsg::forward_after, wrapped, obj);
        // With a forward object, any non-zero result from either side becomes exactly 1.
        result = (r != 0 || result != 0) ? 1 : 0;
    }
    return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(obj_send_message3) {
    return_s32(ctx, static_cast<std::int32_t>(send(rdram, ctx, arg_u32(ctx, 0), uimsg::changed, 0, 0)));
}

GAME_FUNCTION(obj_call_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    // Only handler2 and then the default handler run; the forward object and handler are bypassed.
    // The default handler is called even for a null object.
    const std::uint32_t handler2 = obj != 0 ? word(rdram, obj, uiobj::handler2) : 0;
    if (handler2 != 0) result = call_handler(rdram, ctx, handler2, obj, msg, param, extra);
    if (result == 0) result = abi::call(rdram, ctx, obj_default_handler, {obj, msg, param, extra});
    return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(obj_broadcast_children) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    if (obj != 0) send_to_children(rdram, ctx, obj, arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), false);
}

GAME_FUNCTION(ui_obj_send_descendants) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    if (obj != 0) send_to_children(rdram, ctx, obj, arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), true);
}

GAME_FUNCTION(obj_send_to_ancestors) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    // The walk starts at the parent, not at the object itself. The first ancestor that reports
    // non-zero stops it, and that value is the result.
    for (std::uint32_t up = obj != 0 ? word(rdram, obj, uiobj::parent) : 0; up != 0;
         up = word(rdram, up, uiobj::parent)) {
        result = send(rdram, ctx, up, msg, param, extra);
        if (result != 0) break;
    }
    return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(obj_draw_children) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t deep = arg_u32(ctx, 1);
    constexpr std::uint32_t shown = uiobj::state_alive | uiobj::state_visible;
    // The parent needs both the alive and visible bits. Each child is then gated again by
    // obj_send_message's own draw check.
    if (obj == 0 || (word(rdram, obj, uiobj::state) & shown) != shown) return;
    for (std::uint32_t child = word(rdram, obj, uiobj::first_child); child != 0;
         child = word(rdram, child, uiobj::next)) {
        send(rdram, ctx, child, uimsg::draw, 0, 0);
        if (deep != 0) abi::call(rdram, ctx, obj_draw_children, {child, deep});
    }
}

GAME_FUNCTION(ui_obj_dispatch_buttons) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t port = arg_u32(ctx, 1);
    // The port indexes the controller records: one outside the four ports has no record.
    if (obj == 0 || port >= controller::ports) return;
    if (abi::call(rdram, ctx, input_port_connected, {port}) == 0) return;
    const auto blocked = [&] { return (word(rdram, obj, uiobj::state) & uiobj::state_input_blocked) != 0; };
    if (blocked()) return;
    const std::uint32_t record = controller::record_of(port);
    const std::uint32_t now = load_u32(rdram, record + controller::latched_buttons);
    // Bits that differ from the previous latch. For example, previous 0b0110 and now 0b0011 give
    // 0b0101: bit 1 goes down and bit 4 goes up.
    std::uint32_t changed = now ^ load_u32(rdram, record + controller::latched_previous);

    abi::StackFrame frame(ctx, uimsg::buttons_size);
    const std::uint32_t buttons = frame.at(0);
    store_u32(rdram, buttons + uimsg::buttons_now, now);
    store_u32(rdram, buttons + uimsg::buttons_port, port);
    // Bits are handled lowest first, and the loop ends once every changed bit has been cleared.
    for (std::uint32_t bit = 1; changed != 0; bit <<= 1) {
        if ((changed & bit) == 0) continue;
        changed &= ~bit;
        if ((now & bit) != 0) {
            // Only a button_down that no handler consumed is mapped through the table. The mapped
            // message carries the port as its param.
            if (send(rdram, ctx, obj, uimsg::button_down, bit, buttons) == 0) {
                for (std::uint32_t i = 0; i < button_table_entries; ++i) {
                    const std::uint32_t entry = button_table + button_entry_size * i;
                    if ((load_u32(rdram, entry) & bit) == 0) continue;
                    send(rdram, ctx, obj, load_u32(rdram, entry + 4), port, 0);
                    break;
                }
            }
        } else {
            send(rdram, ctx, obj, uimsg::button_up, bit, buttons);
        }
        // A handler may block input while a button is being handled, and a block drops the
        // remaining changed bits.
        if (blocked()) break;
    }
}

}  // namespace game
