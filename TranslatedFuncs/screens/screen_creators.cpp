// The creators of the front end's screens that the screen openers call: each builds its screen's
// object tree from the templates in the game's data (or one object with its handler) and gives
// the root back for the opener to push. The handlers the templates name belong to the screens.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_creator_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace sc = screen_creator;

void create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templates, std::uint32_t count) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create, {templates, count, 0})));
}

void create_one(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create_handler0, {0, handler})));
}

}  // namespace

GAME_FUNCTION(scr_memory_notice_create) { create(rdram, ctx, 0x0043C64C, 3); }
GAME_FUNCTION(scr_choice6_create) { create(rdram, ctx, 0x0043C990, 6); }
GAME_FUNCTION(scr_ready_create) { create(rdram, ctx, 0x0043BDDC, 4); }
GAME_FUNCTION(scr_notice_create) { create(rdram, ctx, 0x00435ECC, 3); }
GAME_FUNCTION(scr_roster_create_a) { create(rdram, ctx, 0x00436B2C, 7); }
GAME_FUNCTION(scr_roster_create_b) { create(rdram, ctx, 0x00436D78, 8); }
GAME_FUNCTION(scr_choice4_create) { create(rdram, ctx, 0x00436608, 7); }
GAME_FUNCTION(scr_tree_create_a) { create(rdram, ctx, 0x0042FEB4, 16); }
GAME_FUNCTION(scr_tree_create_b) { create(rdram, ctx, 0x00432EB0, 3); }
GAME_FUNCTION(scr_tree_create_c) { create(rdram, ctx, 0x00433910, 11); }
GAME_FUNCTION(scr_code_create) { create(rdram, ctx, 0x0042B250, 7); }
GAME_FUNCTION(scr_mode_select_create) { create(rdram, ctx, 0x00435878, 10); }
GAME_FUNCTION(scr_entry_select_create_a) { create(rdram, ctx, 0x00422774, 8); }
GAME_FUNCTION(scr_entry_select_create_b) { create(rdram, ctx, 0x00422A14, 8); }
GAME_FUNCTION(scr_setup_options_create) { create(rdram, ctx, 0x004382BC, 32); }
GAME_FUNCTION(ui_screen_a_create) { create(rdram, ctx, 0x004427F0, 25); }
GAME_FUNCTION(ui_sound_screen_create) { create(rdram, ctx, 0x00444128, 16); }
GAME_FUNCTION(ui_preset_screen_create) { create(rdram, ctx, 0x004460D0, 34); }
GAME_FUNCTION(ui_screen_b_create) { create(rdram, ctx, 0x00445FD4, 3); }
GAME_FUNCTION(ui_item_screen_create) { create(rdram, ctx, 0x00447984, 10); }

GAME_FUNCTION(scr_match_intro_create) { create_one(rdram, ctx, 0x004346D0); }
GAME_FUNCTION(scr_match_winner_create) { create_one(rdram, ctx, 0x00434884); }
GAME_FUNCTION(scr_match_ready_create) { create_one(rdram, ctx, 0x00434A28); }
GAME_FUNCTION(scr_match_results_create) { create_one(rdram, ctx, 0x00434C88); }
GAME_FUNCTION(scr_match_play_create) { create_one(rdram, ctx, 0x00224AB8); }

// a0 page index, kept where the page's handler reads it.
GAME_FUNCTION(scr_itempage_create) {
    vexo::store_u32(rdram, sc::item_page_index, vexo::arg_u32(ctx, 0));
    create(rdram, ctx, 0x0042A564, 3);
}

// The item list: its panel (id 1) gets a row of 24 items, ids 6..29, placed in six columns.
GAME_FUNCTION(scr_itemlist_create) {
    const std::uint32_t root = abi::call(rdram, ctx, ui_obj_create, {0x00429F7C, 8, 0});
    const std::uint32_t panel = abi::call(rdram, ctx, ui_obj_find_descendant, {root, sc::itemlist_panel_id});
    abi::call(rdram, ctx, ui_create_child_row,
              {panel, sc::itemlist_items, uiobj::style_focusable, sc::itemlist_first_item_id, sc::itemlist_item_handler, 0, 0});
    abi::call(rdram, ctx, ui_obj_place,
              {panel, sc::itemlist_columns, 0, 0, vexo::load_u32(rdram, sc::itemlist_margin_x), 0});
    vexo::return_s32(ctx, static_cast<std::int32_t>(root));
}

}  // namespace game
