#include "vexoui/config/tabs.hpp"

#include "vexoui/config/registry.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/overwrite_mods.hpp"
#include "vexoui/widgets/config_page.hpp"

namespace vexoui::config {

namespace {

// The controls page comes with its own screen; until then its tab shows an empty page frame.
void create_empty_page(ContextId context, Element* parent) { context.create_element<ConfigPage>(parent, 0u); }

}  // namespace

void create_controls_tab(const std::string& label) {
    register_tab(label, "controls", create_empty_page, {}, {});
    create_controls_page();
}
// Each visit of the tab builds a fresh mod menu.
void create_mods_tab(const std::string& label) {
    register_tab(label, "mods", [](ContextId context, Element* parent) { context.create_element<ModMenu>(parent); }, {},
                 {});
    // Without a page yet this asks nothing of anyone.
    request_mod_list_rebuild(false);
}

}  // namespace vexoui::config
