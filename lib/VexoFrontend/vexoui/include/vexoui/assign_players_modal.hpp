#pragma once
// The modal in which players join by pressing a button or a key.

namespace vexoui {

// Hides the modal and its context when shown, and marks it as not open. Nothing to do
// while the modal has not been created.
void hide_assign_players_modal();

}  // namespace vexoui
