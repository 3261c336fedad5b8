#pragma once
// The program's one question box: a header, a text and up to two buttons over a dimmed screen, in
// a context of its own shown above everything else. Opening a prompt while one is shown replaces
// it and cancels the replaced one. Every operation may be called from any thread.

#include <functional>
#include <string>

#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

// Built once, with no context open on the calling thread.
void create_prompt_context();
ContextId prompt_context_id();

// A question: the confirm button on the left, the cancel button on the right.
void open_two_button_prompt(std::string header, std::string content, std::string confirm_text,
                            std::string cancel_text, std::function<void()> confirm_action,
                            std::function<void()> cancel_action, ButtonStyle confirm_style,
                            ButtonStyle cancel_style, bool focus_cancel);
// A notice with one button, which is the cancel button: hide_prompt runs its action too.
void open_one_button_prompt(std::string header, std::string content, std::string button_text,
                            std::function<void()> action, ButtonStyle style);
// A notice without buttons; only code takes it away.
void open_message_prompt(std::string header, std::string content);
// Takes a shown prompt away as if cancelled; nothing when none is shown.
void hide_prompt();

// What the prompt holds now, copied out under its lock.
struct PromptView {
    bool shown = false;
    std::string header;
    std::string content;
    std::string confirm_text;
    std::string cancel_text;
    bool confirm_visible = false;
    bool cancel_visible = false;
    ButtonStyle confirm_style = ButtonStyle::Success;
    ButtonStyle cancel_style = ButtonStyle::Danger;
};
PromptView current_prompt();
// The prompt's buttons, null before create_prompt_context.
Button* prompt_confirm_button();
Button* prompt_cancel_button();

// "Are you sure you want to quit?": Quit requests the exit, Cancel only closes the prompt.
void open_quit_game_prompt();

}  // namespace vexoui
