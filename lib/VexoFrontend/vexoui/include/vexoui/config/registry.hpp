#pragma once
// The program's configurations and the tabs of the settings screen, registered once at
// start-up and then loaded together.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vexo/config/config.hpp"
#include "vexoui/widgets/modal.hpp"

namespace vexoui::config {

// A tab of the settings screen, in registration order.
struct TabRecord {
    std::string label;
    std::string id;  // for a configuration's tab, the configuration's id
    std::function<void(ContextId, Element*)> create_contents;
    std::function<bool(TabCloseContext)> can_close;  // may be empty: always allowed
    std::function<void(TabCloseContext)> on_close;   // may be empty
};

// Creates a configuration (file: id + ".json" in the data folder) with its tab: a page of its
// options, which asks whether to apply or discard unapplied changes before it is left. The
// reference stays valid for the whole run.
vexo::config::Config& create_config_tab(const std::string& label, const std::string& id, bool requires_apply);
// A tab with content of its own, without a configuration.
void register_tab(std::string label, std::string id, std::function<void(ContextId, Element*)> create_contents,
                  std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);

// The first configuration registered with the id; std::runtime_error when there is none.
vexo::config::Config& get_config(const std::string& id);
const std::vector<TabRecord>& get_tabs();

// Loads every registered configuration, in registration order, then the input profiles
// ("controls.json"); once (a second call throws std::runtime_error).
void finalize();
bool configs_loaded();

// Serialises the configurations' edits and presentation state between the UI thread (the
// pages, apply and discard), the main thread (the window-mode key) and the Gfx thread (the
// render context's notes and descriptions). Readers on other threads use the published
// values of the getters instead.
std::recursive_mutex& config_mutex();

}  // namespace vexoui::config
