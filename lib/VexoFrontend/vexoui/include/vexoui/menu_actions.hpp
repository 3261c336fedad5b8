#pragma once
// The keys that stand for the UI's menu actions: the keyboard's own keys and the keys pressed in
// the UI engine on behalf of the controller's menu inputs.

#include <array>
#include <cstdint>

#include "vexoui/event.hpp"

namespace vexoui {

struct MenuActionRow {
    int key_identifier;  // the engine's key
    MenuAction action;
    std::int32_t game_input;  // vexoinput::GameInput whose bindings trigger the action
    int sdl_keycode;          // pressed in the engine for it
};

// In the order every walk takes.
extern const std::array<MenuActionRow, 6> menu_action_table;

// None when the key stands for no menu action.
MenuAction menu_action_for_key(int key_identifier);
// The game input of the action; 24 (no input) when the action is not in the table.
std::int32_t get_menu_action_game_input(MenuAction action);
// The default keyboard keys of Back, Tab Left and Tab Right (F15 to F17), which button prompts
// leave out.
bool is_hidden_prompt_key(std::int32_t keyboard_input_id);

}  // namespace vexoui
