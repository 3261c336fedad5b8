#pragma once
// The settings tabs with content of their own: the controls and the mods pages. They
// hold no configuration; their pages come with the screens that show them.

#include <string>

namespace vexoui::config {

void create_controls_tab(const std::string& label);  // tab id "controls"
void create_mods_tab(const std::string& label);      // tab id "mods"

}  // namespace vexoui::config
