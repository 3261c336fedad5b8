#pragma once
// The UI's functions for mods.

namespace vexoui {

// Registers the UI's exports with the runtime's export registry; once, at start-up,
// before mods are loaded. The UI has no element tree yet, so it offers mods no function:
// nothing is registered, and a mod that imports a UI function fails to bind it.
void register_mod_ui_exports();

}  // namespace vexoui
