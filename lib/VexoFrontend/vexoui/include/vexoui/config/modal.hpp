#pragma once
// The settings modal: one context holding a tab for each registered configuration and page.
//
// Only its context exists so far: the tabbed modal's widgets come with the settings screens.

#include "vexoui/ui_context.hpp"

namespace vexoui::config {

// Creates the modal's context (hidden); once.
void init_modal();
// std::runtime_error "Config modal has not been initialized." before init_modal.
ContextId get_modal_context();
// Shows the modal; a shown modal stays shown. Throws like get_modal_context before init_modal.
void open_modal();

}  // namespace vexoui::config
