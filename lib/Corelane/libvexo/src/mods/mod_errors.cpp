#include "vexo/mods/mod_types.hpp"

namespace vexo::mods {

std::string error_to_string(ModOpenError error) {
    switch (error) {
        case ModOpenError::Good: return "Good";
        case ModOpenError::MissingManifest: return "Mod is missing a mod.json";
    }
    return "Unknown mod opening error: " + std::to_string(static_cast<std::uint32_t>(error));
}

std::string error_to_string(ModLoadError error) {
    switch (error) {
        case ModLoadError::Good: return "Good";
        case ModLoadError::InvalidGame: return "Invalid game";
    }
    return "Unknown mod loading error " + std::to_string(static_cast<std::uint32_t>(error));
}

}  // namespace vexo::mods
