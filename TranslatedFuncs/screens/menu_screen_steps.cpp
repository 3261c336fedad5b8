/*
 * Shared steps for the menu screens' root handlers, each reading and writing emulated memory
 * through rdram and calling game routines through call with the MipsContext. The close-flag
 * helpers test and set the left_backwards bit in the screen's close_flags word. move_focus
 * compares the focus leaf before and after the object handler runs to decide on the cursor sound,
 * and finish hands the message to ui_default_handler with the constant 1. chosen_large_record
 * walks the large-record list for the selection key, and chosen_level_record follows that record's
 * view to its floor and asks for the floor's level record.
 */
#include "menu_screen_steps.hpp"

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "vexo/memory.hpp"

namespace game::menu_screen {

// Messages 20 through 23 inclusive count as directions; 19 and 24 do not.
bool is_direction(std::uint32_t msg) { return msg >= 20 && msg <= 23; }

bool left_backwards_set(const std::uint8_t* rdram, std::uint32_t screen) {
    // Only the left_backwards bit is tested; any other bits set in close_flags do not affect the
    // result.
    return (vexo::load_u32(rdram, screen + close_flags) & left_backwards) != 0;
}

void mark_left_backwards(std::uint8_t* rdram, std::uint32_t screen) {
    // Read-modify-write, so other close flags survive, and setting the mark twice leaves the word
    // unchanged.
    vexo::store_u32(rdram, screen + close_flags, vexo::load_u32(rdram, screen + close_flags) | left_backwards);
}

void move_focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t msg, std::uint32_t a2,
                std::uint32_t a3) {
    // The leaf is captured before the handler runs because the handler is what moves the focus; if
    // the direction moves nothing, the addresses match and no sound plays.
    const std::uint32_t before = call(rdram, ctx, obj_focus_leaf, {screen});
    call(rdram, ctx, obj_call_handler, {screen, msg, a2, a3});
    if (call(rdram, ctx, obj_focus_leaf, {screen}) != before) call(rdram, ctx, ui_play_sound_504, {});
}

void answer_text_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t table,
                         std::uint32_t dest) {
    const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {screen});
    // With no focused leaf, dest is left unwritten.
    if (leaf == 0) return;
    // The leaf's first word is the key looked up in table, and the lookup's result is stored at
    // dest unchanged.
    const std::uint32_t text = call(rdram, ctx, ui_lookup_pair, {table, vexo::load_u32(rdram, leaf)});
    vexo::store_u32(rdram, dest, text);
}

std::uint32_t finish(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t screen, std::uint32_t handled,
                     std::uint32_t msg, std::uint32_t a2, std::uint32_t a3) {
    // The constant 1 sits between handled and the message; whatever the default handler returns
    // becomes the root handler's result.
    return call(rdram, ctx, ui_default_handler, {screen, handled, 1, msg, a2, a3});
}

std::uint32_t chosen_large_record(const std::uint8_t* rdram) {
    std::uint32_t rec = vexo::load_u32(rdram, bigrec::list_head);
    const std::int32_t key = vexo::load_s32(rdram, ui_bigrec_key);
    // An empty list gives 0, and a key of -1 means no filter, so the list head itself is chosen.
    if (rec == 0 || key == -1) return rec;
    // A record matches when its selection pointer is non-zero and the signed byte at selection_key
    // equals key; for example, key 2 picks the first record whose byte is 2, and no match returns
    // 0.
    for (; rec != 0; rec = vexo::load_u32(rdram, rec + bigrec::next_player)) {
        const std::uint32_t sel = vexo::load_u32(rdram, rec + bigrec::sel);
        if (sel != 0 && vexo::load_s8(rdram, sel + selection_key) == key) return rec;
    }
    return 0;
}

std::uint32_t chosen_level_record(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t rec = chosen_large_record(rdram);
    // Each link in the chain (record, view, floor) may be 0, and any missing link returns 0 before
    // scene_rec136_get is called.
    if (rec == 0) return 0;
    const std::uint32_t view = vexo::load_u32(rdram, rec + bigrec::view);
    if (view == 0) return 0;
    const std::uint32_t floor = vexo::load_u32(rdram, view + view_floor);
    if (floor == 0) return 0;
    return call(rdram, ctx, scene_rec136_get, {world::record, floor});
}

}  // namespace game::menu_screen
