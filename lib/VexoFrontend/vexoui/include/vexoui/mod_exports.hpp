#pragma once
// The UI's functions for mods.

namespace vexoui {

// Registers the 103 UI exports for mods with the runtime's export registry: the 98 for contexts,
// elements, styles, text, values, navigation and callbacks, then the five image exports. Once, at
// start-up, before mods are loaded.
void register_mod_ui_exports();

}  // namespace vexoui
