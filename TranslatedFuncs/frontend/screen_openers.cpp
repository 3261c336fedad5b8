// The screen openers of the front-end flows: each builds one screen and pushes its root on the
// screen stack with the covering flags and ports that screen needs. An opener does not continue
// the flow itself; the screen does when it is done. A few openers look at a word first and hand
// over at once instead of opening.

#include <cstdint>

#include "../screens/item_list_records.hpp"
#include "../screens/pak_screen_records.hpp"
#include "../screens/setup_screen_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "path_screen_records.hpp"
#include "screen_opener_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace op = opener;

void push(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t root, std::uint32_t flags, std::uint32_t ports) {
    abi::call(rdram, ctx, ui_push_screen, {root, flags, ports});
}

void open(std::uint8_t* rdram, MipsContext* ctx, MipsFunction builder, std::uint32_t flags = op::push_covering,
          std::initializer_list<std::uint32_t> args = {}) {
    push(rdram, ctx, abi::call(rdram, ctx, builder, args), flags, op::all_ports);
}

void run_deferred(std::uint8_t* rdram, MipsContext* ctx) { abi::call(rdram, ctx, ui_run_deferred, {}); }

// The chosen port, or the first connected one when none is chosen; -1 when there is none.
std::int32_t pak_port(std::uint8_t* rdram, MipsContext* ctx) {
    auto port = vexo::load_s32(rdram, op::chosen_port);
    if (port == -1) port = static_cast<std::int32_t>(abi::call(rdram, ctx, input_next_connected_port, {0xFFFFFFFFu}));
    return port;
}

// The pak screens open only where no controller pak answers; a ready pak needs no screen.
void open_under_pak_rule(std::uint8_t* rdram, MipsContext* ctx, MipsFunction builder) {
    const std::int32_t port = pak_port(rdram, ctx);
    if (port != -1) {
        const auto p = static_cast<std::uint32_t>(port);
        abi::call(rdram, ctx, pak_check_port, {p});
        if (static_cast<std::int32_t>(abi::call(rdram, ctx, pak_port_status, {p})) != op::pak_status_absent)
            return run_deferred(rdram, ctx);
    }
    open(rdram, ctx, builder);
}

// These screens take only the chosen port's input, or every port's when none is chosen.
void open_under_port_rule(std::uint8_t* rdram, MipsContext* ctx, MipsFunction builder) {
    const auto port = vexo::load_s32(rdram, op::chosen_port);
    const std::uint32_t mask =
        port == -1 ? op::all_ports : abi::call(rdram, ctx, util_bit_mask, {static_cast<std::uint32_t>(port)});
    const std::uint32_t root = abi::call(rdram, ctx, builder, {});
    abi::call(rdram, ctx, ui_set_enabled_ports, {mask});
    push(rdram, ctx, root, op::push_covering, mask);
}

}  // namespace

GAME_FUNCTION(ui_open_screen_43c748) { open(rdram, ctx, scr_memory_notice_create); }
GAME_FUNCTION(ui_open_screen_pair_1) { open(rdram, ctx, ui_screen_pair_build, op::push_covering, {1}); }
GAME_FUNCTION(ui_open_screen_pair_0) { open(rdram, ctx, ui_screen_pair_build, op::push_covering, {0}); }

// After a save the intro follows instead of this screen.
GAME_FUNCTION(ui_open_screen_eight) {
    if (vexo::load_u32(rdram, pakscreen::saved_flag) != 0) {
        abi::call(rdram, ctx, ui_defer_call, {op::flow_intro});
        return run_deferred(rdram, ctx);
    }
    open(rdram, ctx, ui_screen_eight_build);
}

GAME_FUNCTION(ui_open_screen_435fc8) { open(rdram, ctx, scr_notice_create); }

// A skipped scene path skips its screen too.
GAME_FUNCTION(ui_open_screen_110) {
    if (vexo::load_u32(rdram, path_screen::path_skipped) != 0) return run_deferred(rdram, ctx);
    open(rdram, ctx, ui_path_scene_screen_create, op::push_covering, {op::scene_path_110});
}

GAME_FUNCTION(ui_open_screen_214) { open(rdram, ctx, ui_path_screen_create, op::push_covering, {op::loaded_path_214}); }
GAME_FUNCTION(ui_open_template3_102) {
    open(rdram, ctx, ui_template3_create, op::push_covering, {op::template3_argument});
}

GAME_FUNCTION(ui_open_screen_434f68) { open(rdram, ctx, scr_match_intro_create, op::push_blocking); }
GAME_FUNCTION(ui_open_screen_434f8c) { open(rdram, ctx, scr_match_winner_create, op::push_blocking); }
GAME_FUNCTION(ui_open_screen_434fb0) { open(rdram, ctx, scr_match_ready_create, op::push_blocking); }
GAME_FUNCTION(ui_open_screen_434fd4) { open(rdram, ctx, scr_match_results_create, op::push_blocking); }
GAME_FUNCTION(ui_open_match_timer) { open(rdram, ctx, scr_match_play_create, op::push_blocking); }

GAME_FUNCTION(ui_open_screen_441050) { open(rdram, ctx, pak_screen_create_check); }
GAME_FUNCTION(ui_open_screen_4410f0) { open(rdram, ctx, pak_screen_create_manage); }

GAME_FUNCTION(ui_open_screen_437018) {
    const std::uint32_t root = abi::call(rdram, ctx, scr_roster_create_b, {});
    vexo::store_u32(rdram, path_screen::path_skipped, 0);
    push(rdram, ctx, root, op::push_covering, op::all_ports);
}

GAME_FUNCTION(ui_open_screen_437040) { open(rdram, ctx, scr_choice4_create); }
GAME_FUNCTION(ui_open_screen_42bb60) { open(rdram, ctx, scr_four_a_create); }

GAME_FUNCTION(ui_open_screen_42bb60_b) {
    const std::uint32_t root = abi::call(rdram, ctx, scr_four_a_create, {});
    vexo::store_u32(rdram, setup_screen::ui_gate_flag, 1);
    push(rdram, ctx, root, op::push_covering, op::all_ports);
}

GAME_FUNCTION(ui_open_screen_42bb88) { open_under_pak_rule(rdram, ctx, scr_four_b_create); }
GAME_FUNCTION(ui_open_screen_42bbb0) { open_under_pak_rule(rdram, ctx, scr_four_c_create); }
GAME_FUNCTION(ui_open_screen_437068) { open(rdram, ctx, scr_roster_create_a); }
GAME_FUNCTION(ui_open_screen_441190) { open(rdram, ctx, pak_screen_create_load); }
GAME_FUNCTION(ui_open_screen_cursor) { open(rdram, ctx, ui_screen_cursor_build); }
GAME_FUNCTION(ui_open_screen_43cb88) { open(rdram, ctx, scr_choice6_create); }
GAME_FUNCTION(ui_open_screen_433cac) { open(rdram, ctx, scr_tree_create_c); }
GAME_FUNCTION(ui_open_screen_444668) { open(rdram, ctx, ui_sound_screen_create); }
GAME_FUNCTION(ui_open_screen_42db80) { open(rdram, ctx, scr_portset_create); }
GAME_FUNCTION(ui_open_screen_42a660) { open(rdram, ctx, scr_itemlist_create); }

// The page screen is handed the page its caller chose.
GAME_FUNCTION(ui_open_screen_42a700) {
    open(rdram, ctx, scr_itempage_create, op::push_covering, {vexo::load_u32(rdram, item_list::ui_item_page_index)});
}

GAME_FUNCTION(ui_open_screen_42b49c) { open(rdram, ctx, scr_code_create); }
GAME_FUNCTION(ui_open_screen_432fac) { open(rdram, ctx, scr_tree_create_b); }
GAME_FUNCTION(ui_open_screen_435bc0) { open(rdram, ctx, scr_mode_select_create); }
GAME_FUNCTION(ui_open_screen_428f64) { open(rdram, ctx, scr_setup_create); }
GAME_FUNCTION(ui_open_screen_422cb4) { open(rdram, ctx, scr_entry_select_create_a); }
GAME_FUNCTION(ui_open_screen_422cdc) { open(rdram, ctx, scr_entry_select_create_b); }
GAME_FUNCTION(ui_open_screen_447ccc) { open(rdram, ctx, ui_item_screen_create); }
GAME_FUNCTION(ui_open_screen_446bf8) { open(rdram, ctx, ui_preset_screen_create); }
GAME_FUNCTION(ui_open_screen_438d3c) { open(rdram, ctx, scr_setup_options_create); }
GAME_FUNCTION(ui_open_screen_43bf2c) { open(rdram, ctx, scr_ready_create); }
GAME_FUNCTION(ui_open_screen_430c18) { open_under_port_rule(rdram, ctx, scr_tree_create_a); }
GAME_FUNCTION(ui_open_screen_443024) { open_under_port_rule(rdram, ctx, ui_screen_a_create); }
GAME_FUNCTION(ui_open_notice_b) { open(rdram, ctx, ui_notice_b_create); }
GAME_FUNCTION(ui_open_notice_a) { open(rdram, ctx, ui_notice_a_create); }

// The box continues the flow itself once it has faded in.
GAME_FUNCTION(ui_open_fade_box_in) {
    open(rdram, ctx, ui_fade_box_in_create, op::push_covering, {1});
    abi::call(rdram, ctx, ui_slots_clear, {});
}

// The box fades out beneath whatever the flow opens next.
GAME_FUNCTION(ui_open_fade_box_out) {
    open(rdram, ctx, ui_fade_box_out_create, op::push_beneath, {0});
    abi::call(rdram, ctx, ui_slots_clear, {});
    run_deferred(rdram, ctx);
}

// Opens its screen the first three times only; nothing resets the count here.
GAME_FUNCTION(ui_open_screen_446c20_limited) {
    const std::uint32_t opened = vexo::load_u32(rdram, op::limited_opens);
    if (opened >= op::limited_max) return run_deferred(rdram, ctx);
    open(rdram, ctx, ui_screen_b_create);
    vexo::store_u32(rdram, op::limited_opens, opened + 1);
}

// A display-only background screen, at most one: it takes no input and stays shown whatever is
// pushed above it.
GAME_FUNCTION(ui_show_model_view) {
    if (abi::call(rdram, ctx, ui_screen_object_by_tag, {op::model_view_tag}) == 0) {
        const std::uint32_t root = abi::call(rdram, ctx, ui_model_view_create, {});
        push(rdram, ctx, root, op::push_background, op::no_ports);
        abi::call(rdram, ctx, ui_set_screen_tag, {root, op::model_view_tag});
    }
    run_deferred(rdram, ctx);
}

}  // namespace game
