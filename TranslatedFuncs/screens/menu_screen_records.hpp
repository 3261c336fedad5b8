#pragma once
// Globals and game data of the menu screens: mode selection and the set-up options, the
// four-way choice, the level-record editor and the toggle screen beside it, the title menu and
// the roster choice. Texts, images and floats named here are game data read at run time.

#include <cstdint>

#include "../core/controller_records.hpp"

namespace game::menu_screen {

// Messages private to these screens.
inline constexpr std::uint32_t msg_text_request = 24;  // param: the word that receives the help text
inline constexpr std::uint32_t msg_show_value = 26;    // param: the edited field's address, 0 none
inline constexpr std::uint32_t msg_step_up = 27;       // param: 1 a single press, 0 an auto-repeat
inline constexpr std::uint32_t msg_step_down = 28;
inline constexpr std::uint32_t msg_closing_done = 30;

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
