// The object tree: attaching and detaching children, marking objects for removal, reaping
// the marked ones, destroying whole subtrees and cloning them. Objects are never freed while
// messages are delivered; marking stands in for freeing until the reap.

#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;

constexpr std::uint32_t msg_create = 1;
constexpr std::uint32_t msg_activate = 2;
constexpr std::uint32_t msg_destroy = 4;
// An object's clone owns a fresh, empty text buffer of this many characters.
constexpr std::uint32_t clone_text_length = 100;

using screen_helpers::put;
using screen_helpers::u32;

void attach(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t parent, std::uint32_t child, MipsFunction push) {
    if (parent == 0 || child == 0) return;
    abi::call(rdram, ctx, push, {parent + ob::children, child});
    put(rdram, child + ob::parent, parent);
    if ((u32(rdram, parent + ob::tree_flags) & ob::tree_activated) != 0)
        abi::call(rdram, ctx, obj_send_message, {child, msg_activate, 0, 0});
}

// Frees one object and its subtree: children first (each receiving message 4 before its
// parent), then the object leaves its parent, gets message 4 and gives back its text buffer,
// its heap local data and its record.
void free_subtree(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0;
         child = u32(rdram, obj + ob::first_child)) {
        abi::call(rdram, ctx, ui_obj_detach, {obj, child});
        abi::call(rdram, ctx, ui_obj_destroy, {child});
    }
    abi::call(rdram, ctx, ui_obj_detach, {u32(rdram, obj + ob::parent), obj});
    abi::call(rdram, ctx, obj_send_message, {obj, msg_destroy, 0, 0});
    abi::call(rdram, ctx, mem_free_if_set, {u32(rdram, obj + ob::text_buf)});
    put(rdram, obj + ob::text_buf, 0);
    const std::uint32_t inline_area = obj + ob::inline_data;
    if (const std::uint32_t local = u32(rdram, obj + ob::local_data); local != 0 && local != inline_area)
        abi::call(rdram, ctx, mem_free, {local});
    put(rdram, obj + ob::local_data, inline_area);
    abi::call(rdram, ctx, blkpool_free, {ob::pool, obj});
    put(rdram, ob::returned_count, u32(rdram, ob::returned_count) + 1);
}

void mark(std::uint8_t* rdram, std::uint32_t obj) {
    put(rdram, obj + ob::state, u32(rdram, obj + ob::state) & ~(ob::state_alive | ob::state_visible));
    put(rdram, obj + ob::tree_flags, u32(rdram, obj + ob::tree_flags) | ob::tree_marked);
    for (std::uint32_t o = obj; o != 0; o = u32(rdram, o + ob::parent))
        put(rdram, o + ob::tree_flags, u32(rdram, o + ob::tree_flags) | ob::tree_marked_below);
}

}  // namespace

// a0 parent, a1 child: v0 the child. A child of an activated parent is activated at once.
GAME_FUNCTION(ui_obj_attach) {
    const std::uint32_t child = vexo::arg_u32(ctx, 1);
    attach(rdram, ctx, vexo::arg_u32(ctx, 0), child, list_push_back);
    vexo::return_s32(ctx, static_cast<std::int32_t>(child));
}

GAME_FUNCTION(ui_obj_attach_front) {
    const std::uint32_t child = vexo::arg_u32(ctx, 1);
    attach(rdram, ctx, vexo::arg_u32(ctx, 0), child, list_push_front);
    vexo::return_s32(ctx, static_cast<std::int32_t>(child));
}

// a0 parent, a1 child.
GAME_FUNCTION(ui_obj_detach) {
    const std::uint32_t parent = vexo::arg_u32(ctx, 0);
    const std::uint32_t child = vexo::arg_u32(ctx, 1);
    if (parent == 0 || child == 0) return;
    abi::call(rdram, ctx, list_remove, {parent + ob::children, child});
    put(rdram, child + ob::parent, 0);
    if (u32(rdram, parent + ob::focus) == child) put(rdram, parent + ob::focus, 0);
}

GAME_FUNCTION(ui_obj_destroy) {
    if (const std::uint32_t obj = vexo::arg_u32(ctx, 0); obj != 0) free_subtree(rdram, ctx, obj);
}

GAME_FUNCTION(ui_obj_mark_removed) {
    if (const std::uint32_t obj = vexo::arg_u32(ctx, 0); obj != 0) mark(rdram, obj);
}

GAME_FUNCTION(ui_obj_mark_children_removed) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        mark(rdram, child);
}

// a0 object: frees every marked object of its subtree; v0 1 when the object itself went.
GAME_FUNCTION(ui_obj_reap) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return vexo::return_s32(ctx, 0);
    const std::uint32_t flags = u32(rdram, obj + ob::tree_flags);
    if ((flags & ob::tree_marked) != 0) {
        free_subtree(rdram, ctx, obj);
        return vexo::return_s32(ctx, 1);
    }
    if ((flags & ob::tree_marked_below) == 0) return vexo::return_s32(ctx, 0);

    put(rdram, obj + ob::tree_flags, flags & ~(ob::tree_marked | ob::tree_marked_below));
    // Freeing a child changes the list under the scan, so it starts again from the first.
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0;) {
        if ((u32(rdram, child + ob::tree_flags) & ob::tree_marked) != 0) {
            free_subtree(rdram, ctx, child);
            child = u32(rdram, obj + ob::first_child);
        } else {
            child = u32(rdram, child + ob::next);
        }
    }
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        abi::call(rdram, ctx, ui_obj_reap, {child});
    vexo::return_s32(ctx, 0);
}

// a0 source: v0 a deep copy of its subtree, unattached, with the same focus position.
GAME_FUNCTION(ui_obj_clone) {
    const std::uint32_t src = vexo::arg_u32(ctx, 0);
    if (src == 0) return vexo::return_s32(ctx, 0);
    const std::uint32_t copy = abi::call(rdram, ctx, ui_obj_new, {});
    for (std::uint32_t offset = 0; offset < ob::size; offset += 4) put(rdram, copy + offset, u32(rdram, src + offset));
    for (const std::uint32_t field :
         {ob::forward, ob::link_a4, ob::cursor, ob::focus, ob::next, ob::prev, ob::parent, ob::text_buf})
        put(rdram, copy + field, 0);
    // Heap local data stays with the source: the copy keeps its own inline area, whose bytes
    // came with the record, so destroying either frees only what it owns.
    put(rdram, copy + ob::local_data, copy + ob::inline_data);
    abi::call(rdram, ctx, list_init, {copy + ob::children, ob::prev, ob::next});
    for (const std::uint32_t field : {ob::forward, ob::link_a4, ob::cursor})
        put(rdram, copy + field, u32(rdram, src + field));
    abi::call(rdram, ctx, obj_send_message, {copy, msg_create, 0, 0});
    if (u32(rdram, src + ob::text_buf) != 0) abi::call(rdram, ctx, obj_alloc_text, {copy, clone_text_length});

    for (std::uint32_t child = u32(rdram, src + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        abi::call(rdram, ctx, ui_obj_attach, {copy, abi::call(rdram, ctx, ui_obj_clone, {child})});
    if (u32(rdram, src + ob::focus) != 0) {
        const auto position = static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_focus_index, {src}));
        if (position >= 0)
            put(rdram, copy + ob::focus,
                abi::call(rdram, ctx, ui_obj_child_at, {copy, static_cast<std::uint32_t>(position)}));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(copy));
}

}  // namespace game
