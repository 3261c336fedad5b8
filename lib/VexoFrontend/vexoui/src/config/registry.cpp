#include "vexoui/config/registry.hpp"

#include <memory>
#include <stdexcept>

#include "vexo/data_folder.hpp"
#include "vexoinput/profile_file.hpp"

namespace vexoui::config {

namespace {

// Owned one by one, so references handed out stay valid as the list grows.
std::vector<std::unique_ptr<vexo::config::Config>> configs;
std::vector<TabRecord> tabs;
bool loaded = false;

}  // namespace

vexo::config::Config& create_config_tab(const std::string& label, const std::string& id, bool requires_apply) {
    configs.push_back(std::make_unique<vexo::config::Config>(label, id, requires_apply));
    tabs.push_back({label, id});
    return *configs.back();
}

void register_tab(const std::string& label, const std::string& id) { tabs.push_back({label, id}); }

vexo::config::Config& get_config(const std::string& id) {
    for (const auto& config : configs) {
        if (config->id == id) return *config;
    }
    throw std::runtime_error("Could not find config with ID '" + id + "'.");
}

const std::vector<TabRecord>& get_tabs() { return tabs; }

void finalize() {
    if (loaded) throw std::runtime_error("Configurations have already been loaded.");
    for (const auto& config : configs) config->load();
    vexoinput::load_input_profiles(vexo::get_data_folder() / "controls.json");
    loaded = true;
}

bool configs_loaded() { return loaded; }

}  // namespace vexoui::config
