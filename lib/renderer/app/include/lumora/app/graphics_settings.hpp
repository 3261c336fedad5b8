#pragma once
// How the UI's graphics settings set the renderer's user configuration.

#include "lumora/app/user_configuration.hpp"
#include "ostrel/renderer/types.hpp"

namespace Lumora {

// Sets the fields the UI's settings control. `creatingContext` is true when the renderer
// context is being made: only then does an unknown API option choose Automatic.
void applyGraphicsSettings(const ostrel::renderer::GraphicsConfig& settings, bool creatingContext,
                           UserConfiguration& configuration);

}  // namespace Lumora
