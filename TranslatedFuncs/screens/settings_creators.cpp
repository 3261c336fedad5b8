// The creators of the settings screens, the action chains that queue screens on the deferred-call
// stack, the controller-pak screen's three-choice dialog with its three answers, and the reset of
// the preset record.

#include <bit>
#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "settings_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = settings_screen;

// Each screen's templates lie in section 1 right before its creator.
struct Templates {
    std::uint32_t table;
    std::uint32_t count;
};

constexpr Templates screen_a{0x004427F0, 25};
constexpr Templates sound_screen{0x00444128, 16};
constexpr Templates preset_screen{0x004460D0, 34};
constexpr Templates timed_screen{0x00445FD4, 3};
constexpr Templates item_screen{0x00447984, 10};

// Front-end actions the chains queue.
constexpr std::uint32_t open_43cb88 = 0x00419408;
constexpr std::uint32_t open_441190 = 0x004193B0;
constexpr std::uint32_t open_42bbb0 = 0x004192E0;
constexpr std::uint32_t open_cursor = 0x004193DC;
constexpr std::uint32_t open_42bb88 = 0x0041923C;
constexpr std::uint32_t open_42a660 = 0x004194B8;

// The dialog's lines: a heading without routine, then the three choices.
constexpr std::uint32_t dialog_heading = 0x800F42AC;
constexpr std::uint32_t choice_one_text = 0x800F428C;
constexpr std::uint32_t choice_two_text = 0x800F429C;
constexpr std::uint32_t choice_three_text = 0x800F4280;
constexpr std::uint32_t choice_one_routine = 0x0044358C;
constexpr std::uint32_t choice_two_routine = 0x004435A0;
constexpr std::uint32_t choice_three_routine = 0x00443578;

constexpr std::uint32_t first_preset = 1;

using screen_helpers::call;

void create(std::uint8_t* rdram, MipsContext* ctx, const Templates& t) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {t.table, t.count, 0})));
}

// The running action goes back on the stack first, so it resumes after the queued ones; the
// stack runs the newest entry first.
void chain(std::uint8_t* rdram, MipsContext* ctx, std::initializer_list<std::uint32_t> actions) {
    call(rdram, ctx, ui_defer_and_drop, {0});
    for (const std::uint32_t a : actions) call(rdram, ctx, ui_defer_call, {a});
}

void answer(std::uint8_t* rdram, MipsContext* ctx, std::int32_t choice) {
    vexo::store_u32(rdram, ss::choice_answer, static_cast<std::uint32_t>(choice));
    vexo::return_s32(ctx, choice);
}

}  // namespace

GAME_FUNCTION(ui_screen_a_create) { create(rdram, ctx, screen_a); }
GAME_FUNCTION(ui_sound_screen_create) { create(rdram, ctx, sound_screen); }
GAME_FUNCTION(ui_preset_screen_create) { create(rdram, ctx, preset_screen); }
GAME_FUNCTION(ui_screen_b_create) { create(rdram, ctx, timed_screen); }
GAME_FUNCTION(ui_item_screen_create) { create(rdram, ctx, item_screen); }

GAME_FUNCTION(ui_action_chain_a) { chain(rdram, ctx, {open_43cb88}); }
GAME_FUNCTION(ui_action_chain_b) { chain(rdram, ctx, {open_441190, open_42bbb0}); }
GAME_FUNCTION(ui_action_chain_c) { chain(rdram, ctx, {open_cursor, open_42bb88}); }
GAME_FUNCTION(ui_action_chain_d) { chain(rdram, ctx, {open_42a660}); }

GAME_FUNCTION(ui_choice_dialog_create) {
    const std::uint32_t dialog = call(rdram, ctx, ui_popup_create, {1});
    call(rdram, ctx, ui_add_child_b, {dialog, dialog_heading, 0, 0});
    const std::uint32_t first = call(rdram, ctx, ui_add_child_b, {dialog, choice_one_text, choice_one_routine, 0});
    call(rdram, ctx, ui_add_child_b, {dialog, choice_two_text, choice_two_routine, 0});
    call(rdram, ctx, ui_add_child_b, {dialog, choice_three_text, choice_three_routine, 0});
    call(rdram, ctx, ui_focus_child, {dialog, first});
    const std::uint32_t zero = std::bit_cast<std::uint32_t>(0.0f);
    call(rdram, ctx, ui_popup_scale_alpha, {dialog, zero, zero});
    vexo::store_u32(rdram, ss::choice_dialog, dialog);
    vexo::store_u32(rdram, ss::choice_answer, 0);
}

GAME_FUNCTION(ui_choice_one) { answer(rdram, ctx, 1); }
GAME_FUNCTION(ui_choice_two) { answer(rdram, ctx, 2); }
GAME_FUNCTION(ui_choice_three) { answer(rdram, ctx, 3); }

GAME_FUNCTION(ui_preset_reset) {
    call(rdram, ctx, state_mode_options_defaults, {game_state::state_mode_options, first_preset});
}

}  // namespace game
