#include "vexoui/assign_players_modal.hpp"

namespace vexoui {

// The modal is not created by any screen yet, so there is never one to hide.
void hide_assign_players_modal() {}

}  // namespace vexoui
