#include "vexoui/config/tabs.hpp"

#include "vexoui/config/registry.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoui/widgets/config_page.hpp"

namespace vexoui::config {

namespace {

// The controls and mods pages come with their own screens; until then their tabs show an
// empty page frame.
void create_empty_page(ContextId context, Element* parent) { context.create_element<ConfigPage>(parent, 0u); }

}  // namespace

void create_controls_tab(const std::string& label) {
    register_tab(label, "controls", create_empty_page, {}, {});
    create_controls_page();
}
void create_mods_tab(const std::string& label) { register_tab(label, "mods", create_empty_page, {}, {}); }

}  // namespace vexoui::config
