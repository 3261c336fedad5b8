#pragma once
// What the menu screens of the common shape do alike: a focus move that sounds only when the
// focused item changed, the focused item's help text, and the end of the closing transition.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::menu_common {

// Passes a direction message on and plays the cursor sound when the focused leaf moved.
inline void move_focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t msg, std::uint32_t a2,
                       std::uint32_t a3) {
    const std::uint32_t before = abi::call(rdram, ctx, obj_focus_leaf, {screen});
    abi::call(rdram, ctx, obj_call_handler, {screen, msg, a2, a3});
    if (abi::call(rdram, ctx, obj_focus_leaf, {screen}) != before) abi::call(rdram, ctx, ui_play_sound_504, {});
}

// The help text of the focused leaf, looked up by the leaf's id in the (id, text) list `pairs`,
// stored at `out`; nothing without a focused leaf.
inline void help_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t pairs,
                      std::uint32_t out) {
    const std::uint32_t leaf = abi::call(rdram, ctx, obj_focus_leaf, {screen});
    if (leaf == 0) return;
    vexo::store_u32(rdram, out,
                    abi::call(rdram, ctx, ui_lookup_pair, {pairs, vexo::load_u32(rdram, leaf + uiobj::id)}));
}

// The closing transition has ended: the screen goes and the step deferred before it runs.
inline void transition_ended(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen) {
    abi::call(rdram, ctx, ui_obj_mark_removed, {screen});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

// Attaches a pending dialog under the screen's descendant `host_id`, opens it for all four
// controllers and moves the focus to it.
inline void show_dialog(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t host_id,
                        std::uint32_t dialog) {
    const std::uint32_t host = abi::call(rdram, ctx, ui_obj_find_descendant, {screen, host_id});
    abi::call(rdram, ctx, ui_obj_attach, {host, dialog});
    abi::call(rdram, ctx, ui_popup_open, {dialog, 15, 0});
    abi::call(rdram, ctx, ui_focus_child, {screen, host});
}

inline std::uint32_t default_handling(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen,
                                      std::uint32_t handled, std::uint32_t msg, std::uint32_t a2, std::uint32_t a3) {
    return abi::call(rdram, ctx, ui_default_handler, {screen, handled, 1, msg, a2, a3});
}

}  // namespace game::menu_common
