#pragma once
// Globals and game data of the menu screens: mode selection and the set-up options, the
// four-way choice, the level-record editor and the toggle screen beside it, the title menu and
// the roster choice, the menu screens with a dialog and the turning-model menu. Texts, images and
// floats named here are game data read at run time.

#include <cstdint>

#include "../core/controller_records.hpp"
#include "settings_screen_records.hpp"

namespace game::menu_screen {

// Messages private to these screens.
inline constexpr std::uint32_t msg_text_request = 24;  // param: the word that receives the help text
inline constexpr std::uint32_t msg_show_value = 26;    // param: the edited field's address, 0 none
inline constexpr std::uint32_t msg_step_up = 27;       // param: 1 a single press, 0 an auto-repeat
inline constexpr std::uint32_t msg_step_down = 28;
inline constexpr std::uint32_t msg_closing_done = 30;  // ends a closing transition

// A dialog built by a menu action and not yet shown: the dialog menu hangs it under its host on
// the next message 18 and clears the word; 0 = none.
inline constexpr std::uint32_t ui_pending_dialog = 0x80102A60;
// 1 once the confirmation dialog's first choice ran; a new dialog clears it.
inline constexpr std::uint32_t ui_dialog_confirmed = 0x80102A64;

// The turning-model menu's pending dialog and the choice its leaving carries out are the
// three-choice dialog's words (settings_screen_records.hpp): the menu attaches the dialog under
// its child 11 on the next message 18, and the dialog's answers 1-3 are the choice.
inline constexpr std::uint32_t model_menu_pending_page = settings_screen::choice_dialog;
inline constexpr std::uint32_t model_menu_choice = settings_screen::choice_answer;

// Bit of a screen's word +0xAC: the screen was left backwards.
inline constexpr std::uint32_t close_flags = 0xAC;
inline constexpr std::uint32_t left_backwards = 0x20000000;

// The held buttons of the first controller, which the hidden combinations are compared with.
inline constexpr std::uint32_t first_pad_buttons = controller::records + controller::latched_buttons;

// The port of the controller that last pressed a button on the title menu or the roster choice;
// the editors pick their large record by it: -1 the first of the list, else the one whose
// selection record carries this key.
inline constexpr std::uint32_t ui_bigrec_key = 0x801027B4;
// s32 0/1: every edited value also goes to all level records.
inline constexpr std::uint32_t ui_edit_apply_all = 0x80102A74;
// s32 0/1, switched by the toggle screen's second row.
inline constexpr std::uint32_t ui_toggle_flag_a = 0x801032EC;

// Selection record field compared with ui_bigrec_key, and the view record's word naming the
// floor whose level record the editor edits.
inline constexpr std::uint32_t selection_key = 0x20;  // s8
inline constexpr std::uint32_t view_floor = 0x58;

// Held alone on the first controller while the limit or time item steps, it sets the largest
// value: Z, L and R with the pad's right direction.
inline constexpr std::uint32_t setup_max_combination = 0x2130;

// Held alone on the first controller at the title menu: the first cuts the menu's wait short, the
// second sends it, when the wait runs out, to the demonstration at its plain setting. L and R
// with C-up, and L and R with C-down.
inline constexpr std::uint32_t title_hurry_combination = 0x0038;
inline constexpr std::uint32_t title_demo_combination = 0x0034;

}  // namespace game::menu_screen
