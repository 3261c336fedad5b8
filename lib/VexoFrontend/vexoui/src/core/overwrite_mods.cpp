/*
 * Builds the overwrite and cancel callbacks for a pending mod installation. Overwrite closes the
 * mods, finishes the installation and requests a mod list rebuild, while cancel abandons the
 * installation. Each lambda captures its own copy of the installation.
 */
#include "vexoui/overwrite_mods.hpp"

#include <string>
#include <vector>

#include "vexo/mod_management.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

OverwriteModsActions make_overwrite_mods_actions(const vexo::mods::ModInstallation& pending) {
    OverwriteModsActions actions;
    actions.overwrite = [installation = pending] {
        vexo::mods::close_mods();
        std::vector<std::string> errors;
        vexo::mods::finish_mod_installation(installation, errors);
        // The rebuild request opens the mod menu's context itself.
        const ContextId previous = close_current_context_if_open();
        request_mod_list_rebuild(true);
        if (!previous.is_none()) previous.open();
    };
    actions.cancel = [installation = pending] {
        std::vector<std::string> errors;
        vexo::mods::cancel_mod_installation(installation, errors);
    };
    return actions;
}

}  // namespace vexoui
