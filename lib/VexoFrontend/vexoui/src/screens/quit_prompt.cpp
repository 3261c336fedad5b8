/*
 * Opens a confirmation prompt: the danger-styled Quit button requests the game's exit, and the
 * Cancel button does nothing.
 */
#include "vexo/lifecycle.hpp"
#include "vexoui/prompt.hpp"

namespace vexoui {

void open_quit_game_prompt() {
    open_two_button_prompt("Are you sure you want to quit?", "Any progress since your last save will be lost.",
                           "Quit", "Cancel", [] { vexo::request_exit(); }, [] {}, ButtonStyle::Danger,
                           ButtonStyle::Tertiary, true);
}

}  // namespace vexoui
