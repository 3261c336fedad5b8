// The actions menu items run when chosen: three open a sub-screen and come back to the screen they
// were chosen on, by queuing the running front-end action again beneath the sub-screen's; two
// rebuild the sequence of front-end actions that forward and back walk, for the menu path and for
// the game set-up path.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "setup_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {
namespace {

// Front-end actions, by game address.
constexpr std::uint32_t open_option_list = 0x00419408;
constexpr std::uint32_t open_pak_screen = 0x004193B0;
constexpr std::uint32_t check_paks = 0x004192E0;
constexpr std::uint32_t open_feature_list = 0x004194B8;
constexpr std::uint32_t menu_start = 0x00418868;
constexpr std::uint32_t open_four_way_choice = 0x004191AC;
constexpr std::uint32_t open_gated_screen = 0x00419204;
constexpr std::uint32_t prepare_match = 0x00418EA4;
constexpr std::uint32_t open_mode_selection = 0x00419570;
constexpr std::uint32_t open_player_setup = 0x0041959C;
constexpr std::uint32_t open_setup_options = 0x00419808;
constexpr std::uint32_t open_plain_screen = 0x004191D8;
constexpr std::uint32_t begin_match = 0x00419034;

constexpr std::uint32_t keep_nothing = 0;
constexpr std::uint32_t clear_stack_too = 1;

void call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, f, args);
}

// The running action is pushed again, so that it rebuilds its screen once the calls deferred after
// it have run (the stack runs the last deferred first).
void come_back_after(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> actions) {
    call(rdram, ctx, ui_defer_and_drop, {keep_nothing});
    for (const std::uint32_t action : actions) call(rdram, ctx, ui_defer_call, {action});
}

}  // namespace

GAME_FUNCTION(ui_action_open_option_list) { come_back_after(rdram, ctx, {open_option_list}); }

// The pak check is deferred last, so it runs before the pak screen is pushed.
GAME_FUNCTION(ui_action_open_pak_screens) { come_back_after(rdram, ctx, {open_pak_screen, check_paks}); }

GAME_FUNCTION(ui_action_open_bit_list) { come_back_after(rdram, ctx, {open_feature_list}); }

GAME_FUNCTION(ui_action_menu_sequence) {
    call(rdram, ctx, state_clear_mode, {});
    call(rdram, ctx, ui_deferred_reset, {clear_stack_too});
    vexo::store_u32(rdram, setup_screen::ui_gate_flag, 1);
    call(rdram, ctx, ui_queue_call, {menu_start});
    call(rdram, ctx, ui_queue_set_pos, {0});
    for (const std::uint32_t action : {open_four_way_choice, open_gated_screen, prepare_match})
        call(rdram, ctx, ui_queue_call, {action});
}

GAME_FUNCTION(ui_action_setup_sequence) {
    call(rdram, ctx, ui_queue_truncate, {});
    call(rdram, ctx, state_playlist_restart, {0});
    for (const std::uint32_t action :
         {open_mode_selection, open_player_setup, open_setup_options, open_plain_screen, begin_match})
        call(rdram, ctx, ui_queue_call, {action});
}

}  // namespace game
