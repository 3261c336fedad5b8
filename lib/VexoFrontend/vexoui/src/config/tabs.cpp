#include "vexoui/config/tabs.hpp"

#include "vexoui/config/registry.hpp"
#include "vexoui/controls_page.hpp"

namespace vexoui::config {

void create_controls_tab(const std::string& label) {
    register_tab(label, "controls");
    create_controls_page();
}
void create_mods_tab(const std::string& label) { register_tab(label, "mods"); }

}  // namespace vexoui::config
