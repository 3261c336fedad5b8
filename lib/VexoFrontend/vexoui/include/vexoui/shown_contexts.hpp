#pragma once
// The stack of shown UI contexts, bottom first, and the focus moving with it. Show and hide
// close the calling thread's open context while they work and reopen it afterwards.

#include <vector>

#include "vexoui/ui_context.hpp"

namespace vexoui {

// Showing a shown context reports it in the error box and adds a second entry. Outside mouse
// mode the context's autofocus element takes the focus.
void show_context(ContextId context);
// Removes every entry of the context (hiding one that is not shown is reported); when it was the
// topmost mouse-capturing context, the focus passes to the new topmost one: to the element it
// remembers having the focus when that can still take it, else to its autofocus element.
void hide_context(ContextId context);
void hide_all_contexts();

bool is_context_shown(ContextId context);
// The shown contexts, bottom first, as the stack holds them now.
std::vector<ContextId> shown_context_stack();
bool any_context_shown();
bool is_context_capturing_input();
bool is_context_capturing_mouse();

// While the mouse drives the UI, showing a context moves no focus.
void set_ui_mouse_mode(bool mouse_mode);

// The first element of the document carrying "autofocus" (the document itself first), else the first
// focusable one after it in tab order; null when nothing can take the focus.
engine::Element* find_autofocus_element(engine::Document& document);

}  // namespace vexoui
