/*
 * Keeps the list of configurations and the ordered list of modal tabs, and wires each
 * configuration tab to its options page and its leave checks. create_config_tab stores the config
 * and a tab record whose callbacks find the config again by id. Leaving a tab with unapplied
 * changes opens a prompt, and the tab stays until the user applies or discards. finalize loads
 * every config and the input profiles once, and config_mutex guards config state for every caller.
 */
#include "vexoui/config/registry.hpp"

#include <memory>
#include <stdexcept>

#include "vexo/data_folder.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/options_page.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui::config {

namespace {

// Owned one by one, so references handed out stay valid as the list grows.
std::vector<std::unique_ptr<vexo::config::Config>> configs;
// Tabs are kept in registration order, which is the order get_tabs returns.
std::vector<TabRecord> tabs;
// Set by finalize so that a second call throws.
bool loaded = false;

// Returns the first config with this id, or null when none matches.
vexo::config::Config* find_config(const std::string& id) {
    for (const auto& config : configs) {
        if (config->id == id) return config.get();
    }
    return nullptr;
}

// After the prompt's choice, a modal that was being closed closes now; its tab lets it.
void finish_leaving(TabCloseContext reason) {
    if (reason != TabCloseContext::ClosingModal) return;
    with_modal_context([](TabbedModal& modal) { modal.close(); });
}

// Throws when the id was never added through create_config_tab; otherwise builds the page with RML
// descriptions enabled.
void create_options_page(const std::string& id, ContextId context, Element* parent) {
    vexo::config::Config* config = find_config(id);
    if (config == nullptr) {
        throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
    }
    context.create_element<ConfigPageOptionsMenu>(parent, *config, true);
}

bool may_leave_config_tab(const std::string& id, const std::string& label, TabCloseContext reason) {
    vexo::config::Config& config = get_config(id);
    {
        std::lock_guard lock(config_mutex());
        // The lock is released before the prompt opens; the prompt callbacks take it again
        // themselves.
        if (!config.requires_apply || !config.has_pending_changes()) return true;
    }
    // Returning false below keeps the tab open. The callbacks copy id and reason and look the
    // config up again when the user chooses, then close the modal only if that was the reason for
    // leaving.
    open_two_button_prompt(
        label + " options have unapplied changes.", "Would you like to apply or discard the changes?", "Apply",
        "Discard",
        [id, reason] {
            {
                std::lock_guard lock(config_mutex());
                get_config(id).apply_changes();
            }
            finish_leaving(reason);
        },
        [id, reason] {
            {
                std::lock_guard lock(config_mutex());
                get_config(id).discard_changes();
            }
            finish_leaving(reason);
        },
        ButtonStyle::Success, ButtonStyle::Danger, true);
    return false;
}

// A configuration without apply commits every edit at once; leaving its tab writes its file.
void left_config_tab(const std::string& id) {
    vexo::config::Config& config = get_config(id);
    std::lock_guard lock(config_mutex());
    if (!config.requires_apply) config.apply_changes();
}

}  // namespace

// The returned reference stays valid because each config is held by its own unique_ptr. The tab's
// callbacks hold only the id and label.
vexo::config::Config& create_config_tab(const std::string& label, const std::string& id, bool requires_apply) {
    configs.push_back(std::make_unique<vexo::config::Config>(label, id, requires_apply));
    tabs.push_back({
        label,
        id,
        [id](ContextId context, Element* parent) { create_options_page(id, context, parent); },
        [id, label](TabCloseContext reason) { return may_leave_config_tab(id, label, reason); },
        [id](TabCloseContext) { left_config_tab(id); },
    });
    return *configs.back();
}

// For tabs that are not backed by a config; empty functions may be passed, as the controls and
// mods tabs do.
void register_tab(std::string label, std::string id, std::function<void(ContextId, Element*)> create_contents,
                  std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close) {
    tabs.push_back({std::move(label), std::move(id), std::move(create_contents), std::move(can_close),
                    std::move(on_close)});
}

vexo::config::Config& get_config(const std::string& id) {
    vexo::config::Config* config = find_config(id);
    // Throws instead of returning null, unlike find_config.
    if (config == nullptr) throw std::runtime_error("Could not find config with ID '" + id + "'.");
    return *config;
}

const std::vector<TabRecord>& get_tabs() { return tabs; }

// Loads each config added so far, then the input profiles from controls.json in the data folder;
// configs added later are not loaded here.
void finalize() {
    if (loaded) throw std::runtime_error("Configurations have already been loaded.");
    for (const auto& config : configs) config->load();
    vexoinput::load_input_profiles(vexo::get_data_folder() / "controls.json");
    loaded = true;
}

bool configs_loaded() { return loaded; }

// Function-local and recursive, so code already holding it, such as the page's Update handling,
// can call functions that lock it again.
std::recursive_mutex& config_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace vexoui::config
