#include "vexo/mods/opened_mod.hpp"

namespace vexo::mods {

OpenedMod::OpenedMod(const std::vector<ModContentType>& content_types, ModManifest manifest_in,
                     config::Config config_in, std::vector<std::uint64_t> game_indices_in,
                     std::vector<std::uint64_t> content_type_indices_in, std::vector<std::uint8_t> thumbnail)
    : manifest(std::move(manifest_in)),
      config(std::move(config_in)),
      content_type_indices(std::move(content_type_indices_in)),
      thumbnail_image(std::move(thumbnail)),
      game_indices(std::move(game_indices_in)) {
    for (std::uint64_t index : content_type_indices) {
        if (!content_types[index].allow_runtime_toggle) toggle_while_running = false;
    }
}

}  // namespace vexo::mods
