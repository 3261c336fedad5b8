#pragma once
// The words the menu screens with a dialog and the turning-model menu share with the routines
// that build their dialogs and record their choices.

#include <cstdint>

#include "settings_screen_records.hpp"

namespace game::menu_screen {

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

// The private message by which a screen's help line asks for the focused item's text; a2
// points at the word that receives it.
inline constexpr std::uint32_t help_text_message = 24;
// The message that ends a closing transition.
inline constexpr std::uint32_t transition_end = 30;

}  // namespace game::menu_screen
