#pragma once
// The program's configurations and the tabs of the settings screen, registered once at
// start-up and then loaded together.

#include <string>
#include <vector>

#include "vexo/config/config.hpp"

namespace vexoui::config {

// A tab of the settings screen, in registration order.
struct TabRecord {
    std::string label;
    std::string id;  // for a configuration's tab, the configuration's id
};

// Creates a configuration (file: id + ".json" in the data folder) with its tab. The
// reference stays valid for the whole run.
vexo::config::Config& create_config_tab(const std::string& label, const std::string& id, bool requires_apply);
// A tab with content of its own, without a configuration.
void register_tab(const std::string& label, const std::string& id);

// The first configuration registered with the id; std::runtime_error when there is none.
vexo::config::Config& get_config(const std::string& id);
const std::vector<TabRecord>& get_tabs();

// Loads every registered configuration, in registration order, then the input profiles
// ("controls.json"); once (a second call throws std::runtime_error).
void finalize();
bool configs_loaded();

}  // namespace vexoui::config
