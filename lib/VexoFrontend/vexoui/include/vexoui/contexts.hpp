#pragma once
// UI contexts: each is one screen (launcher, settings, prompts) that is either shown or
// hidden. Shown contexts form a stack, bottom first. Nothing is drawn yet: the contexts
// only say which screen would be on top.

#include <cstdint>

namespace vexoui {

using ContextId = std::uint32_t;

ContextId create_context();
// Throw std::runtime_error when the context is already shown, or not shown.
void show_context(ContextId context);
void hide_context(ContextId context);
bool is_context_shown(ContextId context);
bool any_context_shown();
// Hides every shown context.
void hide_all_contexts();

}  // namespace vexoui
