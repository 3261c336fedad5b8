#include "vexoui/config/tabs.hpp"

#include "vexo/data_folder.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/overwrite_mods.hpp"

namespace vexoui::config {

namespace {

// Bindings are edited in place; they reach the disk whenever the tab is left, changed or not.
void save_controls(TabCloseContext) { vexoinput::save_input_profiles(vexo::get_data_folder() / "controls.json"); }

}  // namespace

// Each visit of a tab builds a fresh page.
void create_controls_tab(const std::string& label) {
    register_tab(
        label, "controls",
        [](ContextId context, Element* parent) { context.create_element<ConfigPageControls>(parent); }, {},
        save_controls);
}

void create_mods_tab(const std::string& label) {
    register_tab(label, "mods", [](ContextId context, Element* parent) { context.create_element<ModMenu>(parent); }, {},
                 {});
    // Without a page yet this asks nothing of anyone.
    request_mod_list_rebuild(false);
}

}  // namespace vexoui::config
