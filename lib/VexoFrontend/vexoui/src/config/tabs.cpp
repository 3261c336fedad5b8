#include "vexoui/config/tabs.hpp"

#include "vexoui/config/registry.hpp"

namespace vexoui::config {

void create_controls_tab(const std::string& label) { register_tab(label, "controls"); }
void create_mods_tab(const std::string& label) { register_tab(label, "mods"); }

}  // namespace vexoui::config
