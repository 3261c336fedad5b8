#pragma once
// The modal in which players join by pressing a button or a key.
//
// Only its context exists so far: the modal's widgets come with the screen that shows them.

#include "vexoui/ui_context.hpp"

namespace vexoui {

// Creates the modal's context (hidden); once.
void create_assign_players_context();
// None before create_assign_players_context.
ContextId assign_players_context_id();
// Hides the modal and its context when shown, and marks it as not open. Nothing to do
// while the modal has not been created.
void hide_assign_players_modal();

}  // namespace vexoui
