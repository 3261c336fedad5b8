/*
 * Maps menu actions between engine key identifiers, game inputs and SDL keycodes through one
 * six-row table. Each lookup scans the rows in order and returns the first match, or a not-found
 * value when nothing matches.
 */
#include "vexoui/menu_actions.hpp"

#include <SDL.h>

#include "vexoinput/game_inputs.hpp"
#include "vexoui/engine/event.hpp"

namespace vexoui {

namespace {

constexpr std::int32_t input_of(vexoinput::GameInput input) { return static_cast<std::int32_t>(input); }

}  // namespace

const std::array<MenuActionRow, 6> menu_action_table{{
    {engine::KI_RETURN, MenuAction::Accept, input_of(vexoinput::GameInput::ACCEPT_MENU), SDLK_RETURN},
    {engine::KI_F, MenuAction::Apply, input_of(vexoinput::GameInput::APPLY_MENU), SDLK_f},
    {engine::KI_F15, MenuAction::Back, input_of(vexoinput::GameInput::BACK_MENU), SDLK_F15},
    {engine::KI_ESCAPE, MenuAction::Toggle, input_of(vexoinput::GameInput::TOGGLE_MENU), SDLK_ESCAPE},
    {engine::KI_F16, MenuAction::TabLeft, input_of(vexoinput::GameInput::TAB_LEFT_MENU), SDLK_F16},
    {engine::KI_F17, MenuAction::TabRight, input_of(vexoinput::GameInput::TAB_RIGHT_MENU), SDLK_F17},
}};

MenuAction menu_action_for_key(int key_identifier) {
    for (const MenuActionRow& row : menu_action_table)
        if (row.key_identifier == key_identifier) return row.action;
    return MenuAction::None;
}

std::int32_t get_menu_action_game_input(MenuAction action) {
    for (const MenuActionRow& row : menu_action_table)
        if (row.action == action) return row.game_input;
    // The input count serves as the not-found value, one past the last real game input.
    return input_of(vexoinput::GameInput::COUNT);
}

// Takes SDL scancodes, not the keycodes in the table. F15 to F17 are the keys of the Back, TabLeft
// and TabRight rows.
bool is_hidden_prompt_key(std::int32_t keyboard_input_id) {
    return keyboard_input_id == SDL_SCANCODE_F15 || keyboard_input_id == SDL_SCANCODE_F16 ||
           keyboard_input_id == SDL_SCANCODE_F17;
}

}  // namespace vexoui
