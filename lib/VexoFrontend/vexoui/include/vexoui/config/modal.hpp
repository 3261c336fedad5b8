#pragma once
// The settings modal: a tabbed modal in a context of its own, one tab per registration, with
// a quit and a close button in its header.

#include <functional>
#include <string>

#include "vexoui/ui_context.hpp"

namespace vexoui {
class TabbedModal;
}

namespace vexoui::config {

// Builds the modal (hidden) from the registered tabs; once, after finalize. Throws
// std::runtime_error before finalize and on a second call.
void init_modal();
bool modal_initialized();
// Each throws std::runtime_error "Config modal has not been initialized." before init_modal.
ContextId get_modal_context();
// Opens the modal on its current tab.
void open_modal();
TabbedModal* get_modal();
// Makes the tab with the id current; an unknown id does nothing. Throws before init_modal.
void set_modal_tab(const std::string& id);
// Runs the action with the modal's context open on this thread, giving back the context the
// thread had open (a launcher entry's, a prompt button's). Throws like get_modal.
void with_modal_context(const std::function<void(TabbedModal&)>& action);

}  // namespace vexoui::config
