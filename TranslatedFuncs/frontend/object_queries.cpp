// Queries over the object tree: the root and ancestors, children by position and by id, the
// searches that widen from an object outwards to the root, the focus chain and the focus
// helpers that move the focus to an object found by id or to the first or last usable child.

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

constexpr std::uint32_t msg_focus_gained = 10;
constexpr std::uint32_t msg_focus_lost = 11;
constexpr std::int32_t no_position = -1;

using screen_helpers::put;
using screen_helpers::u32;
void return_addr(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

std::uint32_t child_with_id(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t id, std::uint32_t skip) {
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0; child = u32(rdram, child + ob::next))
        if (child != skip && u32(rdram, child + ob::id) == id) return child;
    return 0;
}

std::uint32_t find_in_subtree(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t id,
                              std::uint32_t recurse, std::uint32_t skip) {
    return abi::call(rdram, ctx, ui_obj_find_in_subtree, {obj, id, recurse, skip});
}

bool usable_for_focus(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t alive_visible = ob::state_alive | ob::state_visible;
    return (u32(rdram, obj + ob::state) & alive_visible) == alive_visible &&
           (u32(rdram, obj + ob::style) & ob::style_focusable) != 0;
}

}  // namespace

GAME_FUNCTION(ui_obj_root) {
    std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj != 0)
        while (const std::uint32_t parent = u32(rdram, obj + ob::parent)) obj = parent;
    return_addr(ctx, obj);
}

GAME_FUNCTION(ui_obj_child_count) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, obj == 0 ? 0 : vexo::load_s32(rdram, obj + ob::child_count));
}

// a0 object, a1 id: the first proper ancestor with the id.
GAME_FUNCTION(ui_obj_find_ancestor) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    std::uint32_t found = 0;
    for (std::uint32_t a = obj == 0 ? 0 : u32(rdram, obj + ob::parent); a != 0 && found == 0;
         a = u32(rdram, a + ob::parent))
        if (u32(rdram, a + ob::id) == id) found = a;
    return_addr(ctx, found);
}

GAME_FUNCTION(ui_obj_find_child) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    return_addr(ctx, obj == 0 ? 0 : child_with_id(rdram, obj, vexo::arg_u32(ctx, 1), 0));
}

// a0 object, a1 id, a2 non-zero to search below the children, a3 an object passed over:
// the nearer levels of each subtree before its deeper ones, subtrees in list order.
GAME_FUNCTION(ui_obj_find_in_subtree) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t recurse = vexo::arg_u32(ctx, 2);
    const std::uint32_t skip = vexo::arg_u32(ctx, 3);
    if (obj == 0) return return_addr(ctx, 0);
    std::uint32_t found = child_with_id(rdram, obj, id, skip);
    if (recurse != 0)
        for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0 && found == 0;
             child = u32(rdram, child + ob::next))
            if (child != skip) found = find_in_subtree(rdram, ctx, child, id, recurse, skip);
    return_addr(ctx, found);
}

// a0 object, a1 id: the children first, then each child's subtree in list order.
GAME_FUNCTION(ui_obj_find_descendant) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    if (obj == 0) return return_addr(ctx, 0);
    std::uint32_t found = child_with_id(rdram, obj, id, 0);
    for (std::uint32_t child = u32(rdram, obj + ob::first_child); child != 0 && found == 0;
         child = u32(rdram, child + ob::next))
        found = find_in_subtree(rdram, ctx, child, id, 1, 0);
    return_addr(ctx, found);
}

// a0 object, a1 id: the object itself, its subtree, then outwards through its ancestors.
GAME_FUNCTION(obj_find_by_id) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    if (obj == 0 || id == 0) return return_addr(ctx, 0);
    if (u32(rdram, obj + ob::id) == id) return return_addr(ctx, obj);
    std::uint32_t found = find_in_subtree(rdram, ctx, obj, id, 1, 0);
    if (found == 0)
        if (const std::uint32_t parent = u32(rdram, obj + ob::parent); parent != 0)
            found = abi::call(rdram, ctx, obj_find_by_id_from, {parent, id, obj});
    return_addr(ctx, found);
}

// a0 object, a1 id, a2 the child already searched: one step of the outward search.
GAME_FUNCTION(obj_find_by_id_from) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t skip = vexo::arg_u32(ctx, 2);
    if (obj == 0 || obj == skip) return return_addr(ctx, 0);
    if (u32(rdram, obj + ob::id) == id) return return_addr(ctx, obj);
    std::uint32_t found = find_in_subtree(rdram, ctx, obj, id, 1, skip);
    if (found == 0) found = abi::call(rdram, ctx, obj_find_by_id_from, {u32(rdram, obj + ob::parent), id, obj});
    return_addr(ctx, found);
}

// a0 object, a1 position (0 first): the child there, 0 outside the list.
GAME_FUNCTION(ui_obj_child_at) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t child = obj == 0 || index < 0 ? 0 : u32(rdram, obj + ob::first_child);
    for (std::int32_t i = 0; child != 0 && i < index; ++i) child = u32(rdram, child + ob::next);
    return_addr(ctx, child);
}

// a0 object, a1 child: its position, -1 when it is not a child.
GAME_FUNCTION(ui_obj_child_index) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t wanted = vexo::arg_u32(ctx, 1);
    std::int32_t position = 0;
    for (std::uint32_t child = obj == 0 ? 0 : u32(rdram, obj + ob::first_child); child != 0;
         child = u32(rdram, child + ob::next), ++position)
        if (child == wanted) return vexo::return_s32(ctx, position);
    vexo::return_s32(ctx, no_position);
}

GAME_FUNCTION(ui_obj_focus_index) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t focus = obj == 0 ? 0 : u32(rdram, obj + ob::focus);
    if (focus == 0) return vexo::return_s32(ctx, no_position);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_child_index, {obj, focus})));
}

// a0 object: the nearest cursor object of it or its ancestors.
GAME_FUNCTION(ui_obj_find_cursor) {
    std::uint32_t cursor = 0;
    for (std::uint32_t o = vexo::arg_u32(ctx, 0); o != 0 && cursor == 0; o = u32(rdram, o + ob::parent))
        cursor = u32(rdram, o + ob::cursor);
    return_addr(ctx, cursor);
}

// a0 object: the end of the focus chain below it, 0 when it has no focus.
GAME_FUNCTION(obj_focus_leaf) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    std::uint32_t leaf = obj == 0 ? 0 : u32(rdram, obj + ob::focus);
    if (leaf != 0)
        while (const std::uint32_t next = u32(rdram, leaf + ob::focus)) leaf = next;
    return_addr(ctx, leaf);
}

// a0 object, a1 another: 1 when the other lies on the focus chain below the object.
GAME_FUNCTION(obj_focus_chain_has) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t wanted = vexo::arg_u32(ctx, 1);
    for (std::uint32_t f = obj == 0 ? 0 : u32(rdram, obj + ob::focus); f != 0; f = u32(rdram, f + ob::focus))
        if (f == wanted) return vexo::return_s32(ctx, 1);
    vexo::return_s32(ctx, 0);
}

// a0 object: the focus leaf of the nearest object, itself included, that has a focus.
GAME_FUNCTION(obj_current_focus) {
    std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return return_addr(ctx, 0);
    while (u32(rdram, obj + ob::focus) == 0 && u32(rdram, obj + ob::parent) != 0) obj = u32(rdram, obj + ob::parent);
    return_addr(ctx, abi::call(rdram, ctx, obj_focus_leaf, {obj}));
}

// a0 top, a1 id, a2 focus argument: the object found by id becomes the end of top's focus
// chain; every ancestor on the way that pointed elsewhere hands its focus over.
GAME_FUNCTION(ui_focus_by_id) {
    const std::uint32_t top = vexo::arg_u32(ctx, 0);
    const std::uint32_t arg = vexo::arg_u32(ctx, 2);
    const std::uint32_t target = abi::call(rdram, ctx, obj_find_by_id, {top, vexo::arg_u32(ctx, 1)});
    if (target == 0 || abi::call(rdram, ctx, ui_obj_has_ancestor, {target, top}) == 0) return;
    std::uint32_t current = target;
    for (std::uint32_t parent = u32(rdram, current + ob::parent); parent != 0;
         parent = u32(rdram, current + ob::parent)) {
        if (const std::uint32_t old = u32(rdram, parent + ob::focus); old != current) {
            abi::call(rdram, ctx, obj_send_message, {old, msg_focus_lost, 0, 0});
            put(rdram, parent + ob::focus, current);
            abi::call(rdram, ctx, obj_send_message, {current, msg_focus_gained, arg, 0});
        }
        current = parent;
        if (parent == top) break;
    }
}

GAME_FUNCTION(ui_focus_child_by_id) {
    abi::call(rdram, ctx, ui_focus_by_id, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 0});
}

// a0 object, a1 focus argument: the first alive, visible, focusable child takes the focus.
GAME_FUNCTION(ui_focus_first) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    std::uint32_t child = u32(rdram, obj + ob::first_child);
    while (child != 0 && !usable_for_focus(rdram, child)) child = u32(rdram, child + ob::next);
    abi::call(rdram, ctx, ui_focus, {obj, child, vexo::arg_u32(ctx, 1)});
}

GAME_FUNCTION(ui_focus_last) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    std::uint32_t child = u32(rdram, obj + ob::last_child);
    while (child != 0 && !usable_for_focus(rdram, child)) child = u32(rdram, child + ob::prev);
    abi::call(rdram, ctx, ui_focus, {obj, child, vexo::arg_u32(ctx, 1)});
}

}  // namespace game
