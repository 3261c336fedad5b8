#include "vexoui/prompt.hpp"

#include <mutex>
#include <optional>

#include "ui_mutex.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {

namespace {

ContextId prompt_context;
std::optional<TwoButtonPrompt> shown_prompt;

}  // namespace

void create_prompt_context() {
    std::lock_guard lock(ui_mutex());
    if (prompt_context.is_none()) prompt_context = create_context();
}

ContextId prompt_context_id() { return prompt_context; }

void open_two_button_prompt(TwoButtonPrompt prompt) {
    std::function<void()> replaced_cancel;
    {
        std::lock_guard lock(ui_mutex());
        if (shown_prompt) replaced_cancel = std::move(shown_prompt->cancel_action);
        shown_prompt = std::move(prompt);
    }
    if (replaced_cancel) {
        replaced_cancel();
        return;
    }
    show_context(prompt_context);
}

const TwoButtonPrompt* current_prompt() {
    std::lock_guard lock(ui_mutex());
    return shown_prompt ? &*shown_prompt : nullptr;
}

void answer_prompt(PromptButton answer) {
    std::function<void()> action;
    {
        std::lock_guard lock(ui_mutex());
        if (!shown_prompt) return;
        action = std::move(answer == PromptButton::Confirm ? shown_prompt->confirm_action : shown_prompt->cancel_action);
        shown_prompt.reset();
    }
    hide_context(prompt_context);
    if (action) action();
}

}  // namespace vexoui
