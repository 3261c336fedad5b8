#pragma once
// The two-button prompt: a header, a text, a confirm and a cancel button, shown in a context of its
// own. Its buttons are not drawn yet; the prompt holds what it was opened with and runs the
// chosen action when it is answered.

#include <cstdint>
#include <functional>
#include <string>

#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

enum class PromptButton : std::uint32_t { Confirm = 0, Cancel = 1 };

struct TwoButtonPrompt {
    std::string header;
    std::string text;
    std::string confirm_label;
    std::string cancel_label;
    std::function<void()> confirm_action;
    std::function<void()> cancel_action;
    ButtonStyle confirm_style = ButtonStyle::Primary;
    ButtonStyle cancel_style = ButtonStyle::Primary;
    PromptButton focused = PromptButton::Confirm;
};

void create_prompt_context();
ContextId prompt_context_id();
// Shows the prompt; when one is shown already it stays shown and the replaced prompt's cancel action runs.
void open_two_button_prompt(TwoButtonPrompt prompt);
// The prompt shown now, or null.
const TwoButtonPrompt* current_prompt();
// Hides the prompt and runs the answer's action.
void answer_prompt(PromptButton answer);

// "Are you sure you want to quit?": Quit requests the exit, Cancel only closes the prompt.
void open_quit_game_prompt();

}  // namespace vexoui
