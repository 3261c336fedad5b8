#include "vexo/lifecycle.hpp"
#include "vexoui/prompt.hpp"

namespace vexoui {

void open_quit_game_prompt() {
    open_two_button_prompt({
        .header = "Are you sure you want to quit?",
        .text = "Any progress since your last save will be lost.",
        .confirm_label = "Quit",
        .cancel_label = "Cancel",
        .confirm_action = [] { vexo::request_exit(); },
        .cancel_action = [] {},
        .confirm_style = ButtonStyle::Danger,
        .cancel_style = ButtonStyle::Tertiary,
        .focused = PromptButton::Cancel,
    });
}

}  // namespace vexoui
